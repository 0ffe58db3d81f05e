// The routing of the four chip actions: a mode row (PIC 12C50x, PIC, Microwire) that has
// a routine for the action wins, otherwise the selected family's row decides.
#include "chips/routes.h"

#include "chips/parallel/parallel.h"
#include "chips/serial/i2c.h"
#include "chips/serial/microwire.h"
#include "chips/serial/pic.h"
#include "core/state.h"

namespace {

struct Routes {
  ChipRoutine read, program, checkempty, compare;
};

ChipRoutine route_of(const Routes& r, ChipAction action) {
  switch (action) {
    case ChipAction::Read:
      return r.read;
    case ChipAction::Program:
      return r.program;
    case ChipAction::Checkempty:
      return r.checkempty;
    case ChipAction::CoMpare:
      return r.compare;
  }
  return nullptr;
}

// Mode rows: an empty cell means the flag is not tested for that action.
constexpr Routes kPic12Routes{pic12_read, pic12_program, nullptr, pic12_verify};
constexpr Routes kPicRoutes{pic_read, pic_program, nullptr, pic_verify};
constexpr Routes kMicrowireRoutes{mw_read, mw_program, nullptr, nullptr};

// Family rows: an empty cell means the action does nothing. Every family has a case
// (the switch has no default, so a family left out does not compile).
Routes family_routes(DeviceFamily family) {
  switch (family) {
    case Eprom27C:
      return {chip_read, eprom_program_cmos, chip_blank_check, chip_compare};
    case Eprom27:
      return {chip_read, eprom_program_nmos, chip_blank_check, chip_compare};
    case Flash28F:
      return {chip_read, flash28_program, nullptr, chip_compare};
    case Flash29F:
      return {chip_read, flash29_program, nullptr, chip_compare};
    case Eeprom28C:
      return {chip_read_we, eeprom28_program, nullptr, chip_compare_we};
    case FlashAT29C:
      return {chip_read_we, at29_program, chip_blank_check, chip_compare_we};
    case I2cLarge:
      return {i2c_read_large, i2c_program_large, nullptr, i2c_verify_large};
    case I2cSmall:
      return {i2c_read_small, i2c_program_small, nullptr, i2c_verify_small};
  }
  return {};  // a code no family has
}

}  // namespace

void eprom_program_cmos() { eprom_program(1); }
void eprom_program_nmos() { eprom_program(0); }

ChipRoutine route_chip_action(ChipAction action) {
  const Routes* modes[] = {ps.pic12c50x == 1 ? &kPic12Routes : nullptr,
                           ps.pic_mode == 1 ? &kPicRoutes : nullptr,
                           ps.microwire_mode == 1 ? &kMicrowireRoutes : nullptr};
  for (const Routes* r : modes)
    if (r != nullptr && route_of(*r, action) != nullptr) return route_of(*r, action);
  return route_of(family_routes(static_cast<DeviceFamily>(ps.family)), action);
}
