// Loads that a chip takes in only while their bytes follow each other closely: an
// AT29C sector (each byte's write strobe within 150 us of the one before, else the
// chip starts its write cycle with what it has) and the command sequences of the
// EEPROMs' software data protection. The program runs on a general-purpose system
// that may stop it for milliseconds at any moment, so each such load is timed: the
// clock is read while each write strobe is asserted, and a load with a gap between two
// strobes wider than kLoadGapLimitNs was cut. A cut load is sent again whole, after
// the write cycle the chip started with its part, up to kLoadReloadLimit times.
//
// Use (the load is sent through write_cycle(), whose strobes are timed):
//
//   const LoadOutcome o = load_until_held([&] { send the prefix and the bytes; },
//                                         [] { wait the chip's write cycle; });
//   wait the write cycle as after every load (the chip writes what it took of the
//   last load either way);
//   if (!o.held) report cut_load_text(o) for the load's address.
//
// A protection sequence passes LoadKind::Sequence, so that the note after the run
// tells sequences sent again from sector loads.
//
// When no load is cut nothing but the clock reads is added: the lines, their order
// and the board's time stay those of the load as sent.
#pragma once
#include <array>
#include <cstdint>
#include <string>

// The chip's load window (tBLC) and the margin kept below it. A gap is measured from
// the clock read inside one strobe to the read inside the next, so it is never
// smaller than the true time from the end of one strobe to the start of the next
// (it is larger by the strobe's release write and part of the next strobe's write):
// the margin need only cover the clock. 10 us covers a clock read wrong by a granule
// at either end (a coarse clock source ticks in about 1 us) many times over, and keeps
// the limit far enough from the normal time of one byte (62 port accesses, some
// 60-80 us through ppdev) that a port of up to 2.2 us an access does not have every
// load sent twice for nothing; tarn check --timing tells when a port is slower.
inline constexpr uint64_t kLoadWindowNs = 150'000;
inline constexpr uint64_t kLoadMarginNs = 10'000;
inline constexpr uint64_t kLoadGapLimitNs = kLoadWindowNs - kLoadMarginNs;
// Loads sent again for one cut load before the routine gives up (11 loads in all).
inline constexpr int kLoadReloadLimit = 10;

// The strobes of the load being sent: write_cycle() calls strobe() while the strobe
// is asserted.
class StrobeTimes {
 public:
  void strobe();
  uint64_t widest_gap_ns() const { return widest_; }
  uint32_t strobes() const { return count_; }

 private:
  uint64_t last_ = 0;
  uint64_t widest_ = 0;
  uint32_t count_ = 0;
};
// The load being timed now, or nullptr.
extern StrobeTimes* g_strobe_times;

enum class LoadKind : uint8_t { Sector, Sequence };

struct LoadOutcome {
  bool held = true;  // the last load sent held
  int loads = 0;     // loads sent (1 when the first held)
  // The widest gap of each load sent, in microseconds (rounded up).
  std::array<uint32_t, kLoadReloadLimit + 1> widest_us{};
};

// Sends a load by load(); while it was cut, waits by write_wait() and sends it again,
// up to kLoadReloadLimit times. Each load sent again counts in cut_loads_reloaded().
template <typename Load, typename Wait>
LoadOutcome load_until_held(Load&& load, Wait&& write_wait, LoadKind kind = LoadKind::Sector);

// "cut 11 times, gaps 2063-2071 us": the loads sent and the narrowest and widest of
// their gaps, for the report of a load that never held.
std::string cut_load_text(const LoadOutcome& outcome);

// Loads sent again since the count was last reset (for the user, after the run): all
// of them, and the protection sequences among them.
uint32_t cut_loads_reloaded();
uint32_t cut_sequences_resent();
void reset_cut_loads();
// "3 sector loads cut by the system and loaded again", "1 protection sequence cut by
// the system and sent again" (both, when both were), for stderr after the run; the
// counts since the last reset.
std::string cut_loads_note();

// ---- implementation ------------------------------------------------------------------

namespace load_window_detail {
// The widest gap of one load as the outcome keeps it; true when the load held.
bool load_held(const StrobeTimes& times, LoadOutcome& outcome);
void count_reload();
void count_sequence();
// Times the strobes of write_cycle() while it lives.
struct Timing {
  StrobeTimes times;
  StrobeTimes* outer;
  Timing() : outer(g_strobe_times) { g_strobe_times = &times; }
  ~Timing() { g_strobe_times = outer; }
  Timing(const Timing&) = delete;
  Timing& operator=(const Timing&) = delete;
};
}  // namespace load_window_detail

template <typename Load, typename Wait>
LoadOutcome load_until_held(Load&& load, Wait&& write_wait, LoadKind kind) {
  LoadOutcome outcome;
  for (;;) {
    bool held;
    {
      load_window_detail::Timing timing;
      load();
      held = load_window_detail::load_held(timing.times, outcome);
    }
    if (held) return outcome;
    if (outcome.loads > kLoadReloadLimit) {
      outcome.held = false;
      return outcome;
    }
    write_wait();
    load_window_detail::count_reload();
    if (kind == LoadKind::Sequence) load_window_detail::count_sequence();
  }
}
