// The routines as the user runs them: through the terminal presenter (ncurses, on a
// pseudo-terminal of 80 x 25, from the routine's start to its end) beside the same
// routine headless (virtual presenter). Each runs several times, alternately; the
// report gives the median wall time of each and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "buffer/buffer.h"
#include "chips/parallel/parallel.h"
#include "core/state.h"
#include "support/sim_rig.h"

namespace {


double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double seconds(const std::function<void()>& routine) {
  const auto start = std::chrono::steady_clock::now();
  routine();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// prepare() runs before each run, untimed; check() after the last one says whether the
// routine did its work.
void side_by_side(benchmark::State& state, const char* device, int runs, const std::function<void(bench::SimRig&)>& prepare,
                  const std::function<void()>& routine, const std::function<bool(bench::SimRig&)>& check) {
  bench::SimRig rig;
  if (!rig.select(device)) {
    state.SkipWithError("no such device or no model of it");
    return;
  }
  std::vector<double> headless, terminal;
  for (auto _ : state) {
    for (int run = 0; run < runs; ++run) {
      rig.headless();
      prepare(rig);
      headless.push_back(seconds(routine));
      prepare(rig);
      bench::PtyTerminal pty;
      const std::string error = pty.start();
      if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
      }
      terminal.push_back(seconds(routine));
      pty.stop();
    }
  }
  rig.headless();
  if (!check(rig)) state.SkipWithError("the routine did not do its work");
  const double h = median(headless), t = median(terminal);
  state.counters["headless_s"] = h;
  state.counters["terminal_s"] = t;
  state.counters["terminal_per_headless"] = t / h;
}

void BM_Read27C040(benchmark::State& state) {
  const std::vector<uint8_t> image = bench::SimRig::pattern(512 * 1024);
  side_by_side(
      state, "27C040", 5, [&](bench::SimRig& rig) { rig.fresh_chip("27C040", image); }, chip_read,
      [&](bench::SimRig&) {
        for (uint32_t i = 0; i < image.size(); ++i)
          if (buffer_get_byte(i) != image[i]) return false;
        return true;
      });
}

void BM_Program29F040(benchmark::State& state) {
  const std::vector<uint8_t> image = bench::SimRig::pattern(512 * 1024);
  const std::vector<uint8_t> erased(image.size(), 0xFF);
  side_by_side(
      state, "29F040", 3,
      [&](bench::SimRig& rig) {
        rig.fresh_chip("29F040", erased);
        for (uint32_t i = 0; i < image.size(); ++i) buffer_put_byte(i, image[i]);
        ps.work_addr = static_cast<uint32_t>(image.size());
      },
      flash29_program, [&](bench::SimRig& rig) { return rig.board.chip()->contents() == image; });
}

BENCHMARK(BM_Read27C040)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Program29F040)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
