// How soon Esc ends a 27C040 read that runs through the terminal presenter on a
// pseudo-terminal: the key is typed some way into the read, and the time from the
// key to the routine's return is taken, the median of several runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "chips/parallel/parallel.h"
#include "support/sim_rig.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_EscDuringRead27C040(benchmark::State& state) {
  bench::SimRig rig;
  if (!rig.select("27C040")) {
    state.SkipWithError("no 27C040 in the catalogue or no model of it");
    return;
  }
  const std::vector<uint8_t> image = bench::SimRig::pattern(512 * 1024);
  std::vector<double> latencies;
  double board_left = 0;  // share of the read not done when it stopped (last run)
  for (auto _ : state) {
    for (int run = 0; run < 5; ++run) {
      rig.fresh_chip("27C040", image);
      bench::PtyTerminal pty;
      const std::string error = pty.start();
      if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
      }
      std::atomic<int64_t> typed_at{0};
      std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        typed_at = Clock::now().time_since_epoch().count();
        pty.type("\x1b");
      });
      const sim::Time board_start = rig.board.now();
      chip_read();
      const int64_t returned = Clock::now().time_since_epoch().count();
      user.join();
      pty.stop();
      latencies.push_back(std::chrono::duration<double>(Clock::duration(returned - typed_at)).count());
      board_left = 1.0 - (rig.board.now() - board_start) / 62.5e9;
    }
  }
  rig.headless();
  std::sort(latencies.begin(), latencies.end());
  state.counters["esc_to_stop_ms"] = 1000 * latencies[latencies.size() / 2];
  state.counters["esc_to_stop_max_ms"] = 1000 * latencies.back();
  state.counters["read_left_pct"] = 100 * board_left;
  if (board_left <= 0) state.SkipWithError("the read ran to its end: Esc was not seen");
}

BENCHMARK(BM_EscDuringRead27C040)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
