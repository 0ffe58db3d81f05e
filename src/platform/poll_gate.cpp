#include "platform/poll_gate.h"

#include <time.h>

#include <algorithm>

namespace platform {

bool PollGate::check() {
  const uint64_t now = now_();
  ++clock_reads_;
  const uint64_t gap = now - last_read_;  // the time the last stride of calls took
  last_read_ = now;
  // Grow by at most a factor of two, so that one short gap (a coarse clock) cannot
  // jump to the longest stride; shrink in one step when the calls have slowed.
  const uint64_t target = interval_ / 4;
  const uint64_t grown = std::min<uint64_t>(uint64_t{stride_} * 2, kMaxStride);
  const uint64_t wanted = gap == 0 ? grown : uint64_t{stride_} * target / gap;
  stride_ = static_cast<uint32_t>(std::clamp<uint64_t>(wanted, 1, grown));
  countdown_ = stride_;
  if (started_ && now - last_due_ < interval_) return false;
  started_ = true;
  last_due_ = now;
  return true;
}

uint64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace platform
