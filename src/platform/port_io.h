// Single-byte port input and output, like the PC's IN and OUT instructions. The
// backend is the simulated board, ppdev, direct I/O or a test fake.
#pragma once
#include <cstdint>

#include "sim/board.h"

namespace platform {

class PortIo {
 public:
  virtual ~PortIo() = default;
  virtual void out(uint16_t address, uint8_t value) = 0;
  virtual uint8_t in(uint16_t address) = 0;
  // From a signal handler: every real port this backend has opened goes to the
  // board's idle state at once. Async-signal-safe; nothing for other backends.
  virtual void emergency_idle() {}
  // The simulated board when an access through this port is exactly an access of
  // the board and nothing more, or nullptr. The access path then calls the board
  // itself, without a virtual call per access.
  virtual sim::Board* direct_board() { return nullptr; }
};

extern PortIo* g_port_io;
extern sim::Board* g_port_board;  // g_port_io->direct_board(), kept by set_port_io

void set_port_io(PortIo* io);  // nullptr: a port with nothing behind it (reads 0xFF)

inline void port_out(uint16_t address, uint8_t value) {
  if (g_port_board) g_port_board->out(address, value);
  else g_port_io->out(address, value);
}
inline uint8_t port_in(uint16_t address) {
  if (g_port_board) return g_port_board->in(address);
  return g_port_io->in(address);
}

}  // namespace platform
