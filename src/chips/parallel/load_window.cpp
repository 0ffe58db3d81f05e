#include "chips/parallel/load_window.h"

#include "platform/pit.h"

StrobeTimes* g_strobe_times = nullptr;

namespace {
uint32_t g_reloads = 0;
}  // namespace

void StrobeTimes::strobe() {
  const uint64_t now = platform::now_ns();
  if (count_++ != 0 && now - last_ > widest_) widest_ = now - last_;
  last_ = now;
}

uint32_t cut_loads_reloaded() { return g_reloads; }
void reset_cut_loads() { g_reloads = 0; }

std::string cut_loads_note(uint32_t reloads) {
  return std::to_string(reloads) + (reloads == 1 ? " sector load" : " sector loads") +
         " cut by the system and loaded again";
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

}  // namespace load_window_detail
