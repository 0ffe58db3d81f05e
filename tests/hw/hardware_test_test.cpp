// The board presence test: the loop-back of line_d0 to serial_in through the board.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state.h"
#include "hw/hardware_test.h"
#include "hw/port.h"
#include "support/rig.h"

namespace {

constexpr const char* kPresent = "Hardware present";
constexpr const char* kError1 = "hardware error :  Check Power and";
constexpr const char* kError2 = "connections";

// Runs the test, answering key waits and keeping the screen seen at the first one.
struct TestRun {
  Rig& rig;
  std::string seen;
  uint16_t result = 0;
  TestRun(Rig& r, uint16_t quiet) : rig(r) {
    rig.vp.on_empty = [this] {
      if (seen.empty()) seen = rig.screen();
      return platform::keys::Enter;
    };
    result = hardware_test(quiet);
  }
};

void use_lpt2() {
  ps.port_data_addr = 0x278;
  ps.port_status_addr = 0x279;
  ps.port_control_addr = 0x27A;
}

TEST(HardwareTest, PresentBoardFromTheOptionsMenuWaitsForAKey) {
  Rig rig;
  const std::string before = rig.screen();
  TestRun run(rig, 0);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(rig.vp.key_reads, 1);
  EXPECT_NE(run.seen.find(kPresent), std::string::npos) << run.seen;
  EXPECT_EQ(rig.vp.beeps, 0);
  EXPECT_EQ(rig.screen(), before);  // the window is closed again
  EXPECT_TRUE(rig.socket_unpowered());
  EXPECT_EQ(rig.board.violations(), 0);
}

TEST(HardwareTest, PresentBoardBeforeAnActionDoesNotWait) {
  Rig rig;
  TestRun run(rig, 1);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(rig.vp.key_reads, 0);
  EXPECT_TRUE(rig.socket_unpowered());
}

TEST(HardwareTest, ControlRegisterSequence) {
  Rig rig;
  TestRun run(rig, 1);
  std::vector<int> control;
  for (const sim::PortWrite& w : rig.writes())
    if (w.address == 0x37A) control.push_back(w.value);
  // power_up_strobe_off, strobe off, data_drive, Vcc, then power_off twice and
  // data_drive cleared.
  const std::vector<int> expected = {0x01, 0x05, 0x05, 0x07, 0x07, 0x09, 0x09, 0x09};
  EXPECT_EQ(control, expected);
}

TEST(HardwareTest, FailuresBeepShowTheErrorAndWait) {
  struct Case {
    const char* what;
    void (*setup)(Rig&);
  };
  const Case cases[] = {
      {"no board on lpt2", [](Rig&) { use_lpt2(); }},
      {"cable unplugged", [](Rig& r) { r.board.set_absent(true); }},
      {"line stuck high", [](Rig& r) { r.board.set_serial_fault(sim::LineFault::StuckHigh); }},
      {"line stuck low", [](Rig& r) { r.board.set_serial_fault(sim::LineFault::StuckLow); }},
  };
  for (const Case& c : cases) {
    for (uint16_t quiet : {0, 1}) {
      Rig rig;
      c.setup(rig);
      TestRun run(rig, quiet);
      EXPECT_EQ(run.result, 1) << c.what;
      EXPECT_EQ(rig.vp.beeps, 1) << c.what;
      EXPECT_EQ(rig.vp.key_reads, 1) << c.what;
      EXPECT_NE(run.seen.find(kError1), std::string::npos) << c.what << "\n" << run.seen;
      EXPECT_NE(run.seen.find(kError2), std::string::npos) << c.what;
      EXPECT_EQ(run.seen.find(kPresent), std::string::npos) << c.what;
      EXPECT_TRUE(rig.socket_unpowered()) << c.what;
      EXPECT_EQ(rig.board.control_register(), 0x09) << c.what;
    }
  }
}

// The test runs before every chip action, whatever sits in the socket: no chip may
// break the loop-back or be driven out of its ratings by it.
TEST(HardwareTest, PassesWithEveryChipInTheSocket) {
  for (const sim::Wiring& w : sim::wiring_table()) {
    Rig rig;
    sim::Chip* chip = rig.insert(w.device);
    ASSERT_NE(chip, nullptr) << w.device;  // every catalogue device has a model
    EXPECT_EQ(TestRun(rig, 1).result, 0) << w.device;
    EXPECT_EQ(chip->violations(), 0) << w.device;
    EXPECT_EQ(rig.board.violations(), 0) << w.device;
  }
}

TEST(HardwareTest, SwitchingThePortTestsTheOtherPort) {
  Rig rig;
  use_lpt2();
  EXPECT_EQ(TestRun(rig, 1).result, 1);
  ps.port_data_addr = 888;
  ps.port_status_addr = 889;
  ps.port_control_addr = 890;
  EXPECT_EQ(TestRun(rig, 1).result, 0);
}

}  // namespace
