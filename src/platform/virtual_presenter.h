// The presenter that holds everything in memory: the default one, used by the tests and
// headless runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/presenter.h"

namespace platform {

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

}  // namespace platform
