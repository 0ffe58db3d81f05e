// The status panel: what the buffer holds, the selected device, the options, the port,
// and the DIP switches of the board as the selected device needs them.
#include "shell/status_panel.h"

#include <array>

#include "shell/dialog.h"
#include "shell/state.h"

Window status_window;

namespace {

constexpr char kUp = '\xDF';    // upper half block: switch drawn up
constexpr char kDown = '\xDC';  // lower half block: switch drawn down
constexpr char kBar = '\xB3';   // vertical line between the switches

struct DipPattern {
  int number;
  const char* switches;  // switches 1 to 12, U = up, D = down
};

constexpr std::array<DipPattern, 10> kPatterns{{
    {1, "UUDUDUDDUDUD"},
    {2, "UUDUDUDDUDUD"},
    {3, "UUDDUUDUUDUD"},
    {4, "DDUDUDUUUDUD"},
    {5, "DDDUDUDDUDUD"},
    {6, "DDDDUUDUUDUD"},
    {7, "DDUDUUDDDUUD"},
    {9, "DDDDDDUUUDUD"},
    {10, "DDUDUUDUDUDU"},
    {12, "DDUDUUDDDUDU"},
}};

}  // namespace

std::string dip_pattern_text(int pattern) {
  const char* switches = nullptr;
  for (const DipPattern& p : kPatterns)
    if (p.number == pattern) switches = p.switches;
  std::string row = " ";
  for (int k = 0; k < 12; ++k) {
    row += kBar;
    row += switches == nullptr ? ' ' : switches[k] == 'U' ? kUp : kDown;
  }
  row += kBar;
  return row;
}

namespace {
constexpr int kValueWidth = 17;  // interior 30, label 12, one cell kept free
}  // namespace

void status_redraw() {
  win_close(status_window);
  dialog_open(status_window, 19, 10, 32, 14, "STATUS", 1, make_attr(3, 4));
  win_clear(status_window);

  struct Line {
    const char* label;
    const std::string& value;
  };
  const Line lines[] = {
      {"    buffer: ", ps.buffer_state_text}, {"    device: ", ps.device_name},
      {"    method: ", ps.method_text},       {"  burntime: ", ps.burn_time_text},
      {"    offset: ", ps.offset_text},       {"   24Cpin7: ", ps.pin7_text},
      {" fastErase: ", ps.fast_erase_text},   {"       lpt: ", ps.port_name},
  };
  win_printf(status_window, "\n");
  // A value is cut to the rest of its row (a long file name would otherwise wrap and
  // push the panel's lines down); one cell stays free so the line end does not wrap.
  for (const Line& line : lines)
    win_printf(status_window, "%s%.*s\n", line.label, kValueWidth, line.value.c_str());
  win_printf(status_window, "     DIPswitch Settings\n ");
  win_printf(status_window, "%s", ps.dip_pattern.c_str());
  // The digit row wraps after the pattern row, so digit k stands under switch k.
  win_printf(status_window, "      1 2 3 4 5 6 7 8 9 0 1 2");
}
