// tarn check --timing: how the port and the system behave on this machine, and what
// that means for the loads that must hold together (AT29C sectors, protection
// command sequences).
#pragma once
#include <cstdio>

// Drives the port (socket unpowered: the idle state written again and again) for a few
// seconds, without and, where it can be had, with real-time scheduling, and prints the
// figures and what follows from them on out (standard output, or standard error when it
// holds the JSON of --json). On the simulated board the figures are the simulated
// board's, and it says so. Returns 0.
int timing_check(bool simulated, std::FILE* out);
