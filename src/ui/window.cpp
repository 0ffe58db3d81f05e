// Framed windows over the console, and the keyboard, mouse, cursor and beep services
// the menus and the line editor read through.
#include "ui/window.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/console.h"
#include "platform/presenter.h"
#include "ui/input_line.h"
#include "ui/pick_menu.h"

using platform::ConsoleState;
using platform::presenter;

uint8_t MouseState = 0;
uint16_t fkey_last_scan = 0x44;
CursorLines display_cursor = kColourCursor;

namespace {

constexpr uint8_t kMouseDetected = 0x04, kMousePresent = 0x02, kMouseInUse = 0x01;
constexpr int kNoBase = -1;           // keyboard service not chosen yet
constexpr size_t kMaxDrawText = 132;  // longest string draw_text_at places
constexpr size_t kFormatSize = 136;   // win_printf's formatted text, NUL included
constexpr size_t kOutputSize = 150;   // the same with CR before every LF

int keyboard_base = kNoBase;
int16_t click_col = 0, click_row = 0;
bool cursor_read = false;
CursorLines saved_cursor{0, 0};
CursorLines cursor_now = kColourCursor;

// Frame characters in the order: corners top-left, top-right, bottom-left,
// bottom-right, horizontal, vertical, left and right title delimiter.
constexpr uint8_t kFrameChars[3][8] = {
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xB4, 0xC3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 0xB5, 0xC6},
};

void set_interior(const Window& w) {
  platform::con_set_viewport(w.left + 1, w.top + 1, w.left + w.width - 2, w.top + w.height - 2);
  platform::con_set_attr(w.text_attr);
}

// One line of a frame: first character, the fill, last character.
void frame_line(int left, int row, int width, uint8_t first, uint8_t fill, uint8_t last) {
  char line[platform::kScreenWidth + 1];
  const int n = width < platform::kScreenWidth ? width : platform::kScreenWidth;
  std::memset(line, fill, static_cast<size_t>(n));
  line[0] = static_cast<char>(first);
  line[n - 1] = static_cast<char>(last);
  line[n] = 0;
  draw_text_at(left, row, line);
}

}  // namespace

uint8_t make_attr(uint16_t foreground, uint16_t background) {
  return static_cast<uint8_t>(((background & 7) << 4) + (foreground & 0x0F) +
                              ((foreground & 0x80) ? 0x80 : 0));
}

void draw_text_at(int column, int row, const char* text) {
  uint8_t cells[kMaxDrawText * 2];
  const size_t n = strnlen(text, kMaxDrawText);
  if (n == 0) return;
  const uint8_t attr = platform::con_attr();
  for (size_t i = 0; i < n; ++i) {
    cells[2 * i] = static_cast<uint8_t>(text[i]);
    cells[2 * i + 1] = attr;
  }
  const ConsoleState st = platform::con_query();
  const int col = st.left + column - 1, scr_row = st.top + row - 1;
  platform::con_restore_rect(col, scr_row, col + static_cast<int>(n) - 1, scr_row, cells);
}

// A title too long for the top line is cut so that it and its delimiters stay inside it.
void draw_frame(int left, int top, int width, int height, uint8_t frame_attr, uint8_t title_attr,
                uint8_t frame_style, const char* title) {
  if (width < 2 || height < 2) return;
  const ConsoleState st = platform::con_query();
  const uint8_t* fc = kFrameChars[frame_style == 1 || frame_style == 2 ? frame_style : 0];
  platform::con_set_attr(frame_attr);
  frame_line(left, top, width, fc[0], fc[4], fc[1]);
  if (title && *title && width > 6) {
    char shown[platform::kScreenWidth + 1];
    const size_t room = static_cast<size_t>(width - 6);
    const size_t len = strnlen(title, room < platform::kScreenWidth ? room : platform::kScreenWidth);
    std::memcpy(shown, title, len);
    shown[len] = 0;
    const int g = (width - static_cast<int>(len)) / 2;
    const char open[3] = {static_cast<char>(fc[6]), ' ', 0};
    const char close[3] = {' ', static_cast<char>(fc[7]), 0};
    draw_text_at(left + g - 2, top, open);
    draw_text_at(left + g + static_cast<int>(len), top, close);
    platform::con_set_attr(title_attr);
    draw_text_at(left + g, top, shown);
    platform::con_set_attr(frame_attr);
  }
  const char side[2] = {static_cast<char>(fc[5]), 0};
  for (int row = top + 1; row <= top + height - 2; ++row) {
    draw_text_at(left, row, side);
    draw_text_at(left + width - 1, row, side);
  }
  frame_line(left, top + height - 1, width, fc[2], fc[4], fc[3]);
  platform::con_restore(st);
}

// Opening a window that is still open first closes it, so its saved cells go back to
// the screen and are not lost.
uint16_t win_open(Window& w, int16_t left, int16_t top, int16_t width, int16_t height,
                  const char* title, uint8_t frame_attr, uint8_t text_attr, uint8_t title_attr,
                  uint8_t frame_style) {
  if (w.is_open) win_close(w);
  w.is_open = 0;
  if (left < 1 || top < 1 || width < 3 || height < 3 ||
      left + width - 1 > platform::kScreenWidth || top + height - 1 > platform::kScreenHeight)
    return 1;
  w.width = width;
  w.height = height;
  w.left = left;
  w.top = top;
  w.saved_cells = new (std::nothrow) uint8_t[static_cast<size_t>(width) * height * 2];
  if (!w.saved_cells) return 1;
  w.title = nullptr;
  if (title && *title) {
    const size_t n = std::strlen(title);
    w.title = new (std::nothrow) char[n + 1];
    if (!w.title) {
      delete[] w.saved_cells;
      w.saved_cells = nullptr;
      return 1;
    }
    std::memcpy(w.title, title, n + 1);
  }
  platform::con_save_rect(left, top, left + width - 1, top + height - 1, w.saved_cells);
  w.frame_attr = frame_attr;
  w.text_attr = text_attr;
  w.title_attr = title_attr;
  w.frame_style = frame_style;
  w.is_open = 1;
  draw_frame(left, top, width, height, frame_attr, title_attr, frame_style, w.title);
  // A fresh interior: blanks in text_attr, the cursor at (1, 1), the console as found.
  return win_clear(w);
}

uint16_t win_clear(Window& w) {
  if (!w.is_open) return 1;
  const ConsoleState st = platform::con_query();
  set_interior(w);
  platform::con_clear();
  w.cursor_x = 1;
  w.cursor_y = 1;
  platform::con_restore(st);
  return 0;
}

uint16_t win_printf(Window& w, const char* format, ...) {
  if (!w.is_open) return 1;
  char text[kFormatSize];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  char out[kOutputSize];
  size_t n = 0;
  for (const char* p = text; *p && n + 1 < sizeof out; ++p) {
    if (*p == '\n') {
      if (n + 2 >= sizeof out) break;  // no room for the pair
      out[n++] = '\r';
    }
    out[n++] = *p;
  }
  const ConsoleState st = platform::con_query();
  set_interior(w);
  platform::con_goto(w.cursor_x, w.cursor_y);
  platform::con_write(out, n);
  w.cursor_x = static_cast<int16_t>(platform::con_where_x());
  w.cursor_y = static_cast<int16_t>(platform::con_where_y());
  platform::con_restore(st);
  platform::flush_throttled();
  return 0;
}

uint16_t win_close(Window& w) {
  if (!w.is_open) return 1;
  if (w.saved_cells)
    platform::con_restore_rect(w.left, w.top, w.left + w.width - 1, w.top + w.height - 1,
                               w.saved_cells);
  delete[] w.saved_cells;
  delete[] w.title;
  w.saved_cells = nullptr;
  w.title = nullptr;
  w.is_open = 0;
  return 0;
}

// --- keyboard and mouse ---

uint16_t read_key() {
  platform::Presenter& p = presenter();
  if (!(MouseState & kMouseDetected))
    MouseState = p.mouse_present() ? (kMouseDetected | kMousePresent | kMouseInUse) : kMouseDetected;
  if (keyboard_base == kNoBase) {
    detect_keyboard();
    keyboard_base = fkey_last_scan > 0x44 ? 0x10 : 0x00;
  }
  const auto base = static_cast<uint16_t>(keyboard_base);
  if (!(MouseState & kMouseInUse)) return key_service(base);

  int col = 0, row = 0;
  p.mouse_show(true);
  p.mouse_releases(0, col, row);  // every wait starts with cleared release counts
  p.mouse_releases(1, col, row);
  for (;;) {
    if (key_service(base + 1)) {
      const uint16_t k = key_service(base);
      p.mouse_show(false);
      return k;
    }
    for (int button = 0; button < 2; ++button)
      if (p.mouse_releases(button, col, row) > 0) {
        p.mouse_show(false);
        click_col = static_cast<int16_t>(col);
        click_row = static_cast<int16_t>(row);
        return button == 0 ? KEY_MOUSE_LEFT : KEY_MOUSE_RIGHT;
      }
    p.wait_input();
  }
}

uint16_t key_service(uint16_t function) {
  switch (function) {
    case 0x00:
    case 0x10: {
      uint16_t k = presenter().read_key();
      // The separate cursor block of the enhanced keyboard sends 0xE0 as its character;
      // the standard service gives these keys with 0, so both services agree.
      if ((k & 0xFF) == 0xE0) k &= 0xFF00;
      if (k == 0x8500) return 0x4500;
      if (k == 0x8600) return 0x4600;
      if (k == toggle_mouse_key) set_mouse_use(2);
      return k;
    }
    case 0x01:
    case 0x11:
      platform::flush_throttled();
      return presenter().key_waiting() ? 1 : 0;
    default:
      return 0;
  }
}

uint16_t set_mouse_use(uint16_t mode) {
  if (!(MouseState & kMousePresent)) return 1;
  if (mode == 2)
    MouseState ^= kMouseInUse;
  else
    MouseState = static_cast<uint8_t>((MouseState & ~kMouseInUse) | (mode & 1));
  presenter().mouse_report((MouseState & kMouseInUse) != 0);
  return 0;
}

void click_position(int16_t& column, int16_t& row) {
  column = click_col;
  row = click_row;
}

void detect_keyboard() { fkey_last_scan = presenter().enhanced_keyboard() ? 0x46 : 0x44; }

// The shape is kept as the scan lines of a PC text cursor; a start line with bit 5 set
// turns the cursor off. The presenter gets the nearest of its three shapes.
void set_cursor_shape(uint16_t mode) {
  if (!cursor_read) {
    saved_cursor = display_cursor;
    cursor_read = true;
  }
  const CursorLines large = saved_cursor.start == 11 ? CursorLines{8, 12} : CursorLines{4, 7};
  switch (mode) {
    case 1:
      cursor_now = large;
      break;
    case 2:
      cursor_now = CursorLines{0x20, large.end};
      break;
    default:
      cursor_now = saved_cursor;
  }
  platform::CursorShape shape = platform::CursorShape::Large;
  if (cursor_now.start & 0x20)
    shape = platform::CursorShape::Hidden;
  else if (cursor_now.start == saved_cursor.start && cursor_now.end == saved_cursor.end)
    shape = platform::CursorShape::Normal;
  presenter().set_cursor(shape);
}

CursorLines cursor_lines() { return cursor_now; }

void beep() { presenter().beep(); }

void toolkit_reset() {
  MouseState = 0;
  keyboard_base = kNoBase;
  fkey_last_scan = 0x44;
  click_col = click_row = 0;
  cursor_read = false;
  saved_cursor = CursorLines{0, 0};
  display_cursor = kColourCursor;
  cursor_now = kColourCursor;
  insert_mode = 0;
  pulldown_from_bar = 0;
}
