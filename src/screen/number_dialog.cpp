/*
 * Runs a one-field edit dialog in info_window and hands the edited text to a callback before the
 * window closes. The offset dialog builds on it: ps.address_offset goes in as hex text and comes
 * back parsed. Text without a hex number leaves the address as it was.
 */
#include "screen/number_dialog.h"

#include <cstdio>
#include <cstdlib>

#include "core/state.h"
#include "screen/dialog.h"
#include "screen/status_panel.h"
#include "screen/windows.h"
#include "ui/input_line.h"

namespace {

constexpr int16_t kEditCells = 11;
char edit_text[132];  // shared by the dialogs, emptied after each use

// A hexadecimal number as the "%lX" conversion reads it; false when none is there.
bool hex_value(const char* text, uint32_t& value) {
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 16);
  if (end == text) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

void number_dialog(int16_t width, const char* prompt, const char* text,
                   void (*accept)(const char* edited)) {
  dialog_open(info_window, 38, 3, width, 3, nullptr, 0);
  win_clear(info_window);
  std::snprintf(edit_text, sizeof edit_text, "%s", text);
  win_printf(info_window, "%s", prompt);
  // If this is still -1 after the edit, the text is dropped and accept is not called.
  int16_t result = -1;
  input_line(info_window, kEditCells, edit_text, result);
  if (result != -1) accept(edit_text);
  win_close(info_window);
  // accept was given a pointer to this buffer, so it must copy whatever it keeps.
  edit_text[0] = '\0';
}

void offset_dialog() {
  char text[16];
  // Pads to at least six digits: 0x1F00 is offered as 001F00.
  std::snprintf(text, sizeof text, "%.6lX", static_cast<unsigned long>(ps.address_offset));
  number_dialog(26, "offset(HEX):", text, [](const char* edited) {
    uint32_t value = 0;
    if (hex_value(edited, value)) ps.address_offset = value;
    ps.offset_text = edited;
    status_redraw();
  });
}
