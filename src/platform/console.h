// The PC text screen: an 80 x 25 array of {CP437 character, attribute} cells with a
// viewport, a current attribute and a text cursor. The toolkit draws only through
// these primitives; a presenter (terminal or virtual) shows the array.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr int kScreenWidth = 80;
constexpr int kScreenHeight = 25;

struct Cell {
  uint8_t ch;
  uint8_t attr;
};

// Viewport (1-based screen rectangle, edges included), attribute and cursor
// (1-based, relative to the viewport).
struct ConsoleState {
  int left, top, right, bottom;
  uint8_t attr;
  int cursor_x, cursor_y;
};

void con_reset();  // whole-screen viewport, attribute 0x07, blank screen, cursor (1,1)
ConsoleState con_query();
void con_restore(const ConsoleState& s);

void con_set_viewport(int left, int top, int right, int bottom);
void con_set_attr(uint8_t attr);
uint8_t con_attr();
void con_goto(int x, int y);
int con_where_x();
int con_where_y();

// Tty-style output inside the viewport: wrap, CR, LF, BS, BEL, scroll.
void con_putc(char c);
void con_write(const char* text, size_t n);
void con_puts(const char* text);

void con_clear();  // blanks in the current attribute over the viewport, cursor to (1,1)

// Save/restore a screen rectangle (screen coordinates, 1-based, edges included) as
// (character, attribute) byte pairs, row by row.
void con_save_rect(int left, int top, int right, int bottom, uint8_t* out);
void con_restore_rect(int left, int top, int right, int bottom, const uint8_t* in);

// Direct access for presenters and tests (screen coordinates, 1-based).
const Cell& con_cell(int col, int row);
const Cell* con_cells();  // row-major kScreenWidth * kScreenHeight
uint64_t con_generation();  // changes whenever a cell changes

}  // namespace platform
