// A full read of a 27C040 (512 KB) on the simulated board: the wall time it takes,
// and the simulated time it takes against the sum of the waits and port accesses
// that the read prescribes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "buffer/buffer.h"
#include "chips/parallel/parallel.h"
#include "core/state.h"
#include "platform/pit.h"
#include "support/sim_rig.h"

namespace {

// The read as its steps prescribe it: power_up, an optional control write for the
// program input, one fast address shift, per byte a fast shift and a paused read,
// then power_off and one more control write. Each pit_delay call is rounded up to
// whole nanoseconds on its own, as the clock does.
uint64_t prescribed_read_ns(uint64_t size, bool pgm_pin27, uint64_t access_ns) {
  const uint64_t t1 = platform::ticks_to_ns(1);
  const uint64_t shift_writes = 19 * 4, shift_paused_waits = 19 * 3;
  const uint64_t per_byte_accesses = shift_writes + 20 /* read writes */ + 8 /* status reads */;
  const uint64_t per_byte_waits = 2 + 8 * 2;
  const uint64_t power_up_accesses = shift_writes + 3, power_off_accesses = 2 * shift_writes + 2;
  const uint64_t accesses = power_up_accesses + (pgm_pin27 ? 1 : 0) + shift_writes +
                            size * per_byte_accesses + power_off_accesses + 1;
  const uint64_t one_tick_waits = shift_paused_waits + size * per_byte_waits + 2 * shift_paused_waits;
  return accesses * access_ns + one_tick_waits * t1 + platform::ticks_to_ns(25000) +
         platform::ticks_to_ns(30000);
}

void BM_ChipRead27C040(benchmark::State& state) {
  bench::SimRig rig;
  if (!rig.select("27C040")) {
    state.SkipWithError("no 27C040 in the catalogue or no model of it");
    return;
  }
  const std::vector<uint8_t> image = bench::SimRig::pattern(ps.device_size);
  rig.fresh_chip("27C040", image);
  std::vector<double> walls;
  uint64_t simulated = 0;
  for (auto _ : state) {
    const sim::Time start = rig.board.now();
    const auto wall_start = std::chrono::steady_clock::now();
    chip_read();
    walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count());
    simulated = rig.board.now() - start;
  }
  uint64_t wrong = 0;
  for (uint32_t i = 0; i < ps.device_size; ++i) wrong += buffer_get_byte(i) != image[i];
  const uint64_t prescribed = prescribed_read_ns(ps.device_size, ps.pgm_pin27, rig.board.access_time());
  std::sort(walls.begin(), walls.end());
  state.counters["simulated_s"] = simulated / 1e9;
  state.counters["prescribed_s"] = prescribed / 1e9;
  state.counters["deviation_pct"] =
      100.0 * (static_cast<double>(simulated) - static_cast<double>(prescribed)) / prescribed;
  state.counters["wrong_bytes"] = static_cast<double>(wrong);
  // How many times faster than the real board the read runs (median run).
  state.counters["board_per_wall"] = simulated / 1e9 / walls[walls.size() / 2];
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ps.device_size);
}

}  // namespace

BENCHMARK(BM_ChipRead27C040)->Iterations(5)->Unit(benchmark::kMillisecond);
