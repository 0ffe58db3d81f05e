/*
 * Defines the shared state and windows; a reset leaves the windows untouched.
 */
#include "app/state.h"

#include "app/status_panel.h"

ProgramState ps;
Window info_window;
Window progress_window;
Window conf_window;

void state_reset() {
  ps = ProgramState{};
  ps.dip_pattern = dip_pattern_text(1);
}
