/*
 * Defines the run's record and restores its defaults, switch row included.
 */
#include "shell/state.h"

#include "shell/status_panel.h"

ProgramState ps;

void state_reset() {
  ps = ProgramState{};
  ps.dip_pattern = dip_pattern_text(1);
}
