// Framed text windows that save and restore what they cover; keyboard, mouse,
// cursor shape and beep.
#pragma once
#include <cstdint>

// Key words in the BIOS form: scan code << 8 | character.
constexpr uint16_t KEY_MOUSE_LEFT = 0xE000;   // left button released
constexpr uint16_t KEY_MOUSE_RIGHT = 0xE100;  // right button released
constexpr uint16_t toggle_mouse_key = 0x3200; // Alt-M

struct Window {
  int16_t is_open = 0;
  uint8_t* saved_cells = nullptr;
  char* title = nullptr;
  int16_t cursor_x = 0;
  int16_t cursor_y = 0;
  int16_t height = 0;
  int16_t width = 0;
  int16_t left = 0;
  int16_t top = 0;
  uint8_t frame_attr = 0;
  uint8_t title_attr = 0;
  uint8_t text_attr = 0;
  uint8_t frame_style = 0;
};

uint8_t make_attr(uint16_t foreground, uint16_t background);

uint16_t win_open(Window& w, int16_t left, int16_t top, int16_t width, int16_t height,
                  const char* title, uint8_t frame_attr, uint8_t text_attr, uint8_t title_attr,
                  uint8_t frame_style);
uint16_t win_clear(Window& w);
uint16_t win_printf(Window& w, const char* format, ...) __attribute__((format(printf, 2, 3)));
uint16_t win_close(Window& w);

void draw_frame(int left, int top, int width, int height, uint8_t frame_attr, uint8_t title_attr,
                uint8_t frame_style, const char* title);
void draw_text_at(int column, int row, const char* text);

uint16_t read_key();
uint16_t key_service(uint16_t function);
uint16_t set_mouse_use(uint16_t mode);
void click_position(int16_t& column, int16_t& row);
void detect_keyboard();
void set_cursor_shape(uint16_t mode);  // 0 normal, 1 large, 2 hidden
void beep();

// The text cursor as the start and end scan lines of a PC display; a start line with
// bit 5 set hides it. display_cursor is the shape the display has before the first
// set_cursor_shape (a colour display's by default; 11 to 12 on a monochrome one).
struct CursorLines {
  uint8_t start, end;
};
constexpr CursorLines kColourCursor{6, 7};
extern CursorLines display_cursor;
CursorLines cursor_lines();  // the lines set last

// Toolkit input state (zero at program start); exposed for tests.
extern uint8_t MouseState;
extern uint16_t fkey_last_scan;
// Back to the program-start state (tests): mouse not detected, keyboard not chosen,
// fkey_last_scan 0x44, cursor shape not read, insert_mode 0, pulldown_from_bar 0.
void toolkit_reset();
