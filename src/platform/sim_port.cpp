#include "platform/sim_port.h"

namespace platform {

// With --realtime every wait lasts until the real time elapsed has caught up with the
// board's, so that port accesses count with their access time as well.
void SimPort::wait_ticks(uint32_t ticks) {
  if (ticks == 0) return;
  board_.advance(ticks_to_ns(ticks));
  if (!realtime_) return;
  const uint64_t target = real_start_ + (board_.now() - sim_start_);
  while (real_.now_ns() < target) {
  }
}

}  // namespace platform
