// Pick menus: a framed list of items with a highlighted one.
#pragma once
#include <cstdint>

// Declares a framed item list as one record and the calls that work on it. Each call takes the
// PickMenu by reference, so the position, colours, items, current item and saved cells pass from
// one call to the next through it. The title and items are pointers to constant text held
// elsewhere.
struct PickMenu {
  int16_t left = 0;
  int16_t top = 0;
  int16_t height = 0;
  int16_t width = 0;
  const char* title = nullptr;
  uint8_t title_attr = 0;
  uint8_t frame_attr = 0;
  uint8_t item_attr = 0;
  uint8_t selected_attr = 0;
  uint8_t disabled_attr = 0;
  uint8_t exit_keys = 0;
  uint8_t frame_style = 0;
  uint8_t current = 0;
  void (*help_handler)(int16_t) = nullptr;
  const char* const* items = nullptr;
  uint8_t* saved_cells = nullptr;
  uint8_t hotkey_attr = 0;
  uint32_t enabled_mask = 0;
};

// One flag for the whole program, outside the PickMenu; toolkit_reset puts it back to 0.
extern uint8_t pulldown_from_bar;

uint16_t pick_define(PickMenu& menu, const char* title, uint8_t title_attr, uint8_t frame_attr,
                     uint8_t item_attr, uint8_t selected_attr, uint8_t disabled_attr,
                     uint8_t exit_keys, uint8_t frame_style, const char* const* items,
                     uint8_t hotkey_attr);
uint16_t pick_open(PickMenu& menu, int16_t left, int16_t top);
int16_t pick_run(PickMenu& menu);
uint16_t pick_close(PickMenu& menu);
void pick_draw_item(int left, int top, PickMenu& menu, int item, bool highlighted);
uint16_t pick_read_key(PickMenu& menu);
void pick_next(PickMenu& menu);
void pick_prev(PickMenu& menu);
