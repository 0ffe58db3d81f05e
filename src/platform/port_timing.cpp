/*
 * Times back-to-back port accesses on the installed clock, and queries or drops the process's
 * real-time scheduling.
 */
#include "platform/port_timing.h"

#include <sched.h>

#include "platform/direct_path.h"
#include "platform/ppdev.h"

namespace platform {

PortTiming measure_port_timing(void (*access)(), uint64_t duration_ns, uint64_t limit_ns) {
  PortTiming t;
  const uint64_t start = now_ns_direct();
  uint64_t last = start;
  for (;;) {
    access();
    const uint64_t now = now_ns_direct();
    ++t.accesses;
    const uint64_t gap = now - last;
    if (gap > t.largest_gap_ns) t.largest_gap_ns = gap;
    if (gap > limit_ns) ++t.gaps_over;
    last = now;
    // Tested after the access, so even a zero duration makes one access.
    if (now - start >= duration_ns) break;
  }
  t.span_ns = last - start;
  return t;
}

bool realtime_active() {
  const int policy = sched_getscheduler(0);
  return policy == SCHED_FIFO || policy == SCHED_RR;
}

bool realtime_drop() {
  sched_param param{};
  param.sched_priority = 0;
  // A refused call still counts as success if the policy is already neither FIFO nor round-robin.
  return realtime_calls.setscheduler(0, SCHED_OTHER, &param) == 0 || !realtime_active();
}

}  // namespace platform
