// Port accesses per second through the port interface to the simulated board, in the
// pattern of the bulk read loops (a fast address shift and a fast read-back: 96
// writes and 8 reads), with an empty socket and with chips in it.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/state.h"
#include "hw/port.h"
#include "platform/direct_path.h"
#include "platform/pit.h"
#include "platform/port_io.h"
#include "platform/sim_port.h"
#include "sim/board.h"
#include "sim/chip.h"
#include "sim/wiring.h"

namespace {

constexpr int kAccessesPerByte = 19 * 4 + 20 + 8;

void run(benchmark::State& state, const char* device) {
  sim::Board board;
  platform::SimPort port(board);
  platform::set_port_io(&port);
  platform::set_clock(&port);
  if (device) {
    auto chip = sim::make_chip(device);
    if (!chip) {
      state.SkipWithError("no model for this device");
      return;
    }
    board.insert(std::move(chip), sim::wiring_for(device));
  }
  ps = ProgramState{};
  power_up();
  uint32_t address = 0;
  for (auto _ : state) {
    shift_address_fast(address++ & 0x7FFF);
    benchmark::DoNotOptimize(read_data_byte_fast());
  }
  power_off();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAccessesPerByte);
  state.counters["accesses/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kAccessesPerByte, benchmark::Counter::kIsRate);
  platform::set_port_io(nullptr);
  platform::set_clock(nullptr);
}

void BM_PortEmptySocket(benchmark::State& state) { run(state, nullptr); }
void BM_Port27C256(benchmark::State& state) { run(state, "27C256"); }
void BM_Port24C16(benchmark::State& state) { run(state, "24C16"); }

BENCHMARK(BM_PortEmptySocket);
BENCHMARK(BM_Port27C256);
BENCHMARK(BM_Port24C16);

// Plain register writes that change a line every time.
void BM_PortToggleWrites(benchmark::State& state) {
  sim::Board board;
  platform::SimPort port(board);
  platform::set_port_io(&port);
  uint8_t v = 0;
  for (auto _ : state) platform::port_out(0x378, v ^= 0x04);
  state.counters["accesses/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  platform::set_port_io(nullptr);
}
BENCHMARK(BM_PortToggleWrites);

}  // namespace
