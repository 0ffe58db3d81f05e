// The keyboard, mouse, speaker and cursor of the PC, and the presenter that shows the
// console cell array. Two presenters exist: the ncursesw terminal and a virtual one for
// tests and headless runs (virtual_presenter.h).
#pragma once
#include <cstdint>

namespace platform {

enum class CursorShape { Normal, Large, Hidden };

class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual void flush() = 0;                   // show the cell array now
  virtual bool key_waiting() = 0;             // a key word is queued
  virtual uint16_t read_key() = 0;            // blocking; BIOS key word
  virtual bool enhanced_keyboard() = 0;
  virtual bool mouse_present() = 0;
  virtual void mouse_show(bool on) = 0;
  // The terminal's mouse reporting on or off, with the mouse switch: while it is off
  // the terminal's own text selection works.
  virtual void mouse_report(bool) {}
  // Number of releases of a button (0 left, 1 right) since the last call, and the
  // 0-based text cell of the last release. Clears the count.
  virtual int mouse_releases(int button, int& col, int& row) = 0;
  virtual void beep() = 0;
  virtual void set_cursor(CursorShape shape) = 0;
  // Blocks until input may have arrived; the mouse poll of read_key calls it between
  // polls so that waiting for a key or a click does not spin.
  virtual void wait_input() {}
  // The millisecond pause; the virtual presenter only records it.
  virtual void sleep(unsigned ms);
  // Called at the start of a long delay-timer wait: shows the screen if it changed
  // and was not shown lately (flush_throttled).
  virtual void show_during_wait();
};

void set_presenter(Presenter* p);
Presenter& presenter();

// Flush at most every ~20 ms: called during long work (progress output, key polls).
void flush_throttled();
// The next flush_throttled reads the clock: for calls that come at a new pace (after a
// key wait, in a long wait).
void flush_throttled_restart();

// Millisecond sleep (the settings-file error pause).
void sleep_ms(unsigned ms);

}  // namespace platform
