// pit_delay on the real clock: how far past the requested time each wait ends.
// Counters: median and worst overshoot in ns, and the number of waits that ended
// short (must be 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "platform/pit.h"

namespace {

void BM_PitDelay(benchmark::State& state) {
  const auto ticks = static_cast<uint16_t>(state.range(0));
  platform::set_clock(nullptr);
  platform::Clock& clock = platform::clock();
  const int64_t wanted = static_cast<int64_t>(platform::ticks_to_ns(ticks));
  std::vector<int64_t> over;
  over.reserve(1 << 16);
  for (auto _ : state) {
    const uint64_t t0 = clock.now_ns();
    pit_delay(ticks);
    const uint64_t t1 = clock.now_ns();
    over.push_back(static_cast<int64_t>(t1 - t0) - wanted);
  }
  std::sort(over.begin(), over.end());
  state.counters["median_over_ns"] = static_cast<double>(over[over.size() / 2]);
  state.counters["worst_over_ns"] = static_cast<double>(over.back());
  state.counters["short_waits"] = static_cast<double>(std::count_if(over.begin(), over.end(), [](int64_t o) { return o < 0; }));
}

BENCHMARK(BM_PitDelay)->Arg(1)->Arg(2)->Arg(5)->Arg(100)->Arg(1000)->Arg(12000)->Unit(benchmark::kMicrosecond);

}  // namespace
