// The presenter in use (the virtual one until another is set), the throttled flush and
// the pauses.
#include "platform/presenter.h"

#include <time.h>

#include "platform/console.h"
#include "platform/poll_gate.h"
#include "platform/virtual_presenter.h"

namespace platform {
namespace {

constexpr uint64_t kFlushIntervalNs = 20000000;

VirtualPresenter default_presenter;
Presenter* current = &default_presenter;

}  // namespace

void set_presenter(Presenter* p) { current = p ? p : &default_presenter; }
Presenter& presenter() { return *current; }

// Shows the screen when it changed and the last flush is ~20 ms old, so that output
// during long work stays visible without a redraw per character. The clock is read
// only every so many calls (PollGate), as this runs after every byte of a chip loop.
namespace {
PollGate flush_gate(kFlushIntervalNs, monotonic_ns);
}  // namespace

void flush_throttled() {
  static uint64_t shown_generation = ~uint64_t{0};
  const uint64_t gen = con_generation();
  if (gen == shown_generation || !flush_gate.due()) return;
  shown_generation = gen;
  presenter().flush();
}

void flush_throttled_restart() { flush_gate.restart(); }

void Presenter::sleep(unsigned ms) {
  timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

// The waits come milliseconds apart, whatever the calls before them: the clock is read
// at once.
void Presenter::show_during_wait() {
  flush_throttled_restart();
  flush_throttled();
}

void sleep_ms(unsigned ms) { presenter().sleep(ms); }

}  // namespace platform
