// The delay-timer kit. The PC programs channel 2 of its interval timer and polls it;
// here the wait is a busy-wait on the clock installed (CLOCK_MONOTONIC or the simulated
// board's time), and starting and stopping the timer is bookkeeping only.
#include "platform/pit.h"

#include <time.h>

#include "platform/direct_path.h"
#include "platform/presenter.h"

namespace platform {

namespace {

RealClock g_real_clock;
Clock* g_clock = &g_real_clock;
PitState g_pit;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

uint64_t RealClock::now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

void RealClock::wait_ticks(uint32_t ticks) {
  if (ticks == 0) return;
  // The start is read after entry, so the wait is never shorter than asked.
  const uint64_t end = now_ns() + ticks_to_ns(ticks);
  while (now_ns() < end) cpu_relax();
}

sim::Board* g_clock_board = nullptr;

void set_clock(Clock* clock) {
  g_clock = clock ? clock : &g_real_clock;
  g_clock_board = g_clock->direct_board();
}
Clock& clock() { return *g_clock; }

uint64_t now_ns() { return now_ns_direct(); }

const PitState& pit_state() { return g_pit; }
void pit_reset() { g_pit = PitState{}; }

}  // namespace platform

void pit_start(uint16_t control_word) {
  platform::g_pit.starts++;
  platform::g_pit.control_word = control_word;
  platform::g_pit.running = true;
}

// A long wait (a 28F erase pulse, the settling waits of the AT29C) shows the screen
// if it changed and was not shown for ~20 ms, so that a loop that prints nothing for
// seconds does not look frozen. The flush happens inside the wait: its time counts
// towards the ticks, and the wait is only longer if the flush outlasts it.
void pit_delay_on_clock(uint16_t ticks) {
  if (ticks == 0) return;
  platform::Clock& clock = platform::clock();
  if (ticks >= platform::kScreenWaitTicks) {
    const uint64_t start = clock.now_ns();
    platform::presenter().show_during_wait();
    const uint64_t spent = clock.now_ns() - start;
    const uint64_t wanted = platform::ticks_to_ns(ticks);
    if (spent >= wanted) return;
    if (spent > 0)
      ticks = static_cast<uint16_t>(((wanted - spent) * platform::kPitHz + 999999999ull) /
                                    1000000000ull);
  }
  clock.wait_ticks(ticks);
}

void pit_delay(uint16_t ticks) { platform::pit_delay_direct(ticks); }

void pit_stop() {
  platform::g_pit.stops++;
  platform::g_pit.running = false;
}
