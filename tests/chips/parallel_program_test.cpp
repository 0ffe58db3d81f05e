// Programming and erasing each parallel family against its simulated chip: the data
// lands, reads back and compares; the faults the chips can have end the routines the
// way they should, with their messages, beeps and key waits, and the socket is left
// unpowered on every way out.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chips/parallel/parallel.h"
#include "chips/routes.h"
#include "hw/port.h"
#include "parallel_support.h"
#include "platform/keys.h"
#include "platform/pit.h"
#include "platform/virtual_presenter.h"
#include "sim/flash28.h"
#include "sim/flash29.h"
#include "sim/parallel_chip.h"

namespace {

using parallel_test::pattern;
namespace keys = platform::keys;

using Routine = std::function<void()>;
// The routine the program runs for the selected device.
void run(ChipAction action) { route_chip_action(action)(); }

sim::CellFaults& faults(sim::Chip* chip) {
  auto* parallel_chip = dynamic_cast<sim::ParallelChip*>(chip);
  EXPECT_NE(parallel_chip, nullptr);
  return parallel_chip->faults();
}

struct ProgramCase {
  const char* device;
  Routine program;
  int beeps;          // of a successful run
  uint32_t extent;    // 0: the whole device
  uint32_t offset;
};

TEST(ParallelProgram, WhatIsProgrammedReadsBackAndCompares) {
  const ProgramCase cases[] = {
      {"27C256", [] { eprom_program(1); }, 1, 0x2000, 0},
      {"27C64", [] { eprom_program(1); }, 1, 0, 0},
      {"27C512", [] { eprom_program(1); }, 1, 0x1003, 0},
      {"27C010", [] { eprom_program(1); }, 1, 0x4000, 0x10000},
      {"2764", [] { eprom_program(0); }, 1, 0, 0},
      {"27256", [] { eprom_program(0); }, 1, 0x2001, 0},
      {"28C65", eeprom28_program, 1, 0x400, 0},
      {"28C256", eeprom28_program, 1, 0x800, 0x3F00},
      {"28F64", flash28_program, 0, 0, 0},
      {"28F010", flash28_program, 0, 0x3000, 0x100},
      {"29F010", flash29_program, 0, 0x3000, 0},
      {"29F256", flash29_program, 0, 0x1001, 0x4000},
      {"AT29C256  (64)", at29_program, 0, 0, 0},
      {"AT29C010A (128)", at29_program, 0, 0x1010, 0x100},
      {"AT29C040  (512)", at29_program, 0, 0x1000, 0},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " extent " + std::to_string(c.extent) + " offset " +
                 std::to_string(c.offset));
    RoutineRig rig;
    sim::Chip* chip = rig.select(c.device);
    ASSERT_NE(chip, nullptr);
    const uint32_t size = ps.device_size;
    const uint32_t extent = c.extent ? c.extent : size;
    std::vector<uint8_t> data = pattern(extent, 7);
    for (uint32_t i = 0; i < extent; i += 37) data[i] = 0xFF;
    rig.load(data);
    ps.address_offset = c.offset;
    const size_t dialog_waits = c.offset ? 1 : 0;

    c.program();
    std::vector<uint8_t> expected(size, 0xFF);
    for (uint32_t i = 0; i < extent; ++i) expected[(i + c.offset) % size] = data[i];
    EXPECT_EQ(chip->contents(), expected);
    EXPECT_EQ(rig.screens.size(), dialog_waits);
    EXPECT_EQ(rig.vp.beeps, c.beeps);
    EXPECT_EQ(ps.work_addr, extent);
    rig.expect_clean_end();

    rig.vp.beeps = 0;
    run(ChipAction::CoMpare);
    EXPECT_EQ(rig.screens.size(), 2 * dialog_waits);  // no error stop
    EXPECT_EQ(rig.vp.beeps, 1);

    run(ChipAction::Read);
    std::vector<uint8_t> read_back = data;
    read_back.resize(size, 0xFF);
    EXPECT_EQ(rig.buffer(size), read_back);
    rig.expect_clean_end();
  }
}

TEST(ParallelProgram, EpromPulsesASlowByteLongerAndLeavesErasedBytesAlone) {
  RoutineRig rig;
  sim::Chip* chip = rig.select("27C256");
  ASSERT_NE(chip, nullptr);
  faults(chip).slow.push_back({0x10, 6.0});
  std::vector<uint8_t> data(0x40, 0xFF);
  data[0x10] = 0x00;
  data[0x11] = 0x5A;
  rig.load(data);
  eprom_program(1);
  std::vector<uint8_t> got = chip->contents();
  got.resize(0x40);
  EXPECT_EQ(got, data);
  EXPECT_TRUE(rig.screens.empty());
  rig.expect_clean_end();
}

struct FaultCase {
  const char* name;
  const char* device;
  Routine routine;
  std::function<void(sim::Chip*)> inject;
  std::vector<std::string> shown;  // texts on the screen at the (last) key wait
  int beeps;
  size_t waits;
  int strobes_at_fault;  // write strobes given at 0x123, -1: not counted
};

// Write strobes given while the address register held `address`, following the
// board's shift register through the recorded writes.
int strobes_at(const std::vector<sim::PortWrite>& writes, uint32_t address) {
  uint32_t shift = 0;
  uint8_t data = 0x04, control = 0x09;
  int strobes = 0;
  for (const sim::PortWrite& w : writes) {
    if (w.address == 0x378) {
      if (!(control & data_drive) && !(data & line_d0) && (w.value & line_d0))
        shift = ((shift << 1) | ((w.value & line_d1) ? 1 : 0)) & 0x7FFFF;
      data = w.value;
    } else if (w.address == 0x37A) {
      if (!(control & chip_strobe) && (w.value & chip_strobe) && (w.value & data_drive) &&
          shift == address)
        ++strobes;
      control = w.value;
    }
  }
  return strobes;
}

// A stuck bit at 0x123 that the buffer wants cleared, or (for the verify paths) a chip
// byte that is already programmed where the buffer keeps 0xFF.
void stuck_at_0x123(sim::Chip* chip) { faults(chip).stuck.push_back({0x123, 0x04, 0}); }
void programmed_at_0x200(sim::Chip* chip) {
  std::vector<uint8_t> image = chip->contents();
  image[0x200] = 0x00;
  chip->load_contents(image);
}

TEST(ParallelProgram, AByteThatWillNotProgramEndsTheRunWithTheFamilysMessage) {
  const FaultCase cases[] = {
      {"EPROM after 25 pulses", "27C256", [] { eprom_program(1); }, stuck_at_0x123,
       {"Error at 0x123", "programming chip"}, 1, 1, 25},
      {"NMOS EPROM after 25 pulses", "27128", [] { eprom_program(0); }, stuck_at_0x123,
       {"Error at 0x123", "Twc = 25 mS"}, 1, 1, 25},
      {"EPROM verify, 6 reads", "27C256", [] { eprom_program(1); }, programmed_at_0x200,
       {"Error at 0x200", "verifying chip"}, 1, 1, -1},
      {"28C after 20 attempts", "28C256", eeprom28_program, stuck_at_0x123,
       {"error", "address = 0x123", "Twc = 15 mS"}, 1, 1, 20},
      {"28F after 20 attempts", "28F256", flash28_program, stuck_at_0x123,
       {"error", "programming chip"}, 1, 1, 3 * 20},
      {"AT29C verify, 30 reads", "AT29C256  (64)", at29_program, stuck_at_0x123,
       {"       Error at 0x123", "verifying chip"}, 1, 1, -1},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    RoutineRig rig;
    sim::Chip* chip = rig.select(c.device);
    ASSERT_NE(chip, nullptr);
    c.inject(chip);
    rig.board.set_recording(true);
    std::vector<uint8_t> data = pattern(0x400, 5);
    data[0x123] = 0x00;
    data[0x200] = 0xFF;
    rig.load(data);
    c.routine();
    ASSERT_EQ(rig.screens.size(), c.waits);
    for (const std::string& text : c.shown)
      EXPECT_NE(rig.screens.back().find(text), std::string::npos) << text;
    EXPECT_EQ(rig.vp.beeps, c.beeps);
    if (c.strobes_at_fault >= 0) {
      EXPECT_EQ(strobes_at(rig.writes(), 0x123), c.strobes_at_fault);
    }
    // What was programmed before the failure stays programmed.
    std::vector<uint8_t> got = chip->contents();
    for (uint32_t i = 0; i < 0x100; ++i) ASSERT_EQ(got[i], data[i]) << i;
    EXPECT_EQ(rig.screen().find("chip"), std::string::npos);  // windows closed
    rig.expect_clean_end();
  }
}

TEST(ParallelProgram, AnEpromVerifyOfOnlyErasedBytesStillReadsTheChip) {
  for (const char* device : {"27C256", "27C64", "27C512", "2732"}) {
    SCOPED_TRACE(device);
    RoutineRig rig;
    sim::Chip* chip = rig.select(device);
    ASSERT_NE(chip, nullptr);
    programmed_at_0x200(chip);
    rig.load(std::vector<uint8_t>(0x400, 0xFF));
    eprom_program(ps.family == Eprom27C);
    ASSERT_EQ(rig.screens.size(), 1u);
    EXPECT_NE(rig.screens[0].find("Error at 0x200"), std::string::npos);
    EXPECT_EQ(rig.vp.beeps, 1);
    rig.expect_clean_end();
  }
}

TEST(ParallelProgram, A29FByteThatIsNotReadyWaitsForKeysUntilEsc) {
  RoutineRig rig;
  sim::Chip* chip = rig.select("29F010");
  ASSERT_NE(chip, nullptr);
  stuck_at_0x123(chip);
  std::vector<uint8_t> data = pattern(0x400, 5);
  data[0x123] = 0x00;
  rig.load(data);
  rig.answers = {keys::of_char(' '), keys::of_char('x'), keys::Esc, keys::Enter};
  flash29_program();
  // Two keys read the byte again, Esc gives up, one more key closes.
  ASSERT_EQ(rig.screens.size(), 4u);
  EXPECT_NE(rig.screens[3].find("            program interrupted!"), std::string::npos);
  EXPECT_EQ(rig.screens[2].find("program interrupted!"), std::string::npos);
  EXPECT_EQ(rig.vp.beeps, 0);
  std::vector<uint8_t> got = chip->contents();
  for (uint32_t i = 0; i < 0x123; ++i) ASSERT_EQ(got[i], data[i]) << i;
  EXPECT_EQ(got[0x124], 0xFF);  // nothing after the byte that failed
  rig.expect_clean_end();
}

// A healthy 29F may take longer than the first read-back to program a byte (up to its
// 300 us limit): the routine reads again by itself and never asks for a key.
TEST(ParallelProgram, A29FThatIsSlowerThanTheFirstReadBackNeedsNoKey) {
  for (sim::Time program_time : {16 * sim::kUs, 250 * sim::kUs}) {
    SCOPED_TRACE(program_time);
    RoutineRig rig;
    auto* chip = static_cast<sim::Flash29*>(rig.select("29F010"));
    ASSERT_NE(chip, nullptr);
    chip->program_lo = chip->program_hi = program_time;
    std::vector<uint8_t> data = pattern(0x100, 9);
    rig.load(data);
    flash29_program();
    EXPECT_TRUE(rig.screens.empty()) << rig.screens.front();
    std::vector<uint8_t> got = chip->contents();
    for (uint32_t i = 0; i < data.size(); ++i) ASSERT_EQ(got[i], data[i]) << i;
    rig.expect_clean_end();
  }
}

// The wait after each write strobe of a 28C run, in ticks, from the recorded writes:
// the strobe's release to the next control write (data_drive cleared for the read).
std::vector<uint32_t> write_waits(const std::vector<sim::PortWrite>& writes) {
  std::vector<uint32_t> waits;
  const sim::PortWrite* released = nullptr;
  bool strobing = false;
  for (const sim::PortWrite& w : writes) {
    if (w.address != 0x37A) continue;
    if (released) {
      const uint64_t gap = w.at - released->at - 1000;  // less this write's own access
      uint32_t ticks = 0;
      while (ticks <= 20000 && platform::ticks_to_ns(ticks) != gap) ticks += 1000;
      waits.push_back(ticks);
      released = nullptr;
    }
    if ((w.value & chip_strobe) && (w.value & data_drive)) strobing = true;
    else if (strobing && !(w.value & chip_strobe)) {
      strobing = false;
      released = &w;
    }
  }
  return waits;
}

TEST(ParallelProgram, The28CWriteWaitGrowsAfterEachFailedReadBackAndNeverShrinks) {
  for (double slowness : {1.0, 4.0}) {
    SCOPED_TRACE(slowness);
    RoutineRig rig;
    sim::Chip* chip = rig.select("28C65");
    ASSERT_NE(chip, nullptr);
    faults(chip).write_time_factor = slowness;
    rig.board.set_recording(true);
    const std::vector<uint8_t> data = pattern(0x40, 9);
    rig.load(data);
    eeprom28_program();
    std::vector<uint8_t> got = chip->contents();
    got.resize(0x40);
    EXPECT_EQ(got, data);
    const std::vector<uint32_t> waits = write_waits(rig.writes());
    ASSERT_GE(waits.size(), data.size());
    EXPECT_EQ(waits.front(), 1000u);
    // Every write beyond one a byte is a retry, and each retry added 1,000 ticks.
    const uint32_t retries = static_cast<uint32_t>(waits.size() - data.size());
    EXPECT_EQ(waits.back(), std::min<uint32_t>(1000 + 1000 * retries, 15000));
    for (size_t k = 1; k < waits.size(); ++k) {
      EXPECT_TRUE(waits[k] == waits[k - 1] || waits[k] == waits[k - 1] + 1000) << k;
    }
    if (slowness > 1.0) {
      EXPECT_GT(waits.back(), 1000u);
    }
    EXPECT_EQ(rig.vp.beeps, 1);
    rig.expect_clean_end();
  }
}

// --- erasing ---

TEST(ParallelErase, Flash28EraseLeavesTheChipBlankWithOrWithoutTheZeroPass) {
  for (uint16_t fast : {1, 0}) {
    SCOPED_TRACE(fast);
    RoutineRig rig;
    sim::Chip* chip = rig.select("28F256");
    ASSERT_NE(chip, nullptr);
    chip->load_contents(pattern(ps.device_size, 2));
    ps.fast_erase = fast;
    ps.work_addr = 0x10;
    flash28_erase();
    EXPECT_EQ(chip->contents(), std::vector<uint8_t>(ps.device_size, 0xFF));
    EXPECT_EQ(ps.prezero_for_erase, 0);
    EXPECT_EQ(ps.work_addr, 0x10u);
    EXPECT_TRUE(rig.screens.empty());
    EXPECT_EQ(rig.vp.beeps, 0);
    // Without the zero pass the chip may warn of over-erase; with it, it must not.
    if (!fast) {
      EXPECT_EQ(chip->warnings(), 0);
    }
    rig.expect_clean_end();
  }
}

TEST(ParallelErase, Flash28ThatNeverErasesGivesUpAfter1000Pulses) {
  RoutineRig rig;
  sim::Chip* chip = rig.select("28F256");
  ASSERT_NE(chip, nullptr);
  chip->load_contents(std::vector<uint8_t>(ps.device_size, 0x00));
  faults(chip).never_erases = true;
  const sim::Time start = rig.now();
  flash28_erase();
  ASSERT_EQ(rig.screens.size(), 1u);
  EXPECT_NE(rig.screens[0].find("error"), std::string::npos);
  EXPECT_NE(rig.screens[0].find("erasing chip"), std::string::npos);
  EXPECT_EQ(rig.vp.beeps, 1);
  // 1,000 erase pulses of 10,000 ticks each, and not many more.
  const sim::Time took = rig.now() - start;
  EXPECT_GE(took, 1000 * platform::ticks_to_ns(10000));
  EXPECT_LT(took, 1000 * (platform::ticks_to_ns(10000) + 1000000));
  EXPECT_EQ(static_cast<sim::Flash28*>(chip)->erase_pulses(), 1000u);
  EXPECT_EQ(ps.prezero_for_erase, 0);
  rig.expect_clean_end();
}

TEST(ParallelErase, Flash29EraseCompletesOrIsLeftWithEscAndCanBeRunAgain) {
  RoutineRig rig;
  sim::Chip* chip = rig.select("29F010");
  ASSERT_NE(chip, nullptr);
  chip->load_contents(pattern(ps.device_size, 4));
  // Keys pressed while the chip erases are read and dropped; Esc gives up.
  for (int i = 0; i < 20; ++i) rig.vp.push_key(keys::of_char('a'));
  rig.vp.push_key(keys::Esc);
  flash29_erase();
  ASSERT_EQ(rig.screens.size(), 1u);
  EXPECT_NE(rig.screens[0].find("            erase interrupted!"), std::string::npos);
  EXPECT_NE(chip->contents(), std::vector<uint8_t>(ps.device_size, 0xFF));
  // Giving up leaves the chip mid-erase with its supply removed, as the user chose.
  EXPECT_TRUE(rig.socket_unpowered());
  chip->clear_findings();

  flash29_erase();
  ASSERT_EQ(rig.screens.size(), 2u);
  EXPECT_NE(rig.screens[1].find("     erase completed"), std::string::npos);
  EXPECT_EQ(chip->contents(), std::vector<uint8_t>(ps.device_size, 0xFF));
  EXPECT_EQ(rig.vp.beeps, 0);
  rig.expect_clean_end();
}

TEST(ParallelErase, At29EraseBlanksTheChipAndSaysSo) {
  RoutineRig rig;
  sim::Chip* chip = rig.select("AT29C010A (128)");
  ASSERT_NE(chip, nullptr);
  chip->load_contents(pattern(ps.device_size, 6));
  at29_erase();
  ASSERT_EQ(rig.screens.size(), 1u);
  EXPECT_NE(rig.screens[0].find("-----erase completed-----"), std::string::npos);
  EXPECT_EQ(chip->contents(), std::vector<uint8_t>(ps.device_size, 0xFF));
  EXPECT_EQ(rig.vp.beeps, 0);
  rig.expect_clean_end();
}

}  // namespace
