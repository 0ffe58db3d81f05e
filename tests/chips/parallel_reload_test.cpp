// AT29C sector loads that the system cuts short: the simulated board's clock jumps
// just before one byte's strobe, as a preemption of the program would make it, and
// the chip (written from the datasheet) starts its write cycle with the bytes it has.
// The routine must find the gap, wait the write cycle and load the sector again, and
// give up with the sector and the gaps when every load is cut. The same for the 28C's
// protection sequences, six or three command bytes within one load window.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chips/parallel/load_window.h"
#include "chips/parallel/parallel.h"
#include "chips/parallel/protection.h"
#include "core/state.h"
#include "hw/port.h"
#include "parallel_support.h"
#include "sim/board.h"
#include "sim/eeprom28.h"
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

// ---- 28C protection sequences ---------------------------------------------------------

// A 28C with its protection on or off and a pattern in it.
sim::Eeprom28* eeprom28(RoutineRig& rig, const char* device, bool protection) {
  auto* chip = dynamic_cast<sim::Eeprom28*>(rig.select(device));
  if (chip == nullptr) return nullptr;
  chip->protection = protection;
  chip->load_contents(pattern(chip->size(), 7));
  return chip;
}

// The socket off and no finding but the one a cut sequence leaves with the chip: its
// command bytes, taken as data, lie in two pages.
void expect_end_after_a_cut(const RoutineRig& rig) {
  EXPECT_TRUE(rig.socket_unpowered());
  EXPECT_EQ(rig.board.violations(), 0);
  for (const sim::Finding& f : rig.chip()->findings())
    if (f.violation && f.text != "byte for another page during a page load")
      ADD_FAILURE() << "violation: " << f.text;
}

struct SequenceCut {
  const char* device;
  bool enable;         // the enable sequence (tarn protect), else the disable sequence
  uint32_t cut_at;     // the command address whose strobes come late
  int strobes;         // how many of its strobes, from the first
  sim::Time jump;
};

// A sequence cut once is sent again after the write cycle: the chip ends as the
// command asks, and the reload counts as a sequence.
TEST(ParallelReload, ACutProtectionSequenceIsSentAgain) {
  const SequenceCut cases[] = {
      {"28C256", false, 0x2AAA, 1, 200 * kUs},   // after the first command byte
      // The first strobe at 5555 opens the sequence: late, it cuts nothing; the
      // second one (the third byte) comes too late.
      {"28C256", false, 0x5555, 2, 200 * kUs},
      {"28C040", false, 0x5555, 4, 1 * kMs},     // bytes 3, 4 and 6 late, 19 address bits
      {"28C65", false, 0x0AAA, 2, 300 * kUs},    // the 8 KB part's addresses, bytes 2 and 5
      {"28C010", false, 0x2AAA, 1, 20 * kMs},    // the chip's write cycle over before byte 2
      // Late by 60 us a byte comes within the chip's window but beyond the margin: the
      // chip took the sequence, the routine cannot tell and sends it again.
      {"28C256", false, 0x2AAA, 1, 60 * kUs},
      {"28C256", true, 0x5555, 2, 60 * kUs},
  };
  for (const SequenceCut& c : cases) {
    SCOPED_TRACE(std::string(c.device) + (c.enable ? " enable" : " disable") + " late at " +
                 std::to_string(c.cut_at) + " by " + std::to_string(c.jump / kUs) + " us");
    RoutineRig rig;
    sim::Eeprom28* chip = eeprom28(rig, c.device, !c.enable);
    ASSERT_NE(chip, nullptr);
    const std::vector<uint8_t> before = chip->contents();
    reset_cut_loads();
    rig.board.preempt_at(c.cut_at, c.jump, c.strobes);
    if (c.enable) {
      EXPECT_EQ(eeprom28_protect(), "");
      EXPECT_TRUE(chip->protection);
    } else {
      const UnprotectResult r = eeprom28_unprotect();
      EXPECT_EQ(r.cut, "");
      EXPECT_FALSE(chip->protection);
      EXPECT_TRUE(r.check.took());
      EXPECT_TRUE(r.restored);
    }
    EXPECT_EQ(rig.board.preempts_left(), 0);
    EXPECT_EQ(chip->contents(), before);
    EXPECT_EQ(cut_loads_reloaded(), 1u);
    EXPECT_EQ(cut_sequences_resent(), 1u);
    expect_end_after_a_cut(rig);
  }
}

// Cut at every load: the routine gives up after the last reload, with the chip as the
// cut loads left it, and says what it sent and the gaps it measured.
TEST(ParallelReload, AProtectionSequenceCutEveryTimeFailsWithWhatWasSentAndTheGaps) {
  struct Case {
    const char* device;
    bool enable;
    uint32_t cut_at;
    int late_per_load;  // strobes at cut_at in one load
    const char* head;
  };
  const Case cases[] = {
      {"28C256", false, 0x2AAA, 2,
       "the disable sequence AA>5555 55>2AAA 80>5555 AA>5555 55>2AAA 20>5555 cut 11 times, gaps "},
      {"28C65", true, 0x0AAA, 1, "the enable sequence AA>1555 55>0AAA A0>1555 cut 11 times, gaps "},
  };
  constexpr sim::Time kJump = 200 * kUs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    RoutineRig rig;
    sim::Eeprom28* chip = eeprom28(rig, c.device, !c.enable);
    ASSERT_NE(chip, nullptr);
    const std::vector<uint8_t> before = chip->contents();
    reset_cut_loads();
    constexpr int kMany = 100;
    rig.board.preempt_at(c.cut_at, kJump, kMany);
    std::string cut;
    if (c.enable) {
      cut = eeprom28_protect();
      EXPECT_FALSE(chip->protection);
    } else {
      const UnprotectResult r = eeprom28_unprotect();
      cut = r.cut;
      EXPECT_TRUE(chip->protection);
      EXPECT_EQ(chip->contents(), before) << "a protected chip refuses the cut loads' bytes";
      EXPECT_FALSE(r.check.write_cycle) << "no plain write after a sequence that never held";
    }
    EXPECT_EQ(kMany - rig.board.preempts_left(), c.late_per_load * (kLoadReloadLimit + 1));
    EXPECT_EQ(cut_loads_reloaded(), static_cast<uint32_t>(kLoadReloadLimit));
    EXPECT_EQ(cut_sequences_resent(), static_cast<uint32_t>(kLoadReloadLimit));
    ASSERT_EQ(cut.rfind(c.head, 0), 0u) << cut;
    unsigned narrowest = 0, widest = 0;
    ASSERT_EQ(std::sscanf(cut.c_str() + std::strlen(c.head), "%u-%u us", &narrowest, &widest), 2) << cut;
    EXPECT_GE(narrowest, kJump / kUs);
    EXPECT_LE(narrowest, widest);
    EXPECT_LT(widest, (kJump + kLoadGapLimitNs) / kUs);
    // The chip's write cycle for the last load ran out before the socket went off.
    rig.expect_clean_end();
  }
}

// The note after the run tells the sector loads from the sequences.
TEST(ParallelReload, TheNoteCountsSectorLoadsAndSequencesApart) {
  RoutineRig rig;
  reset_cut_loads();
  eeprom28(rig, "28C256", true);
  rig.board.preempt_at(0x2AAA, 200 * kUs);
  EXPECT_EQ(eeprom28_unprotect().cut, "");
  EXPECT_EQ(cut_loads_note(), "1 protection sequence cut by the system and sent again");
  rig.board.preempt_at(0x2AAA, 200 * kUs);
  eeprom28_protect();
  EXPECT_EQ(cut_loads_note(), "2 protection sequences cut by the system and sent again");

  rig.select("AT29C256  (64)");
  rig.load(pattern(64));
  rig.board.preempt_at(0x0020, 1 * kMs);
  at29_program();
  EXPECT_EQ(cut_loads_reloaded(), 3u);
  EXPECT_EQ(cut_loads_note(),
            "1 sector load cut by the system and loaded again; "
            "2 protection sequences cut by the system and sent again");
}

}  // namespace
