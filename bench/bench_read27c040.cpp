// A full read of a 27C040 (512 KB) on the simulated board: the wall time it takes,
// and the simulated time it takes against the sum of the waits and port accesses
// that the read prescribes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/catalogue.h"
#include "buffer/buffer.h"
#include "chips/parallel/parallel.h"
#include "platform/console.h"
#include "platform/pit.h"
#include "platform/sim_port.h"
#include "platform/terminal.h"
#include "shell/state.h"
#include "sim/board.h"
#include "ui/window.h"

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
  platform::VirtualPresenter vp;
  platform::set_presenter(&vp);
  platform::con_reset();
  toolkit_reset();
  state_reset();
  buffer_reset();
  sim::Board board;
  platform::SimPort port(board);
  platform::set_port_io(&port);
  platform::set_clock(&port);
  platform::socket_attach(&board);
  ps.control_shadow = board.control_register();
  ps.data_shadow = board.data_register();

  const DeviceEntry* row = catalogue_row("27C040");
  if (!row || !device_apply(*row) || !board.chip()) {
    state.SkipWithError("no 27C040 in the catalogue or no model of it");
  } else {
    std::vector<uint8_t> image(ps.device_size);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
    board.chip()->load_contents(image);
    uint64_t simulated = 0;
    for (auto _ : state) {
      const sim::Time start = board.now();
      chip_read();
      simulated = board.now() - start;
    }
    uint64_t wrong = 0;
    for (uint32_t i = 0; i < ps.device_size; ++i) wrong += buffer_get_byte(i) != image[i];
    const uint64_t prescribed = prescribed_read_ns(ps.device_size, ps.pgm_pin27, board.access_time());
    state.counters["simulated_s"] = simulated / 1e9;
    state.counters["prescribed_s"] = prescribed / 1e9;
    state.counters["deviation_pct"] =
        100.0 * (static_cast<double>(simulated) - static_cast<double>(prescribed)) / prescribed;
    state.counters["wrong_bytes"] = static_cast<double>(wrong);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ps.device_size);
  }
  platform::socket_attach(nullptr);
  platform::set_port_io(nullptr);
  platform::set_clock(nullptr);
  platform::set_presenter(nullptr);
}

}  // namespace

BENCHMARK(BM_ChipRead27C040)->Unit(benchmark::kMillisecond);
