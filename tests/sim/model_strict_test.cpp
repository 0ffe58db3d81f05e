// Rules of the chip models that a lenient model would let a routine break unseen: the
// read mode of the EPROMs programmed on PGM, and which configuration bits protect a PIC.
#include <gtest/gtest.h>

#include <vector>

#include "sim/eprom.h"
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

}  // namespace
