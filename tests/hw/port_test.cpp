// The programmer port's sequences, checked write by write against the simulated
// board's record of register writes and their virtual times.
#include <gtest/gtest.h>

#include <vector>

#include "core/routine.h"
#include "core/state.h"
#include "hw/port.h"
#include "platform/pit.h"
#include "support/rig.h"

namespace {

constexpr uint16_t kData = 0x378, kControl = 0x37A;
constexpr uint64_t kAccess = 1000;  // ns a port access takes on the board

// The expected write list, built from a sequence of writes and waits.
struct Expected {
  uint64_t t = 0;
  std::vector<sim::PortWrite> writes;
  Expected& data(uint8_t v) { return put(kData, v); }
  Expected& control(uint8_t v) { return put(kControl, v); }
  Expected& wait(uint32_t ticks) {
    t += platform::ticks_to_ns(ticks);
    return *this;
  }
  Expected& read() {
    t += kAccess;
    return *this;
  }
  Expected& put(uint16_t a, uint8_t v) {
    t += kAccess;
    writes.push_back({t, a, v});
    return *this;
  }
  // shift_address: four data writes a bit, line_d2 (0x04) held, 1-tick pauses.
  Expected& shift(uint32_t address, bool pauses = true, bool release = true) {
    for (int n = 18; n >= 0; --n) {
      const uint8_t d1 = (address >> n) & 1 ? 0x02 : 0;
      data(0x04 | d1).wait(pauses);
      data(0x05 | d1).wait(pauses);
      data(0x04 | d1).wait(pauses);
      if (release) data(0x04);
    }
    return *this;
  }
};

TEST(Port, PowerUpWritesControlTwice25000TicksApart) {
  Rig rig;
  power_up();
  Expected e;
  e.shift(0).control(0x09).data(0x04).wait(25000).control(0x0D).wait(30000);
  EXPECT_EQ(rig.writes(), e.writes);
  EXPECT_EQ(rig.now(), e.t);
  EXPECT_EQ(platform::pit_state().starts, 1);
  EXPECT_EQ(platform::pit_state().control_word, 0xB0);
  EXPECT_TRUE(rig.board.lines().vcc);
  EXPECT_FALSE(rig.board.lines().vpp);
  EXPECT_EQ(rig.board.address_register(), 0u);
}

TEST(Port, PowerUpStrobeOffUsesTheFastShiftAndSettlesLonger) {
  Rig rig;
  ps.control_shadow = 0x06;  // from a powered state
  power_up_strobe_off();
  Expected e;
  e.shift(0, false).control(0x01).data(0x04).wait(25000).control(0x05).wait(30000).wait(30000);
  EXPECT_EQ(rig.writes(), e.writes);
  EXPECT_EQ(rig.now(), e.t);
}

TEST(Port, PowerOffLeavesTheIdleState) {
  Rig rig;
  ps.control_shadow = 0x06;  // data_drive and Vcc on, Vpp on
  ps.data_shadow = 0x06;
  write_control();
  rig.clear_writes();
  const uint64_t t0 = rig.now();
  power_off();
  Expected e;
  e.t = t0;
  e.shift(0).control(0x09).data(0x04).shift(0);
  EXPECT_EQ(rig.writes(), e.writes);
  EXPECT_EQ(ps.control_shadow, vpp_off | chip_strobe);
  EXPECT_EQ(ps.data_shadow, line_d2);
  EXPECT_EQ(rig.board.control_register(), 0x09);
  EXPECT_EQ(rig.board.data_register(), 0x04);
  EXPECT_TRUE(rig.socket_unpowered());
}

TEST(Port, ProgModeEnterAndExitOrderVccAndVpp) {
  Rig rig;
  ps.data_shadow = 0x07;
  ps.control_shadow = vpp_off | data_drive;
  prog_mode_enter();
  prog_mode_exit();
  Expected e;
  e.control(0x07).data(0x04).wait(1194).control(0x06).wait(12000);  // Vcc, then Vpp
  e.control(0x07).data(0x04).wait(11932).control(0x03);             // Vpp off, then Vcc
  EXPECT_EQ(rig.writes(), e.writes);
  EXPECT_EQ(rig.board.violations(), 0);
}

TEST(Port, ProgModeDropDoesNotWriteTheDataRegister) {
  Rig rig;
  ps.control_shadow = data_drive | vcc_on;  // in programming mode, Vpp on
  ps.data_shadow = line_d0 | line_d2;
  write_control();
  write_data();
  rig.clear_writes();
  const uint64_t t0 = rig.now();
  prog_mode_drop();
  // line_d0 is cleared in the shadow, yet the register still has it until power_off.
  ASSERT_GE(rig.writes().size(), 2u);
  EXPECT_EQ(rig.writes()[0], (sim::PortWrite{t0 + kAccess, kControl, 0x07}));
  EXPECT_EQ(rig.writes()[1].address, kData);
  EXPECT_EQ(rig.writes()[1].at, t0 + 2 * kAccess + platform::ticks_to_ns(3000));
  EXPECT_EQ(rig.writes()[1].value, 0x04);  // the first data write carries line_d0 = 0
  EXPECT_EQ(rig.board.control_register(), 0x09);
  EXPECT_TRUE(rig.socket_unpowered());
}

TEST(Port, ShiftAddressSendsBits18To0) {
  struct Case {
    uint32_t address;
    uint32_t register_after;
  };
  const Case cases[] = {{0x00000, 0}, {0x7FFFF, 0x7FFFF}, {0x5A5A5, 0x5A5A5},
                        {0x80000, 0}, {0xFFF12345, 0x12345 & 0x7FFFF}, {0x00001, 1}};
  Rig rig;
  for (const Case& c : cases) {
    rig.clear_writes();
    const uint64_t t0 = rig.now();
    shift_address(c.address);
    EXPECT_EQ(rig.board.address_register(), c.register_after) << std::hex << c.address;
    Expected e;
    e.t = t0;
    e.shift(c.address);
    EXPECT_EQ(rig.writes(), e.writes) << std::hex << c.address;
  }
}

TEST(Port, FastAndKeepD1FormsShiftTheSameAddress) {
  Rig rig;
  shift_address_fast(0x4C3B1);
  EXPECT_EQ(rig.board.address_register(), 0x4C3B1u);
  Expected fast;
  fast.shift(0x4C3B1, false);
  EXPECT_EQ(rig.writes(), fast.writes);

  rig.clear_writes();
  const uint64_t t0 = rig.now();
  shift_address_keep_d1(0x2AAA);
  EXPECT_EQ(rig.board.address_register(), 0x2AAAu);
  Expected keep;
  keep.t = t0;
  keep.shift(0x2AAA, false, false);
  EXPECT_EQ(rig.writes(), keep.writes);
  EXPECT_EQ(ps.data_shadow & line_d1, 0);  // 0x2AAA ends with a 0 bit
  shift_address_keep_d1(0x5555);
  EXPECT_EQ(ps.data_shadow & line_d1, line_d1);  // and 0x5555 with a 1
}

TEST(Port, ReadDataByteFollowsTheReadLine) {
  struct Case {
    sim::LineFault fault;
    uint8_t expected;
  };
  // read_line is status bit 6: stuck at 0 reads all ones, stuck at 1 all zeros.
  const Case cases[] = {{sim::LineFault::StuckLow, 0xFF}, {sim::LineFault::StuckHigh, 0x00}};
  for (const Case& c : cases) {
    Rig rig;
    rig.board.set_read_fault(c.fault);
    EXPECT_EQ(read_data_byte(), c.expected);
    EXPECT_EQ(read_data_byte_fast(), c.expected);
  }
}

TEST(Port, ReadDataByteTakesTheChipsByte) {
  Rig rig;
  auto probe = std::make_unique<ProbeChip>();
  ProbeChip* chip = probe.get();
  rig.insert(std::move(probe), "27C256");
  power_up();
  for (uint8_t v : {0x00, 0x01, 0x80, 0x96, 0xFF}) {
    chip->drive = v;
    EXPECT_EQ(read_data_byte(), v);
    EXPECT_EQ(read_data_byte_fast(), v);
  }
  power_off();
  EXPECT_TRUE(rig.socket_unpowered());
}

TEST(Port, ReadDataByteSequence) {
  Rig rig;
  ps.data_shadow = line_d2;
  for (uint8_t (*read)() : {read_data_byte, read_data_byte_fast}) {
    rig.clear_writes();
    read();
    // Load (line_d1), a line_d2 edge during the load, end of load, line_d2 back; then
    // per bit a line_d2 pulse after the status read.
    ASSERT_EQ(rig.writes().size(), 4u + 16u);
    const uint8_t start[] = {0x06, 0x02, 0x00, 0x04};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.writes()[i].value, start[i]) << i;
    for (int i = 4; i < 20; ++i) EXPECT_EQ(rig.writes()[i].value, i % 2 == 0 ? 0x00 : 0x04) << i;
    EXPECT_EQ(ps.data_shadow, line_d2);
  }
}

TEST(Port, ReadDataBytePausesOneTickAroundEachStep) {
  Rig rig;
  ps.data_shadow = line_d2;
  const uint64_t t0 = rig.now();
  read_data_byte();
  const uint64_t slow = rig.now() - t0;
  const uint64_t t1 = rig.now();
  read_data_byte_fast();
  const uint64_t fast = rig.now() - t1;
  EXPECT_EQ(fast, 28 * kAccess);                    // 20 writes and 8 reads
  EXPECT_EQ(slow - fast, 18 * platform::ticks_to_ns(1));  // 2 pauses to load, 2 a bit
}

TEST(Port, RoutineBeepHandsTheTimerToTheSpeaker) {
  Rig rig;
  pit_start(0xB0);
  routine_beep();
  EXPECT_EQ(rig.vp.beeps, 1);
  EXPECT_EQ(platform::pit_state().stops, 1);
  EXPECT_EQ(platform::pit_state().starts, 2);
  EXPECT_TRUE(platform::pit_state().running);
  EXPECT_EQ(platform::pit_state().control_word, 0xB0);
}

TEST(Port, WritesGoToTheSelectedPort) {
  Rig rig;
  control_set(vpp_off, false);
  control_set(vcc_on, true);
  write_control();  // lpt1 powered
  rig.clear_writes();
  ps.port_data_addr = 0x278;
  ps.port_status_addr = 0x279;
  ps.port_control_addr = 0x27A;
  power_off();
  EXPECT_TRUE(rig.writes().empty());  // nothing reached the board on lpt1
  EXPECT_FALSE(rig.socket_unpowered());
  EXPECT_EQ(read_status(), 0xFF);  // nothing at lpt2
}

}  // namespace
