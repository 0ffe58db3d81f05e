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
// the board's time. With realtime set the board's time follows the real time: a wait
// lasts until the real time has caught up with the board's, port accesses wait while
// the board is more than kRealtimeSlackNs ahead (loops without waits), and real time
// that runs ahead (idle at the menu, a slow host) is not banked for later waits.
class SimPort : public PortIo, public Clock {
 public:
  static constexpr uint64_t kRealtimeSlackNs = 1000000;

  explicit SimPort(sim::Board& board, bool realtime = false)
      : board_(board), realtime_(realtime), anchor_real_(real_.now_ns()), anchor_board_(board.now()) {}
  void out(uint16_t address, uint8_t value) override {
    if (realtime_) [[unlikely]] return out_paced(address, value);
    board_.out(address, value);
  }
  uint8_t in(uint16_t address) override {
    if (realtime_) [[unlikely]] return in_paced(address);
    return board_.in(address);
  }
  void wait_ticks(uint32_t ticks) override;
  uint64_t now_ns() override { return board_.now(); }
  sim::Board& board() { return board_; }

 private:
  // The real time at which the board's time now is due.
  uint64_t due() const { return anchor_real_ + (board_.now() - anchor_board_); }
  // Real time ahead of the board by more than the slack: the board's time is tied to
  // the real time anew. Returns whether it was.
  bool reanchor(uint64_t real_now);
  void keep_pace();
  // The accesses with --realtime, kept out of the plain access path.
  [[gnu::noinline]] void out_paced(uint16_t address, uint8_t value);
  [[gnu::noinline]] uint8_t in_paced(uint16_t address);

  sim::Board& board_;
  bool realtime_;
  RealClock real_;
  uint64_t anchor_real_;   // --realtime: the board's time anchor_board_ was due at the
  uint64_t anchor_board_;  // real time anchor_real_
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
// Returns "" or a message.
std::string socket_fix(std::string_view socket_arg);
// Writes the fixed chip's contents back to its FILE when they changed (or the file did
// not hold the whole chip), and unlocks it. Returns "" or a message.
std::string socket_save();
// Unlocks FILE without saving (a start that failed later on).
void socket_discard();
// Forgets every chip kept for the run.
void socket_reset();

}  // namespace platform
