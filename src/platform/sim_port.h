// The simulated board as the platform's port and clock, and the simulated socket
// that follows the Device menu.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/pit.h"
#include "platform/port_io.h"
#include "sim/board.h"

namespace platform {

// Port accesses go to the board (each costs the board's access time); waits advance
// the board's time. With realtime set, waits also take their time for real.
class SimPort : public PortIo, public Clock {
 public:
  explicit SimPort(sim::Board& board, bool realtime = false)
      : board_(board), realtime_(realtime), real_start_(real_.now_ns()), sim_start_(board.now()) {}
  void out(uint16_t address, uint8_t value) override { board_.out(address, value); }
  uint8_t in(uint16_t address) override { return board_.in(address); }
  void wait_ticks(uint32_t ticks) override;
  uint64_t now_ns() override { return board_.now(); }
  sim::Board& board() { return board_; }

 private:
  sim::Board& board_;
  bool realtime_;
  RealClock real_;
  uint64_t real_start_;  // --realtime: the board's time is kept from running ahead of
  uint64_t sim_start_;   // the real time elapsed since these two instants
};

// The simulated board in use (by the running backend or a test), or nullptr.
sim::Board* sim_board();

// The socket layer: which board socket_select() fills.
void socket_attach(sim::Board* board);  // nullptr: detach (real backends, tests end)
// Puts a chip in the socket as the chip of that device (tests; replaces the chip the
// run kept for it).
void socket_insert(std::string_view device_name, std::unique_ptr<sim::Chip> chip);
// --socket=TYPE[:FILE]: hold this one chip whatever is selected; contents loaded from
// FILE now when it exists. FILE stays locked until socket_save or socket_discard.
// False, with the message in error.
bool socket_fix(std::string_view socket_arg, std::string& error);
// Writes the fixed chip's contents back to its FILE when they changed (or the file did
// not hold the whole chip), and unlocks it. False, with the message in error.
bool socket_save(std::string& error);
// Unlocks FILE without saving (a start that failed later on).
void socket_discard();
// Forgets every chip kept for the run.
void socket_reset();

}  // namespace platform
