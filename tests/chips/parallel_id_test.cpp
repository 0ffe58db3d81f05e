// The identifier reads of the 28F, 29F and AT29C flash: the codes come from the chip
// models, the chip is back to reading its array afterwards, and the socket is off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chips/parallel/parallel.h"
#include "parallel_support.h"
#include "support/routine_rig.h"
#include "sim/flash28.h"
#include "sim/flash29.h"

namespace {

using parallel_test::pattern;

// The 28F and 29F readers share one signature and return a ChipId, so a plain function pointer
// lets a single loop run both families.
struct IdCase {
  const char* device;
  ChipId (*read_id)();
  uint8_t manufacturer, device_code;
};

TEST(ParallelId, ReadsTheModelsCodesAndLeavesTheChipReading) {
  const IdCase cases[] = {
      {"28F256", flash28_read_id, 0x89, 0xB9}, {"28F010", flash28_read_id, 0x89, 0xB4},
      {"28F020", flash28_read_id, 0x89, 0xBD}, {"29F010", flash29_read_id, 0x01, 0x20},
      {"29F040", flash29_read_id, 0x01, 0xA4},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.device);
    RoutineRig rig;
    sim::Chip* chip = rig.select(c.device);
    ASSERT_NE(chip, nullptr);
    // A byte of the array that differs from both codes shows the chip reads its array.
    std::vector<uint8_t> contents = chip->contents();
    contents[0] = 0x5A;
    contents[1] = 0xA5;
    chip->load_contents(contents);
    // The codes come back as a return value with no key wait, which is why screens must still be
    // empty below.
    const ChipId id = c.read_id();
    EXPECT_EQ(id.manufacturer, c.manufacturer);
    EXPECT_EQ(id.device, c.device_code);
    rig.expect_clean_end();
    EXPECT_TRUE(rig.screens.empty());

    // Only the two marked bytes are loaded for the compare. A 28F256 still giving its codes would
    // answer 0x89 and 0xB9 instead of 0x5A and 0xA5, and the compare would stop with "Error".
    rig.load({0x5A, 0xA5});
    chip_compare();
    EXPECT_FALSE(rig.shown("Error"));
  }
}

// Codes changed in the model must come through unaltered, so a reader that returned fixed values
// for the selected device would fail here.
TEST(ParallelId, AnotherPartsCodesAreReadAsTheyAre) {
  RoutineRig rig;
  auto* f28 = dynamic_cast<sim::Flash28*>(rig.select("28F010"));
  ASSERT_NE(f28, nullptr);
  f28->set_id_codes(0x01, 0xA7);
  const ChipId a = flash28_read_id();
  EXPECT_EQ(a.manufacturer, 0x01);
  EXPECT_EQ(a.device, 0xA7);

  auto* f29 = dynamic_cast<sim::Flash29*>(rig.select("29F040"));
  ASSERT_NE(f29, nullptr);
  // Only the manufacturer differs from the 29F040 codes expected above (0x01, 0xA4).
  f29->set_id_codes(0xC2, 0xA4);
  const ChipId b = flash29_read_id();
  EXPECT_EQ(b.manufacturer, 0xC2);
  EXPECT_EQ(b.device, 0xA4);
  EXPECT_FALSE(f29->in_autoselect());
  rig.expect_clean_end();
}

TEST(ParallelId, AnEmptySocketReadsTheFloatingBus) {
  RoutineRig rig;
  rig.select("29F010");
  // Removed after select, so the device settings stay in place while nothing drives the data lines
  // and both codes read 0xFF.
  rig.board.remove();
  const ChipId id = flash29_read_id();
  EXPECT_EQ(id.manufacturer, 0xFF);
  EXPECT_EQ(id.device, 0xFF);
  EXPECT_TRUE(rig.socket_unpowered());
}

TEST(ParallelId, At29ShowsBothCodesAndLeavesIdentificationMode) {
  struct Case {
    const char* device;
    const char* line;
  };
  const Case cases[] = {
      {"AT29C256  (64)", "Manufacturer = 0x1F :Device ID = 0xDC"},
      {"AT29C010A (128)", "Manufacturer = 0x1F :Device ID = 0xD5"},
      {"AT29C040  (512)", "Manufacturer = 0x1F :Device ID = 0x5B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    RoutineRig rig;
    sim::Chip* chip = rig.select(c.device);
    ASSERT_NE(chip, nullptr);
    const std::vector<uint8_t> image = pattern(ps.device_size, 8);
    chip->load_contents(image);
    at29_read_id();
    // at29_read_id shows its result instead of returning it, so the codes are looked for in the
    // screen captured at its one key wait.
    ASSERT_EQ(rig.screens.size(), 1u);
    EXPECT_NE(rig.screens[0].find(c.line), std::string::npos);
    EXPECT_NE(rig.screens[0].find("ID CODE"), std::string::npos);
    rig.expect_clean_end();
    // Reading the whole device back catches ID codes still standing in for array bytes at any
    // address.
    chip_read_we();
    EXPECT_EQ(rig.buffer(ps.device_size), image);
  }
}

}  // namespace
