// Rules of the chip models that a lenient model would let a routine break unseen: the
// read mode of the EPROMs programmed on PGM, which configuration bits protect a PIC,
// where a 29F takes its first unlock cycle, when an AT29C shows its ID codes, and that
// a 28F programs only after its setup command.
#include <gtest/gtest.h>

#include <vector>

#include "sim/at29.h"
#include "sim/eprom.h"
#include "sim/flash28.h"
#include "sim/flash29.h"
#include "sim/pic.h"
#include "support/findings.h"
#include "support/pin_driver.h"

namespace {

using sim::kUs;

// The x64 and x128 parts read only with PGM high; the 32-pin parts' read mode does not
// care about PGM.
TEST(StrictModels, AnEpromProgrammedOnPin27ReadsOnlyWithPgmHigh) {
  const struct {
    const char* device;
    bool pgm_low;
    uint8_t reads;
  } cases[] = {
      {"27C64", false, 0x5A}, {"27C64", true, 0xFF}, {"2764", true, 0xFF},
      {"27C128", true, 0xFF}, {"27C010", true, 0x5A}, {"27C256", true, 0x5A},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.device) + (c.pgm_low ? " PGM low" : " PGM high"));
    auto chip = sim::make_eprom(c.device);
    ASSERT_NE(chip, nullptr);
    chip->load_contents({0x5A});
    PinDriver d(*chip);
    d.power();
    d.set([&](sim::SocketPins& p) { p.pgm_n = !c.pgm_low; });
    EXPECT_EQ(d.read(0), c.reads);
    EXPECT_EQ(has_finding(*chip, "read with PGM asserted", false), c.reads == 0xFF);
  }
}

// A configuration word as contents() lays it out: program words, then the word.
std::vector<uint8_t> with_config(const sim::PicType& type, uint16_t config) {
  std::vector<uint8_t> image(2 * type.words, 0xFF);
  image.push_back(static_cast<uint8_t>(config));
  image.push_back(static_cast<uint8_t>(config >> 8));
  return image;
}

// The 16C84 protects with bit 4 alone; the 16F84 with any of bits 13-4.
TEST(StrictModels, EachPicProtectsOnItsOwnConfigurationBits) {
  const struct {
    const char* device;
    uint16_t config;
    bool protects;
  } cases[] = {
      {"16C84", 0x3FFF, false}, {"16C84", 0x3FEF, true}, {"16C84", 0x001F, false},
      {"16F84", 0x3FFF, false}, {"16F84", 0x000F, true}, {"16F84", 0x001F, true},
      {"16F84", 0x3FEF, true},  {"12C508", 0x0FF7, true}, {"12C508", 0x0FEF, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.config));
    const sim::PicType* type = sim::pic_type(c.device);
    ASSERT_NE(type, nullptr);
    sim::PicChip chip(*type);
    chip.load_contents(with_config(*type, c.config));
    EXPECT_EQ(chip.code_protected(), c.protects);
  }
}

// A 29F takes its command sequence only with each unlock cycle at its own address:
// AA anywhere but 5555 (within the chip's address width) starts nothing.
TEST(StrictModels, A29fTakesTheFirstUnlockCycleOnlyAtItsAddress) {
  const struct {
    uint32_t first;
    bool programs;
  } cases[] = {{0x5555, true}, {0x2AAA, false}, {0x0000, false}, {0x5554, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    auto chip = sim::make_flash29("29F010");
    ASSERT_NE(chip, nullptr);
    PinDriver d(*chip);
    d.power();
    for (auto [a, v] : {std::pair<uint32_t, uint8_t>{c.first, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}, {0x0100, 0x12}})
      d.write(a, v);
    d.wait(1 * sim::kMs);
    EXPECT_EQ(d.read(0x0100), c.programs ? 0x12 : 0xFF);
  }
}

// An AT29C shows its ID codes only once the wait after the entry command has passed;
// before it, a read gives the cell.
TEST(StrictModels, AnAt29GivesItsIdCodesOnlyAfterTheEntryWait) {
  const struct {
    sim::Time after;
    uint8_t maker;
  } cases[] = {{0, 0x00}, {5 * sim::kMs, 0x00}, {11 * sim::kMs, 0x1F}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    auto chip = sim::make_at29("AT29C256  (64)");
    ASSERT_NE(chip, nullptr);
    chip->load_contents(std::vector<uint8_t>(chip->size(), 0x00));
    PinDriver d(*chip);
    d.power();
    d.write(0x5555, 0xAA);
    d.write(0x2AAA, 0x55);
    d.write(0x5555, 0x90);
    d.wait(c.after);
    EXPECT_EQ(d.read(0x0000), c.maker);
  }
}

// A 28F programs a byte only on the write that follows the 0x40 setup: a plain data
// write in read mode (Vpp on) leaves the cell as it was.
TEST(StrictModels, A28fProgramsOnlyAfterItsSetupCommand) {
  for (bool setup : {true, false}) {
    SCOPED_TRACE(setup);
    auto chip = sim::make_flash28("28F256");
    ASSERT_NE(chip, nullptr);
    PinDriver d(*chip);
    d.power();
    d.vpp(true);
    d.wait(10 * kUs);
    if (setup) d.write(0x0100, 0x40, 6700);
    d.write(0x0100, 0x12, 6700, 200 * kUs);
    d.write(0x0100, 0xC0, 6700);  // program verify: ends a pulse
    d.write(0x0000, 0x00, 6700);  // back to reading
    EXPECT_EQ(d.read(0x0100), setup ? 0x12 : 0xFF);
  }
}

}  // namespace
