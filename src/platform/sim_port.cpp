#include "platform/sim_port.h"

namespace platform {

void SimPort::wait_ticks(uint32_t ticks) {
  if (ticks == 0) return;
  board_.advance(ticks_to_ns(ticks));
  if (realtime_) real_.wait_ticks(ticks);
}

}  // namespace platform
