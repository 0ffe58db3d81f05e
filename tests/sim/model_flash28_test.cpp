// 28F flash models driven at their pins: the command register with and without Vpp,
// program and erase pulses with their margin reads, and over-erase.
#include <gtest/gtest.h>

#include "support/findings.h"

#include <memory>
#include <vector>

#include "sim/flash28.h"
#include "support/pin_driver.h"

using namespace sim;

namespace {

constexpr Time kStrobe = 6700;  // ns

struct Flash28Socket {
  explicit Flash28Socket(std::string_view name = "28F256") : chip(make_flash28(name)), d(*chip) {
    d.power();
    d.vpp(true);
    d.wait(10 * kUs);
  }
  void cmd(uint32_t a, uint8_t v) { d.write(a, v, kStrobe); }
  // 40, address/data, `time` of programming, C0, then the margin read.
  uint8_t program(uint32_t a, uint8_t v, Time time = 10 * kUs) {
    cmd(a, 0x40);
    d.write(a, v, kStrobe, time);
    cmd(a, 0xC0);
    d.wait(6 * kUs);
    return d.read(a);
  }
  // 20 20, `time` of erasing, A0 at the address, then the margin read.
  uint8_t erase_pulse(uint32_t verify_at, Time time = 10 * kMs) {
    cmd(0, 0x20);
    d.write(0, 0x20, kStrobe, time);
    cmd(verify_at, 0xA0);
    d.wait(6 * kUs);
    return d.read(verify_at);
  }
  uint8_t normal_read(uint32_t a) {
    cmd(0, 0x00);
    return d.read(a);
  }
  std::unique_ptr<Flash28> chip;
  PinDriver d;
};

}  // namespace

TEST(Flash28Model, WithoutVppItIsARom) {
  Flash28Socket r;
  r.d.vpp(false);
  EXPECT_EQ(r.program(0x10, 0x00), 0xFF);
  r.cmd(0, 0x90);
  EXPECT_EQ(r.d.read(0), 0xFF) << "no identifier without Vpp";
  r.erase_pulse(0);
  EXPECT_EQ(r.chip->erase_pulses(), 0u);
  r.d.vpp(true);
  r.chip->set_program_thresholds(5 * kUs, 5 * kUs);
  EXPECT_EQ(r.program(0x10, 0x00), 0x00) << "works again with Vpp";
}

TEST(Flash28Model, Identifier) {
  const struct {
    const char* name;
    uint8_t device;
  } cases[] = {{"28F256", 0xB9}, {"28F010", 0xB4}, {"28F020", 0xBD}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Flash28Socket r(c.name);
    r.cmd(0, 0x90);
    EXPECT_EQ(r.d.read(0), 0x89);
    EXPECT_EQ(r.d.read(1), c.device);
    r.cmd(0, 0xFF);
    r.cmd(0, 0xFF);
    EXPECT_EQ(r.d.read(0), 0xFF) << "reset to read";
    r.cmd(0, 0x90);
    r.d.vpp(false);
    r.d.vpp(true);
    EXPECT_EQ(r.d.read(1), 0xFF) << "Vpp coming up resets to read";
  }
}

// A bit is weakly programmed from half its charge on: a normal read sees it, the
// verify (margin) read does not until the full charge.
TEST(Flash28Model, ProgramPulsesAndMarginReads) {
  Flash28Socket r;
  r.chip->set_program_thresholds(15 * kUs, 15 * kUs);
  const struct {
    Time time;          // wait between the data write and C0
    uint8_t verify;     // margin read after C0
    uint8_t normal;     // read-array value afterwards
  } steps[] = {
      {2 * kUs, 0xFF, 0xFF},   // far too short: nothing yet
      {10 * kUs, 0xFF, 0x00},  // 2 + 10 us < 15: weak
      {10 * kUs, 0x00, 0x00},  // 22 us: programmed
  };
  for (const auto& s : steps) {
    EXPECT_EQ(r.program(0x20, 0x00, s.time), s.verify);
    EXPECT_EQ(r.normal_read(0x20), s.normal);
  }
}

// C0 and A0 give the margin read only 6 us after their rising WE edge; before that a
// read is a normal one, in which a weakly programmed bit already reads 0.
TEST(Flash28Model, VerifyReadIsAMarginReadFrom6UsOn) {
  const struct {
    uint8_t command;
    Time after;  // from the command's rising WE edge to the read
    uint8_t reads;
  } cases[] = {
      {0xC0, 5 * kUs, 0x00}, {0xC0, 6 * kUs, 0xFF},
      {0xA0, 5 * kUs, 0x00}, {0xA0, 6 * kUs, 0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.command} << " read after " << std::dec << c.after << " ns");
    Flash28Socket r;
    r.chip->set_program_thresholds(15 * kUs, 15 * kUs);
    r.cmd(0x20, 0x40);
    r.d.write(0x20, 0x00, kStrobe, 20 * kUs);  // 10 us by the stop timer: weak, not programmed
    r.cmd(0x20, c.command);  // leaves 2 us after the rising edge
    r.d.wait(c.after - 3 * kUs);  // the read samples 1 us after it begins
    EXPECT_EQ(r.d.read(0x20), c.reads);
    // An early read is a warning that tells how early it was.
    EXPECT_EQ(has_finding(*r.chip, "verify read before the margin voltage settled (", false),
              c.after < 6 * kUs);
  }
}

// Quick-Pulse programming pulses are 10 us; a shorter one is a warning. Erase pulses
// are timed by the host and the stop timer and give none.
TEST(Flash28Model, ShortProgramPulseWarns) {
  const struct {
    const char* what;
    bool erase;
    Time time;  // program: data write's rising edge to C0's falling edge; erase: the wait
    int warnings;
  } cases[] = {
      {"9 us program pulse", false, 9 * kUs, 1},
      {"10 us program pulse", false, 10 * kUs, 0},
      {"8.4 ms erase pulse", true, 8400 * kUs, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Flash28Socket r;
    r.chip->load_contents(std::vector<uint8_t>(r.chip->size(), 0x00));  // zero pass done
    if (c.erase) {
      r.erase_pulse(0x10, c.time);
    } else {
      r.program(0x10, 0x00, c.time - 1 * kUs);  // C0 falls 1 us after its data is set up
    }
    EXPECT_EQ(r.chip->warnings(), c.warnings);
    if (c.warnings) {
      EXPECT_EQ(r.chip->findings()[0].text, "program pulse shorter than 10 us");
    }
  }
}

TEST(Flash28Model, StopTimerEndsTheProgramPulse) {
  Flash28Socket r;
  r.chip->set_program_thresholds(15 * kUs, 15 * kUs);
  EXPECT_EQ(r.program(0x20, 0x00, 1 * kMs), 0xFF) << "one pulse gives at most 10 us";
}

TEST(Flash28Model, EraseWithZeroPassVerifiesWithoutWarning) {
  Flash28Socket r;
  r.chip->erase_lo = r.chip->erase_hi = 25 * kMs;
  r.chip->load_contents(std::vector<uint8_t>(r.chip->size(), 0x00));  // after the zero pass
  const uint8_t expect[] = {0x00, 0x00, 0xFF};  // 10, 20, 30 ms
  for (uint8_t e : expect) EXPECT_EQ(r.erase_pulse(0x1234), e);
  EXPECT_EQ(r.normal_read(0x7FFF), 0xFF);
  EXPECT_EQ(r.chip->erase_pulses(), 3u);
  EXPECT_EQ(r.chip->warnings(), 0);
  EXPECT_EQ(r.chip->over_erased_cells(), 0u);

  r.erase_pulse(0);  // once more on the erased array
  EXPECT_EQ(r.chip->warnings(), 1);
  EXPECT_EQ(r.chip->findings()[0].text, "erase pulse on an erased array (over-erase)");
}

TEST(Flash28Model, EraseWithoutZeroPassWarns) {
  Flash28Socket r;
  r.chip->erase_lo = r.chip->erase_hi = 10 * kMs;
  std::vector<uint8_t> image(r.chip->size(), 0xFF);
  image[5] = 0x0F;
  r.chip->load_contents(image);
  EXPECT_EQ(r.erase_pulse(5), 0xFF);
  EXPECT_EQ(r.chip->warnings(), 1);
  EXPECT_EQ(r.chip->findings()[0].text, "erase without programming every cell first (over-erase)");
  EXPECT_EQ(r.chip->over_erased_cells(), uint64_t{r.chip->size()} * 8 - 4);
}

TEST(Flash28Model, EraseSetupNeedsTheSecond20) {
  Flash28Socket r;
  r.chip->erase_lo = r.chip->erase_hi = 10 * kMs;
  r.chip->load_contents(std::vector<uint8_t>(r.chip->size(), 0x00));
  r.cmd(0, 0x20);
  r.d.write(0, 0x30, kStrobe, 20 * kMs);
  EXPECT_EQ(r.normal_read(0), 0x00);
  EXPECT_EQ(r.chip->erase_pulses(), 0u);
}

TEST(Flash28Model, OverEraseDamageLeaksAColumn) {
  const struct {
    int damage;
    uint8_t after;
  } cases[] = {{0, 0x00}, {1, 0xFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    Flash28Socket r;
    r.chip->over_erase_damage = c.damage;
    r.chip->set_program_thresholds(5 * kUs, 5 * kUs);
    r.erase_pulse(0);  // on an erased array: every cell over-erased once
    EXPECT_EQ(r.program(0x0305, 0x00), c.after) << "a leaking column reads 1";
    EXPECT_EQ(r.normal_read(0x0305), c.after);
  }
}

TEST(Flash28Model, ChipThatNeverErases) {
  Flash28Socket r;
  r.chip->faults().never_erases = true;
  r.chip->load_contents(std::vector<uint8_t>(r.chip->size(), 0x00));
  for (int i = 0; i < 30; ++i) EXPECT_EQ(r.erase_pulse(0), 0x00);
}
