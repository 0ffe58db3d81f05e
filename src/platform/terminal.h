// The keyboard, mouse, speaker and cursor of the PC, and the presenter that shows the
// console cell array. Two presenters exist: the ncursesw terminal and a virtual one for
// tests and headless runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/codepage.h"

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

// Keys, cursor and beeps recorded in memory; a screen dump as UTF-8 text.
class VirtualPresenter : public Presenter {
 public:
  void flush() override { ++flushes; }
  bool key_waiting() override;
  uint16_t read_key() override;
  bool enhanced_keyboard() override { return enhanced; }
  bool mouse_present() override { return mouse; }
  void mouse_show(bool on) override { mouse_visible = on; }
  void mouse_report(bool on) override { mouse_reporting = on; }
  int mouse_releases(int button, int& col, int& row) override;
  void beep() override { ++beeps; }
  void set_cursor(CursorShape shape) override { cursor = shape; }
  // With the queue empty: the key of on_empty is queued, or NoMoreKeys is thrown.
  void wait_input() override;
  void sleep(unsigned ms) override { slept_ms += ms; }

  void push_key(uint16_t key) { keys.push_back({key, -1, -1}); }
  void push_keys(const std::string& text);  // printable characters with their scan codes
  // A button release (0 left, 1 right) at a 0-based text cell, delivered in queue order.
  // A click is counted when the program next polls the keyboard or reads a key, so a
  // plain key read drops it and the next wait, which clears the counts, forgets it.
  void push_click(int button, int col, int row) { keys.push_back({0, button, col, row}); }
  // A release counted at once, as if it happened before the program's next wait.
  void add_release(int button, int col, int row);
  size_t pending() const { return keys.size(); }  // events still queued

  // Called when read_key finds the queue empty; the default throws NoMoreKeys.
  std::function<uint16_t()> on_empty;

  struct NoMoreKeys {};

  bool enhanced = true;
  bool mouse = false;
  bool mouse_visible = false;
  bool mouse_reporting = true;
  int beeps = 0;
  int flushes = 0;
  int key_reads = 0;  // blocking reads served
  unsigned slept_ms = 0;
  CursorShape cursor = CursorShape::Normal;

 private:
  struct Event {
    uint16_t key;
    int button;  // -1: a key
    int col = 0, row = 0;
  };
  void count_front_click();
  std::deque<Event> keys;
  int releases[2] = {0, 0};
  int last_col[2] = {0, 0}, last_row[2] = {0, 0};
};

// The screen as text: one line per row, CP437 mapped to Unicode, UTF-8.
std::string screen_text();
std::string screen_row(int row);  // 1-based

// Key words in the BIOS form used throughout.
namespace keys {
constexpr uint16_t Enter = 0x1C0D, Esc = 0x011B, Backspace = 0x0E08, CtrlC = 0x2E03;
constexpr uint16_t Home = 0x4700, Up = 0x4800, PgUp = 0x4900, Left = 0x4B00, Right = 0x4D00,
                   End = 0x4F00, Down = 0x5000, PgDn = 0x5100, Ins = 0x5200, Del = 0x5300,
                   CtrlEnd = 0x7500, AltM = 0x3200;
constexpr uint16_t F1 = 0x3B00, F2 = 0x3C00, F5 = 0x3F00, F10 = 0x4400, F11 = 0x8500,
                   F12 = 0x8600;
// The key word of a printable ASCII character on a US PC keyboard (scan code << 8 | c).
// CR and LF give Enter, ESC Esc, BS Backspace, TAB Tab, control letters Ctrl-letter;
// a byte above 0x7F gives scan code 0 (a CP437 character typed with Alt and the keypad).
uint16_t of_char(char c);
// The key word of Alt with a key that gives c: character 0 and the scan code, the digit
// row as Alt-1 0x7800 to Alt-= 0x8300, Alt-Tab 0xA500, Alt-Enter 0x1C00 (c is CR or LF),
// Alt-Backspace 0x0E00 (BS or DEL); Alt-Space stays a Space. 0 for a character with
// no Alt key (other control characters, Esc, bytes above 0x7E).
uint16_t with_alt(char c);
}  // namespace keys

}  // namespace platform
