// The menu bar: titles on the top screen line, each with its pull-down pick menu.
#pragma once
#include <cstdint>

#include "ui/pick_menu.h"

// Keeps a bar's settings together with what must last between runs. menu_bar_define makes it
// ready, menu_bar_run can then be called repeatedly, and menu_bar_close gives the screen back.
struct MenuBar {
  uint8_t bar_attr = 0;
  uint8_t title_attr = 0;
  uint8_t selected_attr = 0;
  const char* const* titles = nullptr;
  PickMenu* const* pulldowns = nullptr;
  void (*help_handler)(int16_t) = nullptr;
  // Title to resume at, counted from 1; 0 starts at the first.
  uint8_t current = 0;
  uint8_t active = 0;
  // Owned by the bar, so a copied MenuBar would share it.
  uint8_t* saved_line = nullptr;
  uint8_t hotkey_attr = 0;
};

uint16_t menu_bar_define(MenuBar& bar, uint8_t bar_attr, uint8_t title_attr, uint8_t selected_attr,
                         const char* const* titles, uint8_t hotkey_attr,
                         PickMenu* const* pulldowns);
uint16_t menu_bar_run(MenuBar& bar, int16_t& menu_out, int16_t& item_out);
uint16_t menu_bar_close(MenuBar& bar);
void menu_bar_draw_title(MenuBar& bar, int column, int index, bool highlighted);
void menu_bar_hotkey(MenuBar& bar, const int* positions, int& index, uint16_t& key);
void menu_bar_mouse(MenuBar& bar, const int* positions, int& index, uint16_t& key);
