// The Progsettings commands.
#include "app/options.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "core/state.h"
#include "screen/number_dialog.h"
#include "screen/status_panel.h"

namespace {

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
  char text[16];
  std::snprintf(text, sizeof text, "%d", ps.burn_time);
  number_dialog(25, "time(ms):", text, [](const char* edited) {
    ps.burn_time = decimal_value(edited);
    ps.burn_time_text = edited;
    status_redraw();
  });
}

void pin7_toggle() { toggle(ps.i2c_pin7_high, ps.pin7_text, "high", "low"); }

void fast_erase_toggle() { toggle(ps.fast_erase, ps.fast_erase_text, "on", "off"); }

void select_port(uint16_t data_addr, const char* name) {
  ps.port_data_addr = data_addr;
  ps.port_status_addr = static_cast<uint16_t>(data_addr + 1);
  ps.port_control_addr = static_cast<uint16_t>(data_addr + 2);
  ps.port_name = name;
  status_redraw();
}
