// The text screen as a cell array. Every write is clipped to the screen, so no caller
// can reach outside the array, whatever coordinates it passes.
#include "platform/console.h"

#include <array>
#include <cstring>

#include "platform/presenter.h"

namespace platform {
namespace {

constexpr uint8_t kResetAttr = 0x07;
constexpr Cell kBlank{' ', kResetAttr};

constexpr std::array<Cell, kScreenWidth * kScreenHeight> blank_screen() {
  std::array<Cell, kScreenWidth * kScreenHeight> a{};
  for (auto& c : a) c = kBlank;
  return a;
}

std::array<Cell, kScreenWidth * kScreenHeight> cells = blank_screen();
ConsoleState st{1, 1, kScreenWidth, kScreenHeight, kResetAttr, 1, 1};
uint64_t generation = 0;

bool on_screen(int col, int row) {
  return col >= 1 && col <= kScreenWidth && row >= 1 && row <= kScreenHeight;
}

Cell& at(int col, int row) { return cells[(row - 1) * kScreenWidth + (col - 1)]; }

int vp_width() { return st.right - st.left + 1; }
int vp_height() { return st.bottom - st.top + 1; }

void fill_row(int row, int left, int right, Cell c) {
  for (int col = left; col <= right; ++col) at(col, row) = c;
}

// Moves the viewport's lines up by one; the new bottom line is blank in the attribute.
void scroll_up() {
  const size_t n = static_cast<size_t>(vp_width()) * sizeof(Cell);
  for (int row = st.top; row < st.bottom; ++row)
    std::memmove(&at(st.left, row), &at(st.left, row + 1), n);
  fill_row(st.bottom, st.left, st.right, Cell{' ', st.attr});
}

void line_feed() {
  if (st.cursor_y < vp_height())
    ++st.cursor_y;
  else
    scroll_up();
}

// One character of tty output, without bumping the generation.
void put(char ch) {
  switch (ch) {
    case '\r':
      st.cursor_x = 1;
      return;
    case '\n':
      line_feed();
      return;
    case '\b':
      if (st.cursor_x > 1) --st.cursor_x;
      return;
    case '\a':
      presenter().beep();
      return;
    default:
      at(st.left + st.cursor_x - 1, st.top + st.cursor_y - 1) =
          Cell{static_cast<uint8_t>(ch), st.attr};
      if (++st.cursor_x > vp_width()) {
        st.cursor_x = 1;
        line_feed();
      }
  }
}

}  // namespace

void con_reset() {
  cells = blank_screen();
  st = ConsoleState{1, 1, kScreenWidth, kScreenHeight, kResetAttr, 1, 1};
  ++generation;
}

ConsoleState con_query() { return st; }

void con_restore(const ConsoleState& s) {
  con_set_viewport(s.left, s.top, s.right, s.bottom);
  st.attr = s.attr;
  con_goto(s.cursor_x, s.cursor_y);
}

// An invalid rectangle is ignored; a valid one homes the cursor.
void con_set_viewport(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kScreenWidth || bottom > kScreenHeight || left > right ||
      top > bottom)
    return;
  st.left = left;
  st.top = top;
  st.right = right;
  st.bottom = bottom;
  st.cursor_x = 1;
  st.cursor_y = 1;
  ++generation;
}

void con_set_attr(uint8_t attr) { st.attr = attr; }
uint8_t con_attr() { return st.attr; }

// The cursor is kept inside the viewport: a position past an edge stops at the edge.
void con_goto(int x, int y) {
  st.cursor_x = x < 1 ? 1 : (x > vp_width() ? vp_width() : x);
  st.cursor_y = y < 1 ? 1 : (y > vp_height() ? vp_height() : y);
  ++generation;
}

int con_where_x() { return st.cursor_x; }
int con_where_y() { return st.cursor_y; }

void con_putc(char c) {
  put(c);
  ++generation;
}

void con_write(const char* text, size_t n) {
  for (size_t i = 0; i < n; ++i) put(text[i]);
  ++generation;
}

void con_puts(const char* text) { con_write(text, std::strlen(text)); }

void con_clear() {
  for (int row = st.top; row <= st.bottom; ++row)
    fill_row(row, st.left, st.right, Cell{' ', st.attr});
  st.cursor_x = 1;
  st.cursor_y = 1;
  ++generation;
}

// Cells off the screen read as blanks and are not written back.
void con_save_rect(int left, int top, int right, int bottom, uint8_t* out) {
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col) {
      const Cell c = on_screen(col, row) ? at(col, row) : kBlank;
      *out++ = c.ch;
      *out++ = c.attr;
    }
}

void con_restore_rect(int left, int top, int right, int bottom, const uint8_t* in) {
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col, in += 2)
      if (on_screen(col, row)) at(col, row) = Cell{in[0], in[1]};
  ++generation;
}

const Cell& con_cell(int col, int row) {
  static const Cell outside = kBlank;
  return on_screen(col, row) ? at(col, row) : outside;
}

const Cell* con_cells() { return cells.data(); }
uint64_t con_generation() { return generation; }

}  // namespace platform
