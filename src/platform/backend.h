// Chooses and starts the port backend and the clock: the simulated board (default),
// ppdev or direct I/O. Only the entry point and the platform layer know which one runs.
#pragma once
#include <string>

namespace platform {

// A step of this layer that can fail returns false and leaves a message for the user in
// its error argument (cleared when the step succeeds).

struct BackendOptions {
  std::string port = "sim";                 // sim, parport, io
  std::string lpt1_device = "/dev/parport0";
  std::string lpt2_device = "/dev/parport1";
  std::string trace_file;                   // --trace=FILE.vcd, empty = none
  std::string socket_spec;                  // --socket=TYPE[:FILE], empty = follow the Device menu
  bool realtime = false;                    // simulated board waits in real time
};

// Installs the port I/O and the clock. False, with a message for stderr in error (the
// program then exits without touching the terminal).
bool backend_start(const BackendOptions& options, std::string& error);
// At exit, after the power_off state was written: releases devices, writes the
// socket file back when the chip changed, closes the trace. False, with the message of
// a socket file that could not be saved in error.
bool backend_stop(std::string& error);
// From a signal handler: every real port opened goes to the power_off state at once
// (address register included). Async-signal-safe; nothing on the simulated board.
void backend_emergency_off();
// From a fault signal's handler, after backend_emergency_off(): the trace's buffered
// samples and one of the power-off state go to its file. Async-signal-safe.
void backend_emergency_trace();
// The first write error of the trace that the last backend_stop() closed, or "".
const std::string& backend_trace_error();
// Where the port thread may wait for the trace's writer when it falls behind: between
// sector loads, outside programming pulses and timed sequences. Costs a load and a
// compare when the writer keeps up.
void trace_safe_point();

}  // namespace platform
