// The Progsettings commands. The two number dialogs share one edit text and open
// info_window at their own place.
#include "app/options.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/state.h"
#include "app/status_panel.h"
#include "ui/input_line.h"

namespace {

constexpr int16_t kEditCells = 11;
char edit_text[132];  // shared by both dialogs, emptied after each use

void open_dialog(int16_t width) {
  win_open(info_window, 38, 3, width, 3, nullptr, make_attr(15, 9), make_attr(0, 7),
           make_attr(3, 1), 1);
  win_clear(info_window);
}

void close_dialog() {
  win_close(info_window);
  edit_text[0] = '\0';
}

// Leading blanks, an optional sign, then decimal digits up to the first non-digit;
// 0 without digits; the value wraps to 16 bits.
int16_t decimal_value(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint16_t value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
    value = static_cast<uint16_t>(value * 10 + (*text - '0'));
  if (negative) value = static_cast<uint16_t>(-value);
  return static_cast<int16_t>(value);
}

// A hexadecimal number as the "%lX" conversion reads it; false when none is there.
bool hex_value(const char* text, uint32_t& value) {
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 16);
  if (end == text) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

// A flag that is not 0 becomes 0, else 1; its text follows; the panel shows it.
void toggle(uint16_t& flag, std::string& text, const char* on_text, const char* off_text) {
  flag = flag != 0 ? 0 : 1;
  text = flag != 0 ? on_text : off_text;
  status_redraw();
}

}  // namespace

void method_express() {
  ps.express = 1;
  ps.method_text = "express";
  status_redraw();
}

void method_normal() {
  ps.express = 0;
  ps.method_text = "normal";
  status_redraw();
}

void burn_time_dialog() {
  open_dialog(25);
  std::snprintf(edit_text, sizeof edit_text, "%d", ps.burn_time);
  win_printf(info_window, "time(ms):");
  int16_t result = -1;
  input_line(info_window, kEditCells, edit_text, result);
  if (result != -1) {
    ps.burn_time = decimal_value(edit_text);
    ps.burn_time_text = edit_text;
    status_redraw();
  }
  close_dialog();
}

void offset_dialog() {
  open_dialog(26);
  std::snprintf(edit_text, sizeof edit_text, "%.6lX",
                static_cast<unsigned long>(ps.address_offset));
  win_printf(info_window, "offset(HEX):");
  int16_t result = -1;
  input_line(info_window, kEditCells, edit_text, result);
  if (result != -1) {
    uint32_t value = 0;
    if (hex_value(edit_text, value)) ps.address_offset = value;
    ps.offset_text = edit_text;
    status_redraw();
  }
  close_dialog();
}

void pin7_toggle() { toggle(ps.i2c_pin7_high, ps.pin7_text, "high", "low"); }

void fast_erase_toggle() { toggle(ps.fast_erase, ps.fast_erase_text, "on", "off"); }
