/*
 * Holds the run's shared state and its reset.
 */
#include "core/state.h"

#include "core/dip_pattern.h"

ProgramState ps;

// A fresh record has an empty dip_pattern, so it is filled here.
void state_reset() {
  ps = ProgramState{};
  ps.dip_pattern = dip_pattern_text(1);
}
