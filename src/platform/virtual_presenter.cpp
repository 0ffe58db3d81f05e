// The virtual presenter's queue of keys and clicks, and the screen as text.
#include "platform/virtual_presenter.h"

#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/keys.h"

namespace platform {

void VirtualPresenter::count_front_click() {
  const Event e = keys.front();
  keys.pop_front();
  add_release(e.button, e.col, e.row);
}

void VirtualPresenter::add_release(int button, int col, int row) {
  if (button < 0 || button > 1) return;
  ++releases[button];
  last_col[button] = col;
  last_row[button] = row;
}

// A click at the front happens now; a key behind it is seen at the next poll, so that
// the program meets the events in queue order.
bool VirtualPresenter::key_waiting() {
  if (!keys.empty() && keys.front().button >= 0) {
    count_front_click();
    return false;
  }
  return !keys.empty();
}

uint16_t VirtualPresenter::read_key() {
  while (!keys.empty() && keys.front().button >= 0) count_front_click();
  if (keys.empty()) {
    if (!on_empty) throw NoMoreKeys{};
    const uint16_t k = on_empty();
    ++key_reads;
    return k;
  }
  ++key_reads;
  const uint16_t k = keys.front().key;
  keys.pop_front();
  return k;
}

void VirtualPresenter::wait_input() {
  if (!keys.empty()) return;
  if (!on_empty) throw NoMoreKeys{};
  push_key(on_empty());
}

int VirtualPresenter::mouse_releases(int button, int& col, int& row) {
  if (button < 0 || button > 1) return 0;
  const int n = releases[button];
  releases[button] = 0;
  col = last_col[button];
  row = last_row[button];
  return n;
}

void VirtualPresenter::push_keys(const std::string& text) {
  for (char c : text) push_key(keys::of_char(c));
}

std::string screen_row(int row) {
  std::string out;
  for (int col = 1; col <= kScreenWidth; ++col)
    append_utf8(out, cp437_to_unicode(con_cell(col, row).ch));
  return out;
}

std::string screen_text() {
  std::string out;
  for (int row = 1; row <= kScreenHeight; ++row) {
    out += screen_row(row);
    out += '\n';
  }
  return out;
}

}  // namespace platform
