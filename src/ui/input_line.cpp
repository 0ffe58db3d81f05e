// One-line text field inside a window: overwrite and insert typing, cursor movement,
// deletion and clearing; Enter accepts, Esc cancels.
#include "ui/input_line.h"

#include <cstring>

#include "platform/console.h"

// Kept from one field to the next; Ins flips it as 1 - insert_mode, so it must hold only 0 or 1.
int16_t insert_mode = 0;

namespace {

constexpr int kMaxText = sizeof(EditRequest::text) - 1;  // 131 characters
// Shares result_length with real lengths, which end at 131, so 255 cannot be mistaken for one.
constexpr uint8_t kCancelled = 0xFF;

// The field being edited: maxlen cells at (x0, y0) of the viewport.
struct Field {
  // Blank-padded up to maxlen while editing, so the text's length is not stored: end() finds it.
  char cells[kMaxText + 1];
  int maxlen;
  int x0, y0;

  // Index after the last non-blank cell (0 for a blank field).
  int end() const {
    int n = maxlen;
    while (n > 0 && cells[n - 1] == ' ') --n;
    return n;
  }

  // Writes count cells from index from (all up to the end by default) in place,
  // without moving the cursor or scrolling, and only inside the viewport.
  void redraw(int from, int count = kMaxText) const {
    const platform::ConsoleState st = platform::con_query();
    // Columns count from 1: in a viewport 20 wide, a field at x0 = 5 has 20 - 5 + 1 = 16 cells of
    // room, columns 5 to 20.
    const int room = st.right - st.left + 1 - (x0 + from) + 1;
    int n = maxlen - from;
    if (n > count) n = count;
    if (n > room) n = room;
    if (n <= 0) return;
    char text[kMaxText + 1];
    std::memcpy(text, cells + from, static_cast<size_t>(n));
    text[n] = 0;
    draw_text_at(x0 + from, y0, text);
  }
};

void cursor_for_mode() { set_cursor_shape(insert_mode ? 1 : 0); }

}  // namespace

// Edits a copy in f.cells and writes request.text only on Enter or Esc. The field starts at the
// console's current cursor position, so the caller places the cursor first. The index i runs from
// 0 to maxlen, where maxlen is the place after the last cell.
char* line_edit(EditRequest& request) {
  Field f;
  f.maxlen = request.max_length < kMaxText ? request.max_length : kMaxText;
  f.x0 = platform::con_where_x();
  f.y0 = platform::con_where_y();
  request.text[kMaxText] = 0;
  const size_t len = strnlen(request.text, static_cast<size_t>(f.maxlen));  // cut to the field
  std::memset(f.cells, ' ', sizeof f.cells);
  std::memcpy(f.cells, request.text, len);
  f.cells[f.maxlen] = 0;
  int i = 0;
  cursor_for_mode();
  f.redraw(0);
  platform::con_goto(f.x0, f.y0);

  for (;;) {
    const uint16_t key = read_key();
    const uint8_t c = key & 0xFF;
    const uint8_t s = key >> 8;
    if (c == 13) {
      const int n = f.end();
      // Trailing blanks are dropped, even typed ones; leading and inner blanks stay.
      std::memcpy(request.text, f.cells, static_cast<size_t>(n));
      request.text[n] = 0;
      request.result_length = static_cast<uint8_t>(n);
      break;
    }
    if (c == 27) {
      request.result_length = kCancelled;
      request.text[0] = 0;
      break;
    }
    if (c == 8) {
      if (i > 0) {
        // With i at maxlen nothing is moved and only the last cell is blanked: in a full field of
        // 5, i = 5 moves 0 bytes and clears cell 4.
        std::memmove(f.cells + i - 1, f.cells + i, static_cast<size_t>(f.maxlen - i));
        f.cells[f.maxlen - 1] = ' ';
        --i;
        f.redraw(i);
      }
    } else if (c != 0) {
      // At i == maxlen a typed character is ignored, as no cell is left for it.
      if (c >= 32 && i < f.maxlen) {
        if (!insert_mode) {
          f.cells[i] = static_cast<char>(c);
          f.redraw(i, 1);
          ++i;
        } else if (f.cells[f.maxlen - 1] == ' ') {
          // Runs only while the last cell is blank, so the shift pushes no character out of the
          // field.
          std::memmove(f.cells + i + 1, f.cells + i, static_cast<size_t>(f.maxlen - i - 1));
          f.cells[i] = static_cast<char>(c);
          f.redraw(i);
          ++i;
        }
      }
    } else {
      // A zero low byte marks a key without a character; the high byte tells which.
      switch (s) {
        case 0x47:  // Home
          i = 0;
          break;
        case 0x4B:  // Left
          if (i > 0) --i;
          break;
        case 0x4D:  // Right
          if (i < f.maxlen) ++i;
          break;
        case 0x4F:  // End
          i = f.end();
          break;
        case 0x52:  // Ins
          insert_mode = static_cast<int16_t>(1 - insert_mode);
          cursor_for_mode();
          break;
        case 0x53:  // Del
          if (i < f.maxlen) {
            std::memmove(f.cells + i, f.cells + i + 1, static_cast<size_t>(f.maxlen - i - 1));
            f.cells[f.maxlen - 1] = ' ';
            f.redraw(i);
          }
          break;
        case 0x75:  // Ctrl-End
          std::memset(f.cells, ' ', static_cast<size_t>(f.maxlen));
          f.redraw(0);
          i = 0;
          break;
      }
    }
    platform::con_goto(f.x0 + i, f.y0);
  }
  set_cursor_shape(0);
  return request.text;
}

uint16_t input_line(Window& w, int16_t maxlen, char* text, int16_t& result) {
  // The frame takes a column on each side: at width 22 the inside is columns 1 to 20, so cursor_x
  // = 5 allows maxlen up to 16.
  if (!w.is_open || maxlen < 0 || w.cursor_x + maxlen > w.width - 1) return 1;
  const platform::ConsoleState st = platform::con_query();
  platform::con_set_viewport(w.left + 1, w.top + 1, w.left + w.width - 2, w.top + w.height - 2);
  platform::con_set_attr(w.text_attr);
  platform::con_goto(w.cursor_x, w.cursor_y);
  EditRequest request;
  request.max_length = static_cast<uint8_t>(maxlen);
  const size_t len = strnlen(text, static_cast<size_t>(kMaxText));
  std::memcpy(request.text, text, len);
  request.text[len] = 0;
  line_edit(request);
  if (request.result_length == kCancelled) {
    result = -1;
  } else {
    // The caller's text changes only on Enter, and needs room for maxlen characters and the
    // terminator; after Esc it keeps its old value.
    std::memcpy(text, request.text, request.result_length);
    text[request.result_length] = 0;
    result = request.result_length;
  }
  // Read before con_restore(), while positions still count from the window's own viewport.
  w.cursor_x = static_cast<int16_t>(platform::con_where_x());
  w.cursor_y = static_cast<int16_t>(platform::con_where_y());
  platform::con_restore(st);
  return 0;
}
