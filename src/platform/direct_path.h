// The port access path and the short waits, inline: on the simulated board (without
// --realtime) an access is the board's access and a short wait its time advancing,
// with no virtual call in between; on any other backend the access goes through the
// PortIo installed. This is the one header of the program outside platform/ that
// knows the board: hw/port.cpp, the port path, includes it, and platform/ itself.
// The routines wait through pit_delay (platform/pit.h), which is this wait called.
#pragma once
#include <cstdint>

#include "platform/pit.h"
#include "platform/port_io.h"
#include "sim/board.h"

namespace platform {

extern PortIo* g_port_io;
extern sim::Board* g_port_board;   // g_port_io->direct_board(), kept by set_port_io
extern sim::Board* g_clock_board;  // clock().direct_board(), kept by set_clock

inline void port_out(uint16_t address, uint8_t value) {
  if (g_port_board) g_port_board->out(address, value);
  else g_port_io->out(address, value);
}
inline uint8_t port_in(uint16_t address) {
  if (g_port_board) return g_port_board->in(address);
  return g_port_io->in(address);
}

// A wait too short to show the screen on the simulated board is its time advancing.
inline void pit_delay_direct(uint16_t ticks) {
  if (g_clock_board && ticks < kScreenWaitTicks) {
    if (ticks != 0) g_clock_board->advance(ticks_to_ns(ticks));
    return;
  }
  pit_delay_on_clock(ticks);
}

inline uint64_t now_ns_direct() { return g_clock_board ? g_clock_board->now() : clock().now_ns(); }

}  // namespace platform
