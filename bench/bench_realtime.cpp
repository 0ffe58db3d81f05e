// --realtime as the user meets it: the program sits at the menu for 3 s, then reads a
// 27C64. The read should take its board time in real time (wall / board near 1), not
// be shortened by the idle time nor stretched by board time run ahead.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "chips/parallel/parallel.h"
#include "support/sim_rig.h"

namespace {

void BM_RealtimeRead27C64AfterIdle(benchmark::State& state) {
  bench::SimRig rig(true);
  if (!rig.select("27C64")) {
    state.SkipWithError("no 27C64 in the catalogue or no model of it");
    return;
  }
  double wall = 0, board = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    state.ResumeTiming();
    const sim::Time board_start = rig.board.now();
    const auto start = std::chrono::steady_clock::now();
    chip_read();
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    board = (rig.board.now() - board_start) / 1e9;
  }
  state.counters["wall_s"] = wall;
  state.counters["board_s"] = board;
  state.counters["wall_per_board"] = wall / board;
}

BENCHMARK(BM_RealtimeRead27C64AfterIdle)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
