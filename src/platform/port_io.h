// Single-byte port input and output, like the PC's IN and OUT instructions. The
// backend is the simulated board, ppdev, direct I/O or a test fake.
#pragma once
#include <cstdint>

namespace sim {
class Board;
}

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

void set_port_io(PortIo* io);  // nullptr: a port with nothing behind it (reads 0xFF)

// The accesses themselves (port_out, port_in) are inline in platform/direct_path.h,
// which the port path in hw/ includes.

}  // namespace platform
