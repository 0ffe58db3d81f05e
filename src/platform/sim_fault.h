// Rehearsed faults of the simulated backend (--sim-fault): one of the chip models' own
// fault settings put into the chip in the socket, or the board taken off the cable,
// the socket emptied, the program preempted at a strobe, so that a script's failure
// paths can be rehearsed.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace platform {

// A fault the simulated board or its chip is given for one run.
enum class FaultKind : uint8_t {
  StuckHigh,    // bits ARG (default 0x01) of ADDRESS always read 1
  StuckLow,     // bits ARG (default 0x01) of ADDRESS always read 0
  Slow,         // ADDRESS needs ARG (default 8) times the pulses or erase of a cell
  NeverErases,  // no bit of the chip goes back to 1
  WrongId,      // the chip's ID read gives manufacturer ADDRESS and device ARG
  EmptySocket,  // nothing in the socket
  NoBoard,      // nothing on the port: the board does not answer
  Protected,    // the chip starts with its software data protection on (28C)
  Flaky,        // bits ARG of ADDRESS invert on every read (parallel and serial EEPROMs)
  Preempt,      // the board's clock jumps ARG microseconds before the strobe at ADDRESS, once
};
struct FaultKindInfo {
  FaultKind kind;
  const char* name;
  bool needs_address;  // ADDRESS is required (else not taken)
  bool takes_arg;
  bool needs_arg;
  uint32_t default_arg;
  const char* description;
};
std::span<const FaultKindInfo> fault_kinds();

struct SimFault {
  FaultKind kind;
  uint32_t address = 0;
  uint32_t arg = 0;
};

// Applies the faults to the simulated board and the chip in its socket. "" or the
// message of a fault that the chip in the socket does not have (a usage error).
std::string sim_faults_apply(std::span<const SimFault> faults);
// Takes the cell faults out of the chip in the socket again, at the end of the run: the
// --socket file keeps what the chip holds, not what the faults make it read.
void sim_faults_clear();

}  // namespace platform
