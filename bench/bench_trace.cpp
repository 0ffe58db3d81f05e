// What the line trace costs: a 27C256 and a 27C040 read with and without --trace,
// alternately, the median wall time of each and their ratio, and the size of the trace
// file. The 27C040's trace (about 700 MB) is far larger than any buffer: the writer
// must keep up with the port path for the whole read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "buffer/buffer.h"
#include "chips/parallel/parallel.h"
#include "sim/trace.h"
#include "support/sim_rig.h"

namespace {

constexpr int kRuns = 5;

// The vector comes by value, so the sort leaves the caller's order alone. It must not be empty. An
// even count gives the upper of the two middle values; five runs give element 2, the third
// smallest.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double timed_read() {
  const auto start = std::chrono::steady_clock::now();
  chip_read();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void traced_read(benchmark::State& state, const char* device, uint32_t size, int runs) {
  bench::SimRig rig;
  if (!rig.select(device)) {
    state.SkipWithError((std::string("no ") + device + " in the catalogue or no model of it").c_str());
    return;
  }
  const std::vector<uint8_t> image = bench::SimRig::pattern(size);
  rig.fresh_chip(device, image);
  const std::string path = "/tmp/tarn_bench_trace_" + std::to_string(getpid()) + ".vcd";
  std::vector<double> plain, traced;
  double file_mb = 0;
  for (auto _ : state) {
    for (int run = 0; run < runs; ++run) {
      plain.push_back(timed_read());
      sim::Trace trace;
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd < 0) {
        state.SkipWithError("cannot create the trace file");
        return;
      }
      trace.open(fd);
      rig.board.set_trace(&trace);
      const auto start = std::chrono::steady_clock::now();
      chip_read();
      rig.board.set_trace(nullptr);
      trace.close();  // the file complete on disk belongs to the traced run
      traced.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      struct stat st {};
      if (stat(path.c_str(), &st) == 0) file_mb = st.st_size / 1e6;
      std::remove(path.c_str());
    }
  }
  bool right = true;
  for (uint32_t i = 0; i < image.size(); ++i) right = right && buffer_get_byte(i) == image[i];
  if (!right) state.SkipWithError("the read gave wrong bytes");
  const double p = median(plain), t = median(traced);
  state.counters["untraced_s"] = p;
  state.counters["traced_s"] = t;
  state.counters["traced_per_untraced"] = t / p;
  state.counters["trace_MB"] = file_mb;
}

void BM_TracedRead27C256(benchmark::State& state) { traced_read(state, "27C256", 32 * 1024, kRuns); }
void BM_TracedRead27C040(benchmark::State& state) { traced_read(state, "27C040", 512 * 1024, 3); }

BENCHMARK(BM_TracedRead27C256)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracedRead27C040)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
