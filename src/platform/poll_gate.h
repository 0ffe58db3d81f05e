// A check made very often (the abort key after every byte of a chip loop, the
// throttled flush) that must reach the terminal only about once per interval of real
// time. The clock itself is read only every `stride` calls; the stride follows the
// rate of the calls so that clock reads fall about a quarter interval apart, and it
// shrinks at once when the calls slow down.
#pragma once
#include <cstdint>
#include <functional>

namespace platform {

class PollGate {
 public:
  using Now = std::function<uint64_t()>;  // nanoseconds of a monotonic clock

  PollGate(uint64_t interval_ns, Now now) : interval_(interval_ns), now_(std::move(now)) {}

  // True at the first call and then at most once per interval.
  bool due() {
    if (--countdown_ != 0) return false;
    return check();
  }

  // The next call reads the clock: for a new run of checks after a pause (a key
  // wait), whose calls may come at quite another rate.
  void restart() { stride_ = countdown_ = 1; }

  uint64_t clock_reads() const { return clock_reads_; }

 private:
  static constexpr uint32_t kMaxStride = 256;
  bool check();

  uint64_t interval_;
  Now now_;
  uint32_t stride_ = 1, countdown_ = 1;
  bool started_ = false;
  uint64_t last_read_ = 0, last_due_ = 0, clock_reads_ = 0;
};

// CLOCK_MONOTONIC in nanoseconds.
uint64_t monotonic_ns();

}  // namespace platform
