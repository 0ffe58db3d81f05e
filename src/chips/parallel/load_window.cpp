#include "chips/parallel/load_window.h"

#include <algorithm>
#include <span>

#include "platform/pit.h"

StrobeTimes* g_strobe_times = nullptr;

namespace {
uint32_t g_reloads = 0;
uint32_t g_sequences = 0;  // of g_reloads

std::string counted(uint32_t n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}
}  // namespace

void StrobeTimes::strobe() {
  const uint64_t now = platform::now_ns();
  if (count_++ != 0 && now - last_ > widest_) widest_ = now - last_;
  last_ = now;
}

uint32_t cut_loads_reloaded() { return g_reloads; }
uint32_t cut_sequences_resent() { return g_sequences; }
void reset_cut_loads() { g_reloads = g_sequences = 0; }

std::string cut_loads_note() {
  const uint32_t sectors = g_reloads - g_sequences;
  std::string note;
  if (sectors != 0) note = counted(sectors, " sector load", " sector loads") + " cut by the system and loaded again";
  if (g_sequences != 0)
    note += (note.empty() ? "" : "; ") + counted(g_sequences, " protection sequence", " protection sequences") +
            " cut by the system and sent again";
  return note;
}

std::string cut_load_text(const LoadOutcome& outcome) {
  const size_t kept = std::min(static_cast<size_t>(std::max(outcome.loads, 0)), outcome.widest_us.size());
  if (kept == 0) return "not sent";
  const auto gaps = std::span(outcome.widest_us).first(kept);
  const auto [narrowest, widest] = std::minmax_element(gaps.begin(), gaps.end());
  return "cut " + std::to_string(outcome.loads) + " times, gaps " + std::to_string(*narrowest) + "-" +
         std::to_string(*widest) + " us";
}

namespace load_window_detail {

bool load_held(const StrobeTimes& times, LoadOutcome& outcome) {
  const uint64_t widest = times.widest_gap_ns();
  if (outcome.loads < static_cast<int>(outcome.widest_us.size()))
    outcome.widest_us[static_cast<size_t>(outcome.loads)] = static_cast<uint32_t>((widest + 999) / 1000);
  ++outcome.loads;
  return widest <= kLoadGapLimitNs;
}

void count_reload() { ++g_reloads; }
void count_sequence() { ++g_sequences; }

}  // namespace load_window_detail
