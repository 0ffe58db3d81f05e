// The status panel: what the buffer holds, the selected device, the options, the port,
// and the DIP switches of the board as the selected device needs them (their row from
// core/dip_pattern.h).
#include "screen/status_panel.h"


#include "core/state.h"
#include "screen/dialog.h"

Window status_window;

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
