// The shared fixture of the routine tests: a fresh program state, the virtual screen
// and keyboard, and the simulated board at 0x378 installed as port and clock (virtual
// time), with an empty socket and the register writes recorded. One per test.
// The port shadows start in the idle state the program leaves them in after its
// start-up (power_up, power_off), matching the board's registers.
//
//   Rig rig;
//   sim::Chip* chip = rig.insert("27C256");   // a fresh, erased chip, wired for it
//   rig.vp.push_key(platform::keys::Enter);
//   eprom_program(1);
//   EXPECT_TRUE(rig.socket_unpowered());
//   EXPECT_EQ(chip->violations(), 0);
#pragma once
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/sim_port.h"
#include "platform/virtual_presenter.h"
#include "sim/board.h"
#include "sim/chip.h"

namespace sim {
// Readable failure messages for lists of register writes.
inline void PrintTo(const PortWrite& w, std::ostream* os) {
  *os << "{t=" << w.at << " 0x" << std::hex << w.address << " <- 0x" << int(w.value) << std::dec << "}";
}
}  // namespace sim

namespace rig_detail {
struct Parts {
  Parts();
  std::unique_ptr<sim::Board> board_owner;
  std::unique_ptr<platform::SimPort> port_owner;
};
}  // namespace rig_detail

struct Rig : private rig_detail::Parts {
  Rig();   // VirtualPresenter, console, toolkit, state and buffer reset; board installed
  ~Rig();  // everything uninstalled again
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  platform::VirtualPresenter vp;
  sim::Board& board;

  // A fresh chip of a catalogue device (sim::make_chip), wired for it; nullptr (and
  // an empty socket) when no model exists.
  sim::Chip* insert(std::string_view device_name);
  // A chip of the test's own making, wired as the named device.
  void insert(std::unique_ptr<sim::Chip> chip, std::string_view device_name);
  sim::Chip* chip() const { return board.chip(); }

  bool socket_unpowered() const;  // Vcc and Vpp off now
  std::string screen() const;     // the screen as text (platform::screen_text())

  sim::Time now() const { return board.now(); }  // simulated ns
  const std::vector<sim::PortWrite>& writes() const { return board.writes(); }
  void clear_writes() { board.clear_writes(); }
};

// A chip for tests of the board and the port: records what it sees and drives a chosen
// byte while it is powered with CE and OE low, and a chosen level on its serial output.
struct ProbeChip : sim::Chip {
  std::optional<uint8_t> drive;  // nullopt: outputs never on
  bool serial = true;            // serial_out()
  sim::SocketPins pins;
  sim::Time last = 0;            // time of the last pins_changed()
  int calls = 0;                 // pins_changed() calls

  std::string_view type() const override { return "probe"; }
  void pins_changed(const sim::SocketPins& p, sim::Time now) override {
    pins = p;
    last = now;
    ++calls;
  }
  std::optional<uint8_t> bus_out(sim::Time) override {
    if (pins.vcc && !pins.ce_n && !pins.oe_n) return drive;
    return std::nullopt;
  }
  bool serial_out(sim::Time) override { return serial; }
  std::vector<uint8_t> contents() const override { return {}; }
  void load_contents(const std::vector<uint8_t>&) override {}
};
