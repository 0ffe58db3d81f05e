// The parallel routines' own timing, read from the recorded register writes: the
// widening EPROM pulse, the AT29C sector loads and their write waits, the 28F erase
// pulses. An empty socket (or a chip that cannot be changed) keeps every byte
// failing, so that each routine runs its longest path.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chips/parallel/parallel.h"
#include "hw/port.h"
#include "parallel_support.h"
#include "platform/keys.h"
#include "platform/pit.h"
#include "platform/virtual_presenter.h"
#include "support/front_log.h"

namespace {

constexpr uint16_t kControl = 0x37A;
constexpr uint64_t kAccessNs = 1000;

uint64_t ns(uint32_t ticks) { return platform::ticks_to_ns(ticks); }

// Durations of the strobe pulses given while the board drove the bus (program and
// write pulses, not the read-back enables), from assertion to release.
std::vector<uint64_t> bus_strobes(const std::vector<sim::PortWrite>& writes) {
  std::vector<uint64_t> widths;
  bool on = false;
  sim::Time since = 0;
  for (const sim::PortWrite& w : writes) {
    if (w.address != kControl) continue;
    const bool strobe = w.value & chip_strobe;
    if (strobe && !on && (w.value & data_drive)) {
      on = true;
      since = w.at;
    } else if (!strobe && on) {
      on = false;
      widths.push_back(w.at - since);
    }
  }
  return widths;
}

void empty_socket(RoutineRig& rig, const char* device) {
  rig.select(device);
  rig.insert(std::unique_ptr<sim::Chip>(), device);
  rig.board.set_recording(true);
  rig.clear_writes();
}

struct PulseCase {
  uint16_t cmos;
  const char* device;
  uint32_t first, step;  // ticks
  const char* last_shown;
};

TEST(ParallelTiming, EpromPulsesWidenUpTo25AndThenTheByteFails) {
  const PulseCase cases[] = {
      {1, "27C64", 150, 100, "Twc = 25 uS"},
      {1, "27C256", 150, 100, "Twc = 25 uS"},
      {0, "2764", 1000, 1000, "Twc = 25 mS"},
  };
  for (const PulseCase& c : cases) {
    SCOPED_TRACE(c.device);
    RoutineRig rig;
    empty_socket(rig, c.device);
    rig.load({0xFF, 0xFF, 0x3C});
    eprom_program(c.cmos);
    std::vector<uint64_t> expected;
    for (uint32_t k = 0; k < 25; ++k) expected.push_back(ns(c.first + k * c.step) + kAccessNs);
    EXPECT_EQ(bus_strobes(rig.writes()), expected);
    ASSERT_EQ(rig.screens.size(), 1u);
    EXPECT_NE(rig.screens[0].find("Error at 0x2"), std::string::npos);
    EXPECT_NE(rig.screens[0].find(c.last_shown), std::string::npos);
    EXPECT_EQ(rig.vp.beeps, 1);
    rig.expect_clean_end();
  }
}

TEST(ParallelTiming, At29SectorsAreLoadedWholeAndEachIsLeftToWrite) {
  RoutineRig rig;
  empty_socket(rig, "AT29C256  (64)");
  ASSERT_EQ(ps.sector_size, 64);
  rig.load(std::vector<uint8_t>(199, 0xFF));  // an empty socket verifies 0xFF
  at29_program();
  // Strobes between the long pauses: the three-cycle prefix and the sector's bytes.
  std::vector<int> loads;
  int strobes = 0;
  sim::Time last = 0;
  bool counting = false;
  for (const sim::PortWrite& w : rig.writes()) {
    if (counting && w.at - last >= ns(40000)) {
      loads.push_back(strobes);
      strobes = 0;
    }
    last = w.at;
    if (w.address == kControl && (w.value & chip_strobe) && (w.value & data_drive)) {
      ++strobes;
      counting = true;
    }
  }
  EXPECT_EQ(loads, (std::vector<int>{3 + 64, 3 + 64, 3 + 64, 3 + 7}));
  EXPECT_TRUE(rig.screens.empty());
  EXPECT_EQ(rig.vp.beeps, 0);
  EXPECT_EQ(ps.work_addr, 199u);
  rig.expect_clean_end();
}

TEST(ParallelTiming, At29BytesOfOneSectorFollowEachOtherWithinTheLoadWindow) {
  RoutineRig rig;
  empty_socket(rig, "AT29C040  (512)");
  rig.load(std::vector<uint8_t>(512, 0xFF));
  at29_program();
  sim::Time previous = 0;
  uint64_t widest = 0;
  int strobes = 0;
  for (const sim::PortWrite& w : rig.writes()) {
    if (w.address != kControl || !(w.value & chip_strobe) || !(w.value & data_drive)) continue;
    if (strobes++ > 0) widest = std::max<uint64_t>(widest, w.at - previous);
    previous = w.at;
    if (strobes == 3 + 512) break;
  }
  EXPECT_EQ(strobes, 3 + 512);
  EXPECT_LT(widest, 150000u);  // ns: the chip's byte-load window
}

// Nothing reaches the front (screen, key check) between the bytes of a sector load,
// even when each call takes a real terminal's time (2 ms here, far beyond the chip's
// 150 us load window); and a queued Esc, with read_break on, neither ends the routine
// nor is taken: the AT29C routines cannot be interrupted from the keyboard.
TEST(ParallelTiming, At29SectorLoadsNeverReachTheFrontAndEscDoesNotEndThem) {
  RoutineRig rig;
  sim::Chip* chip = rig.select("AT29C256  (64)");
  ASSERT_NE(chip, nullptr);
  const std::vector<uint8_t> data = parallel_test::pattern(199, 25);
  rig.load(data);
  ps.read_break = 1;
  rig.vp.push_key(platform::keys::Esc);
  rig.board.set_recording(true);
  FrontLog log(rig.board, 2 * sim::kMs);
  at29_program();
  // The loads: runs of write strobes with less than the sector write wait between.
  std::vector<std::pair<sim::Time, sim::Time>> loads;
  for (const sim::PortWrite& w : rig.writes()) {
    if (w.address != kControl || !(w.value & chip_strobe) || !(w.value & data_drive)) continue;
    if (loads.empty() || w.at - loads.back().second >= ns(30000)) loads.push_back({w.at, w.at});
    loads.back().second = w.at;
  }
  ASSERT_EQ(loads.size(), 4u);
  for (const FrontLog::Call& c : log.calls)
    for (auto [first, last] : loads) EXPECT_FALSE(c.at > first && c.at < last) << "call " << int(c.kind) << " at " << c.at;
  const std::vector<uint8_t> programmed = chip->contents();
  EXPECT_EQ(std::vector<uint8_t>(programmed.begin(), programmed.begin() + 199), data);
  EXPECT_TRUE(rig.screens.empty());
  EXPECT_EQ(rig.vp.pending(), 1u);
  rig.expect_clean_end();
}

// Gaps in a recorded run: from each write that `from` accepts to the next that `to`
// accepts. Each predicate sees the write, the control register before it and the last
// byte written to the data register.
using Event = std::function<bool(const sim::PortWrite&, uint8_t control, uint8_t data)>;
std::vector<uint64_t> gaps(const std::vector<sim::PortWrite>& writes, const Event& from, const Event& to) {
  std::vector<uint64_t> out;
  uint8_t control = 0x09, data = 0x04;
  bool open = false;
  sim::Time since = 0;
  for (const sim::PortWrite& w : writes) {
    if (open && to(w, control, data)) {
      out.push_back(w.at - since);
      open = false;
    } else if (!open && from(w, control, data)) {
      open = true;
      since = w.at;
    }
    if (w.address == kControl) control = w.value;
    else data = w.value;
  }
  return out;
}

bool sets(const sim::PortWrite& w, uint8_t control, uint8_t bit) {
  return w.address == kControl && !(control & bit) && (w.value & bit);
}
bool clears(const sim::PortWrite& w, uint8_t control, uint8_t bit) {
  return w.address == kControl && (control & bit) && !(w.value & bit);
}

struct GapCase {
  const char* what;
  const char* device;
  std::function<void()> routine;
  Event from, to;
  uint64_t at_least;  // ns: the routine's pauses and the port accesses between
};

// The waits the routines give where the chips would only warn: each measured gap is at
// least what the routine's description gives, so a shortened or dropped one shows.
TEST(ParallelTiming, SetupStrobeAndSettleTimesAreAtLeastTheRoutinesOwn) {
  const GapCase cases[] = {
      {"EPROM data setup: bus driven to the pulse", "27C256", [] { eprom_program(1); },
       [](const sim::PortWrite& w, uint8_t c, uint8_t) { return sets(w, c, data_drive); },
       [](const sim::PortWrite& w, uint8_t c, uint8_t) { return sets(w, c, chip_strobe); },
       ns(2) + 2 * kAccessNs},
      {"28C write strobe", "28C65", eeprom28_program,
       [](const sim::PortWrite& w, uint8_t c, uint8_t) { return sets(w, c, chip_strobe) && (w.value & data_drive); },
       [](const sim::PortWrite& w, uint8_t c, uint8_t) { return clears(w, c, chip_strobe); },
       ns(2) + kAccessNs},
      {"28F program pulse: data strobe to the verify command's", "28F256", flash28_program,
       [](const sim::PortWrite& w, uint8_t c, uint8_t d) {
         return clears(w, c, chip_strobe) && d != 0x40 && d != 0xC0;
       },
       [](const sim::PortWrite& w, uint8_t c, uint8_t) { return sets(w, c, chip_strobe); },
       ns(10 + 5) + 2 * kAccessNs},
      {"28F verify settle: verify command to the read", "28F256", flash28_program,
       [](const sim::PortWrite& w, uint8_t c, uint8_t d) { return clears(w, c, chip_strobe) && d == 0xC0; },
       [](const sim::PortWrite& w, uint8_t c, uint8_t) { return clears(w, c, data_drive); },
       ns(8 + 5) + 2 * kAccessNs},
      {"28F setup strobe: 0x40 strobed its full width", "28F256", flash28_program,
       [](const sim::PortWrite& w, uint8_t c, uint8_t d) { return sets(w, c, chip_strobe) && d == 0x40; },
       [](const sim::PortWrite& w, uint8_t c, uint8_t) { return clears(w, c, chip_strobe); },
       ns(8) + kAccessNs},
      {"AT29C chip erase: the last cycle to the next command's power-up", "AT29C256  (64)", at29_erase,
       [](const sim::PortWrite& w, uint8_t c, uint8_t d) { return clears(w, c, chip_strobe) && d == 0x10; },
       [](const sim::PortWrite& w, uint8_t c, uint8_t) { return sets(w, c, chip_strobe); },
       ns(6 * 30000)},
  };
  for (const GapCase& c : cases) {
    SCOPED_TRACE(c.what);
    RoutineRig rig;
    ASSERT_NE(rig.select(c.device), nullptr);
    rig.load({0x5A, 0x3C, 0x00});
    rig.board.set_recording(true);
    c.routine();
    const std::vector<uint64_t> measured = gaps(rig.writes(), c.from, c.to);
    ASSERT_FALSE(measured.empty());
    for (uint64_t g : measured) EXPECT_GE(g, c.at_least);
    rig.expect_clean_end();
  }
}

}  // namespace
