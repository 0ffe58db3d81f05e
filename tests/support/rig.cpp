/*
 * Points the platform's global presenter, port, clock and socket hooks at objects a Rig owns,
 * after resetting program state, and clears them when it dies. Since the hooks are global, a
 * second live Rig would take them over from the first.
 */
#include "support/rig.h"

#include "buffer/buffer.h"
#include "core/state.h"
#include "hw/port.h"
#include "platform/console.h"
#include "platform/pit.h"
#include "ui/window.h"

// The port is built from *board_owner, so board_owner must stay declared first.
rig_detail::Parts::Parts()
    : board_owner(std::make_unique<sim::Board>()),
      port_owner(std::make_unique<platform::SimPort>(*board_owner)) {}

// Parts is a base class so that the board exists before the reference binds to it.
Rig::Rig() : board(*board_owner) {
  platform::set_presenter(&vp);
  platform::con_reset();
  toolkit_reset();
  state_reset();
  buffer_reset();
  platform::pit_reset();
  ps.control_shadow = board.control_register();
  ps.data_shadow = board.data_register();
  platform::set_port_io(port_owner.get());
  platform::set_clock(port_owner.get());
  platform::socket_attach(&board);
  board.set_recording(true);
}

// Runs before vp and the board are destroyed, so the hooks don't outlive them.
Rig::~Rig() {
  platform::socket_attach(nullptr);
  platform::set_port_io(nullptr);
  platform::set_clock(nullptr);
  platform::set_presenter(nullptr);
}

sim::Chip* Rig::insert(std::string_view device_name) {
  platform::socket_insert(device_name, sim::make_chip(device_name));
  return board.chip();
}

void Rig::insert(std::unique_ptr<sim::Chip> chip, std::string_view device_name) {
  platform::socket_insert(device_name, std::move(chip));
}

bool Rig::socket_unpowered() const { return !board.lines().vcc && !board.lines().vpp; }

std::string Rig::screen() const { return platform::screen_text(); }
