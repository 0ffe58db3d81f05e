#include "platform/sim_port.h"

namespace platform {

namespace {

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

bool SimPort::reanchor(uint64_t real_now) {
  if (real_now <= due() + kRealtimeSlackNs) return false;
  anchor_real_ = real_now;
  anchor_board_ = board_.now();
  return true;
}

// Before an access: the board may run ahead of the real time by the slack, no more.
void SimPort::keep_pace() {
  uint64_t real_now = real_.now_ns();
  if (reanchor(real_now)) return;
  while (real_now + kRealtimeSlackNs < due()) {
    cpu_relax();
    real_now = real_.now_ns();
  }
}

void SimPort::out_paced(uint16_t address, uint8_t value) {
  keep_pace();
  board_.out(address, value);
}

uint8_t SimPort::in_paced(uint16_t address) {
  keep_pace();
  return board_.in(address);
}

// A wait lasts until the real time has caught up with the board's, so that port
// accesses count with their access time as well; real time that ran ahead before it
// does not shorten it.
void SimPort::wait_ticks(uint32_t ticks) {
  if (ticks == 0) return;
  if (realtime_) reanchor(real_.now_ns());
  board_.advance(ticks_to_ns(ticks));
  if (!realtime_) return;
  while (real_.now_ns() < due()) cpu_relax();
}

}  // namespace platform
