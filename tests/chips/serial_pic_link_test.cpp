// The PIC serial link: bits, words and commands as they appear on the data register.
#include <gtest/gtest.h>

#include "buffer/pic_config.h"
#include "chips/serial/i2c.h"
#include "chips/serial/microwire.h"
#include "chips/serial/pic.h"
#include "platform/pit.h"
#include "serial_support.h"

using namespace serial_test;

namespace {

// The data line at each falling clock edge: the bits the device takes.
std::string sent_bits(const Rig& rig) {
  return clocked_bits(data_writes(rig), line_d1, line_d0, /*rising=*/false);
}

// Sixteen clocks make up a data frame: a zero, the low fourteen bits with bit 0 first, and a
// closing zero. Bits 14 and 15 of the word are dropped by the count of 14.
std::string frame(uint16_t word) { return "0" + lsb_first(word, 14) + "0"; }
std::string command(uint16_t code) { return lsb_first(code, 6); }

struct LinkTest : ::testing::Test {
  Rig rig;
  // The log is cleared after recording starts, so the bit strings hold only what the test body
  // sends.
  void SetUp() override { rig.board.set_recording(true); rig.clear_writes(); }
};

TEST_F(LinkTest, DataFramesCarryFourteenBitsBetweenZeros) {
  const struct {
    uint16_t word;
    std::string bits;
  } cases[] = {
      {0x3FFF, "0" + std::string(14, '1') + "0"},
      {0xFFFF, "0" + std::string(14, '1') + "0"},  // bits 14 and 15 are not sent
      {0x0000, std::string(16, '0')},
      {0x2001, "0" "10000000000001" "0"},
  };
  for (const auto& c : cases) {
    rig.clear_writes();
    pic_send_word(c.word);
    EXPECT_EQ(sent_bits(rig), c.bits) << std::hex << c.word;
    EXPECT_EQ(ps.data_shadow & (line_d0 | line_d1), 0) << "both lines low after a bit";
  }
}

TEST_F(LinkTest, CommandsGoLeastSignificantBitFirstAndReleaseTheLine) {
  pic_command(kPicEndProgramming);
  // The code is 14: read from bit 0 upwards, 0 1 1 1 0 0 is 2 + 4 + 8.
  EXPECT_EQ(sent_bits(rig), "011100");
  EXPECT_EQ(ps.data_shadow & line_d0, line_d0);
  EXPECT_EQ(ps.data_shadow & line_d1, 0);
}

TEST_F(LinkTest, GotoConfigLoadsTheWordAndIncrementsSevenTimes) {
  pic_goto_config(0x1234);
  std::string expected = command(kPicLoadConfig) + frame(0x1234);
  // Load Configuration sets the PIC's address to 0x2000, so seven increments lead to the
  // configuration word at 0x2007.
  for (int i = 0; i < 7; ++i) expected += command(kPicIncrement);
  EXPECT_EQ(sent_bits(rig), expected);
}

TEST_F(LinkTest, ReadWordTakesTheFourteenMiddleSamples) {
  // A stuck line gives the same level at all sixteen samples, so 0x3FFF shows that the outer two
  // are left out of the result.
  rig.board.set_serial_fault(sim::LineFault::StuckHigh);
  EXPECT_EQ(pic_read_word(), 0x3FFF);
  rig.board.set_serial_fault(sim::LineFault::StuckLow);
  EXPECT_EQ(pic_read_word(), 0);
  // Sixteen clocks, the data line held released throughout.
  EXPECT_EQ(sent_bits(rig), std::string(32, '1'));
}

TEST_F(LinkTest, BitPausesAreAtLeastTwoTicks) {
  pic_send_bit(1);
  const auto& w = rig.writes();
  // Three writes give two gaps to measure; the upper bound leaves room for a few port accesses on
  // top of the pause.
  ASSERT_EQ(w.size(), 3u);
  for (size_t i = 1; i < w.size(); ++i) {
    const uint64_t gap = w[i].at - w[i - 1].at;
    EXPECT_GE(gap, platform::ticks_to_ns(2));
    EXPECT_LT(gap, platform::ticks_to_ns(2) + 3 * rig.board.access_time());
  }
}

}  // namespace
