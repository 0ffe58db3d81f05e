// AT29C sector loads that the system cuts short: the simulated board's clock jumps
// just before one byte's strobe, as a preemption of the program would make it, and
// the chip (written from the datasheet) starts its write cycle with the bytes it has.
// The routine must find the gap, wait the write cycle and load the sector again, and
// give up with the sector and the gaps when every load is cut.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chips/parallel/load_window.h"
#include "chips/parallel/parallel.h"
#include "core/state.h"
#include "hw/port.h"
#include "parallel_support.h"
#include "sim/board.h"
#include "sim/time.h"

namespace {

using parallel_test::pattern;
using sim::kMs;
using sim::kUs;

constexpr uint16_t kControl = 0x37A;

// Strobes of the data loads (the board drives the bus) at each load, split where the
// port was quiet for a write cycle's wait.
std::vector<int> strobes_per_load(const std::vector<sim::PortWrite>& writes) {
  std::vector<int> loads;
  int strobes = 0;
  sim::Time last = 0;
  for (const sim::PortWrite& w : writes) {
    if (strobes > 0 && w.at - last >= 30 * kMs) {
      loads.push_back(strobes);
      strobes = 0;
    }
    last = w.at;
    if (w.address == kControl && (w.value & chip_strobe) && (w.value & data_drive)) ++strobes;
  }
  if (strobes > 0) loads.push_back(strobes);
  return loads;
}

struct CutCase {
  const char* device;
  uint32_t sector;
  uint32_t cut_at;     // device address of the byte whose strobe comes late
  sim::Time jump;      // how late
};

// A load cut once is found and loaded again: the whole file is in the chip.
TEST(ParallelReload, ACutLoadIsLoadedAgainAfterTheWriteCycle) {
  const CutCase cases[] = {
      {"AT29C256  (64)", 64, 0x0045, 2 * kMs},
      {"AT29C010A (128)", 128, 0x0101, 500 * kUs},
      {"AT29C040A (256)", 256, 0x01FF, 20 * kMs},  // the last byte of a sector
      {"AT29C256  (64)", 64, 0x0080, 2 * kMs},     // the first byte: the prefix's gap
      // A byte takes some 63 us: late by 80 us, it comes within the chip's window but
      // beyond the margin below it. The chip took it; the routine cannot tell and
      // loads the sector again.
      {"AT29C256  (64)", 64, 0x0050, 80 * kUs},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " cut at " + std::to_string(c.cut_at));
    RoutineRig rig;
    sim::Chip* chip = rig.select(c.device);
    ASSERT_EQ(ps.sector_size, c.sector);
    const std::vector<uint8_t> data = pattern(4 * c.sector + 9, c.cut_at);
    rig.load(data);
    reset_cut_loads();
    rig.board.preempt_at(c.cut_at, c.jump);
    at29_program();
    EXPECT_EQ(rig.board.preempts_left(), 0);
    EXPECT_TRUE(rig.screens.empty()) << rig.screens.front();
    EXPECT_EQ(cut_loads_reloaded(), 1u);
    const std::vector<uint8_t> held = chip->contents();
    EXPECT_TRUE(std::equal(data.begin(), data.end(), held.begin()));
    rig.expect_clean_end();
  }
}

// The record of a cut load: the prefix and the whole sector once more, after a wait.
TEST(ParallelReload, TheCutSectorIsSentWholeOnceMore) {
  RoutineRig rig(true);
  rig.select("AT29C256  (64)");
  rig.load(pattern(3 * 64));
  rig.board.preempt_at(0x0070, 1 * kMs);
  at29_program();
  EXPECT_TRUE(rig.screens.empty());
  EXPECT_EQ(strobes_per_load(rig.writes()), (std::vector<int>{3 + 64, 3 + 64, 3 + 64, 3 + 64}));
  rig.expect_clean_end();
}

// Every load of a sector cut: the routine stops after the last reload and names the
// sector and each load's gap.
TEST(ParallelReload, ASectorCutEveryTimeFailsWithItsAddressAndTheGaps) {
  const CutCase cases[] = {
      {"AT29C256  (64)", 64, 0x0045, 2 * kMs},
      {"AT29C040A (256)", 256, 0x0310, 1 * kMs},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.device);
    RoutineRig rig;
    rig.select(c.device);
    rig.load(pattern(4 * c.sector));
    reset_cut_loads();
    constexpr int kMany = 100;
    rig.board.preempt_at(c.cut_at, c.jump, kMany);
    at29_program();
    EXPECT_EQ(kMany - rig.board.preempts_left(), kLoadReloadLimit + 1);
    EXPECT_EQ(cut_loads_reloaded(), static_cast<uint32_t>(kLoadReloadLimit));
    const uint32_t sector_at = c.cut_at / c.sector * c.sector;
    char head[64];
    std::snprintf(head, sizeof head, "Sector 0x%X cut %d times, gaps ", sector_at, kLoadReloadLimit + 1);
    rig.expect_one_error("programming chip", head);
    // Each gap is the jump and the byte's own time, below the limit.
    const std::string& screen = rig.screens[0];
    unsigned narrowest = 0, widest = 0;
    const size_t at = screen.find(head);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(screen.c_str() + at + std::strlen(head), "%u-%u us", &narrowest, &widest), 2) << screen;
    EXPECT_GE(narrowest, c.jump / kUs);
    EXPECT_LE(narrowest, widest);
    EXPECT_LT(widest, (c.jump + kLoadGapLimitNs) / kUs);
    rig.expect_clean_end();
  }
}

// Without a fault no load is timed as cut: not the slowest one either (19 address
// bits), so the sequence stays that of a single pass.
TEST(ParallelReload, UncutLoadsAreNotSentAgain) {
  for (const char* device : {"AT29C256  (64)", "AT29C040  (512)"}) {
    SCOPED_TRACE(device);
    RoutineRig rig;
    rig.select(device);
    rig.load(pattern(3 * ps.sector_size + 1));
    reset_cut_loads();
    at29_program();
    EXPECT_TRUE(rig.screens.empty());
    EXPECT_EQ(cut_loads_reloaded(), 0u);
    rig.expect_clean_end();
  }
}

// The strobe times of one load: the widest gap between strobes as the clock gave them.
TEST(ParallelReload, StrobeTimesKeepTheWidestGap) {
  RoutineRig rig;
  StrobeTimes times;
  const sim::Time gaps[] = {3 * kUs, 90 * kUs, 7 * kUs, 131 * kUs, 0};
  for (const sim::Time g : gaps) {
    times.strobe();
    rig.board.advance(g);
  }
  EXPECT_EQ(times.strobes(), 5u);
  EXPECT_EQ(times.widest_gap_ns(), 131 * kUs);
}

}  // namespace
