// --sim-fault on the simulated board: one of the chip models' own fault settings put
// into the chip in the socket (or the board taken off the cable), so that a script's
// failure paths can be rehearsed.
#pragma once
#include <span>
#include <string>

#include "app/batch/request.h"

// Applies the faults to the simulated board and the chip in its socket. "" or the
// message of a fault that the chip in the socket does not have (a usage error).
std::string apply_sim_faults(std::span<const SimFault> faults);
// Takes the cell faults out of the chip in the socket again, at the end of the run: the
// --socket file keeps what the chip holds, not what the faults make it read.
void clear_sim_faults();
