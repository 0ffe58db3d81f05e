// How the port and the clock behave on this machine: the cost of one port access and
// the gaps between accesses that the system puts in (preemption, interrupts), as a
// routine that strings accesses together without waits would meet them.
#pragma once
#include <cstdint>

namespace platform {

struct PortTiming {
  uint64_t accesses = 0;
  uint64_t span_ns = 0;         // from the first clock read to the last
  uint64_t largest_gap_ns = 0;  // between two clock reads, one access apart
  uint64_t gaps_over = 0;       // gaps wider than the limit asked about
  uint64_t access_ns() const { return accesses ? span_ns / accesses : 0; }
};

// Calls access() (one port access) again and again for duration_ns on the clock
// installed, reading the clock after each.
PortTiming measure_port_timing(void (*access)(), uint64_t duration_ns, uint64_t limit_ns);

// The process's scheduling: whether it runs under real-time scheduling now, and a
// step back to the normal scheduling (true when it runs so afterwards).
bool realtime_active();
bool realtime_drop();

}  // namespace platform
