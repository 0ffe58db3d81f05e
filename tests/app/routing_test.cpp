// Which routine each of the four chip actions runs for the selected device.
#include <gtest/gtest.h>

#include "buffer/pic_config.h"
#include "chips/parallel/parallel.h"
#include "chips/routes.h"
#include "chips/serial/i2c.h"
#include "chips/serial/microwire.h"
#include "chips/serial/pic.h"
#include "core/state.h"

namespace {

// One row holds the state written to ps and the routine expected for each of the four actions. A
// nullptr means that route_chip_action has no routine to offer for that action in that state.
struct Route {
  const char* name;
  uint16_t pic12c50x, pic_mode, microwire_mode, family;
  ChipRoutine read, program, checkempty, compare;
};

// Rows with a flag also set lower flags or a family that would choose differently, so they show
// which one wins. The first row sets all three flags over Eeprom28C: Read, Program and CoMpare
// give the pic12 routines, while Checkempty is nullptr, as in the plain 28C row. The two 93Cxx
// rows differ only in family, and so does their CoMpare routine.
const Route kRoutes[] = {
    // Mode flags first, in this order; Checkempty never looks at them, CoMpare not at
    // the Microwire flag.
    {"12C50x", 1, 1, 1, Eeprom28C, pic12_read, pic12_program, nullptr, pic12_verify},
    {"12C50x over 27C", 1, 0, 0, Eprom27C, pic12_read, pic12_program, chip_blank_check,
     pic12_verify},
    {"16C84 family", 0, 1, 1, Eprom27, pic_read, pic_program, chip_blank_check, pic_verify},
    {"93Cxx", 0, 0, 1, I2cLarge, mw_read, mw_program, nullptr, i2c_verify_large},
    {"93Cxx over 28C", 0, 0, 1, Eeprom28C, mw_read, mw_program, nullptr, chip_compare_we},
    // Families.
    {"27C", 0, 0, 0, Eprom27C, chip_read, eprom_program_cmos, chip_blank_check, chip_compare},
    {"27", 0, 0, 0, Eprom27, chip_read, eprom_program_nmos, chip_blank_check, chip_compare},
    {"28F", 0, 0, 0, Flash28F, chip_read, flash28_program, nullptr, chip_compare},
    {"29F", 0, 0, 0, Flash29F, chip_read, flash29_program, nullptr, chip_compare},
    {"28C", 0, 0, 0, Eeprom28C, chip_read_we, eeprom28_program, nullptr, chip_compare_we},
    {"AT29C", 0, 0, 0, FlashAT29C, chip_read_we, at29_program, chip_blank_check,
     chip_compare_we},
    {"24C large", 0, 0, 0, I2cLarge, i2c_read_large, i2c_program_large, nullptr,
     i2c_verify_large},
    {"24C small", 0, 0, 0, I2cSmall, i2c_read_small, i2c_program_small, nullptr,
     i2c_verify_small},
    {"unknown family", 0, 0, 0, 8, nullptr, nullptr, nullptr, nullptr},
};

TEST(Routing, ModeFlagsThenFamily) {
  // The reset keeps flags of the previous row out of this one. The row name is printed on a
  // mismatch, as the routine addresses alone would not tell which device failed.
  for (const Route& r : kRoutes) {
    state_reset();
    ps.pic12c50x = r.pic12c50x;
    ps.pic_mode = r.pic_mode;
    ps.microwire_mode = r.microwire_mode;
    ps.family = r.family;
    EXPECT_EQ(route_chip_action(ChipAction::Read), r.read) << r.name;
    EXPECT_EQ(route_chip_action(ChipAction::Program), r.program) << r.name;
    EXPECT_EQ(route_chip_action(ChipAction::Checkempty), r.checkempty) << r.name;
    EXPECT_EQ(route_chip_action(ChipAction::CoMpare), r.compare) << r.name;
  }
}

}  // namespace
