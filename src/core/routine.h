// The steps every routine uses to talk to the person, all through front(): the
// offset prompt, the progress pane and its marks, the abort key, messages, key
// waits and the beep.
#pragma once
#include <cstdint>
#include <optional>

#include "core/front.h"
#include "core/state.h"

// Offers the address offset for review when one is set; the routine then uses
// whatever value the review leaves.
inline void offset_prompt() {
  if (ps.address_offset != 0) front().review_offset();
}

// Progress marks: one every device_size / 52 bytes.
struct Progress {
  uint32_t interval = 0;
  uint32_t count = 0;
};
constexpr uint32_t kMarksPerBar = 52;
inline Progress progress_start() { return Progress{ps.device_size / kMarksPerBar, 0}; }

// Opens the progress pane of a phase.
inline void progress_open(const PhaseStart& start) { front().phase_open(start); }
// The same for a phase over `total` units marked as progress_start marks.
inline void progress_open(Phase phase, uint32_t total, Unit unit = Unit::Bytes, Look look = Look::Usual) {
  progress_open(PhaseStart{phase, total, unit, progress_start().interval, look});
}
// The extent of the data on the device: work_addr, at most the device size.
inline uint32_t work_extent() { return ps.work_addr < ps.device_size ? ps.work_addr : ps.device_size; }
// Called after each byte handled: a mark when the counter equals the interval (with
// an interval of 0, after the first byte only).
inline void progress_step(Progress& progress) {
  if (progress.count == progress.interval) {
    front().mark();
    progress.count = 0;
  }
  ++progress.count;
}
// For loops that move in larger steps: a mark when the counter has reached or
// passed the interval, then the counter advances by the step.
inline void progress_advance(Progress& progress, uint32_t step) {
  if (progress.count >= progress.interval) {
    front().mark();
    progress.count = 0;
  }
  progress.count += step;
}

// The abort key of the read, blank-check and compare loops: with read_break on and a
// key waiting, the key is taken; true when it was Esc. Other keys are discarded.
inline bool abort_key() { return ps.read_break && front().esc_pressed(); }
// The same check whatever read_break says.
inline bool esc_waiting() { return front().esc_pressed(); }
inline bool is_esc(uint16_t key) { return (key & 0xFF) == 27; }

// A message into a pane, and a key wait.
inline void say(Pane pane, const Message& message) { front().say(pane, message); }
inline void say_progress(const char* text) { say(Pane::Progress, {Said::Progress, text}); }
// A failure: what failed, with the address and values where the routine knows them, and
// the text the screen shows.
inline Message failure(Fault fault, const char* text, std::optional<uint32_t> address = std::nullopt,
                       std::optional<uint16_t> chip = std::nullopt, std::optional<uint16_t> file = std::nullopt) {
  return Message{Said::Failure, text, address, chip, file, fault};
}
// A message of the given kind formatted as printf does (up to 159 characters).
void sayf(Pane pane, Said kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
inline uint16_t wait_key(Wait why) { return front().wait_key(why); }
inline void close_pane(Pane pane) { front().close(pane); }

// The beep of the routines and the file commands. The speaker shares channel 2 of
// the interval timer with the delays: the timer is stopped for the beep and started
// again in its delay mode.
void routine_beep();

// The status panel shows ProgramState again.
inline void status_refresh() { front().status_changed(); }
