// The delay-timer kit: busy-waits counted in ticks of the PC interval timer's
// 1,193,182 Hz clock. The clock behind it is real (CLOCK_MONOTONIC) or virtual
// (the simulated board's time).
#pragma once
#include <cstdint>

namespace sim {
class Board;
}

namespace platform {

constexpr uint32_t kPitHz = 1193182;
// Waits this long or longer may show the screen while they wait (about 4 ms).
constexpr uint16_t kScreenWaitTicks = 5000;

// Nanoseconds in a number of ticks, rounded up so that a wait is never short.
constexpr uint64_t ticks_to_ns(uint64_t ticks) {
  return (ticks * 1000000000ull + kPitHz - 1) / kPitHz;
}

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void wait_ticks(uint32_t ticks) = 0;  // at least that long
  virtual uint64_t now_ns() = 0;
  // The simulated board when a wait on this clock is exactly the board's time
  // advancing by the wait and nothing more, or nullptr. Short waits then advance the
  // board themselves, without a virtual call.
  virtual sim::Board* direct_board() { return nullptr; }
};

// Busy-waits on CLOCK_MONOTONIC.
class RealClock : public Clock {
 public:
  void wait_ticks(uint32_t ticks) override;
  uint64_t now_ns() override;
};

void set_clock(Clock* clock);  // nullptr: the real clock
Clock& clock();

// The time now, in ns, on the clock installed: the simulated board's time read
// straight from the board, else CLOCK_MONOTONIC, which the C library reads without a
// system call (vDSO). Reading it moves no line and advances no simulated time, so it
// may stand between the strobes of a load.
uint64_t now_ns();

// Bookkeeping of the kit, for tests: starts and stops so far, the last control word,
// and whether the timer is started now.
struct PitState {
  int starts = 0;
  int stops = 0;
  uint16_t control_word = 0;
  bool running = false;
};
const PitState& pit_state();
void pit_reset();

}  // namespace platform

// The kit's operations, as the chip routines call them. The port path calls
// platform::pit_delay_direct (platform/direct_path.h), the same wait inline.
void pit_start(uint16_t control_word);
void pit_delay(uint16_t ticks);
void pit_delay_on_clock(uint16_t ticks);  // pit_delay through the clock installed
void pit_stop();
