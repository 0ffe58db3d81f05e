// Every benchmark's report names the build it measured.
#include <benchmark/benchmark.h>

namespace {

const bool g_build_context = [] {
  benchmark::AddCustomContext("tarn_build", TARN_BUILD_FLAGS);
  return true;
}();

}  // namespace
