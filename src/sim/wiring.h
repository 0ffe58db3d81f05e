// The board's DIP switches: how the board's lines reach the pins of each catalogue
// device. One table, one row a device (wiring.cpp).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "sim/chip.h"

namespace sim {

// What kind of socket the switches make.
enum class SocketKind : uint8_t {
  None,       // nothing routed: the socket pins stay unpowered
  Parallel,   // byte-wide: address register, data bus, CE/OE/WE/PGM, Vpp
  I2c,        // 24Cxx: SCL, SDA, pin 7
  Microwire,  // 93Cxx: CS, SK, DI, DO
  Pic,        // PIC: clock, data, MCLR
};

// Where the board's strobe goes on a byte-wide device.
enum class StrobeTo : uint8_t {
  Ce,   // chip enable; PGM (if any) held high
  Pgm,  // program input; CE tied low
  We,   // write enable; CE tied low
};

// Where the Vpp rail goes.
enum class VppTo : uint8_t {
  None,   // no programming-voltage pin (the rail is not connected)
  Pin1,   // a Vpp pin of its own (pin 1 on the 28/32-pin parts, MCLR on a PIC)
  OeVpp,  // shared OE/Vpp pin: while the rail is on it carries Vpp and OE is inactive
};

struct Wiring {
  std::string_view device;    // catalogue name, "" for an empty socket
  SocketKind kind = SocketKind::None;
  uint8_t address_bits = 0;   // address pins A0.. that are connected
  StrobeTo strobe = StrobeTo::Ce;
  VppTo vpp = VppTo::None;
};

// The row of a catalogue device name as the Device menu stores it ("27C256",
// "AT29C010A (128)", "24C16" ...). Unknown names get the empty wiring (kind None).
Wiring wiring_for(std::string_view device_name);

// The levels at the chip's pins for the board's lines. Cheap: called on every change.
SocketPins route(const Wiring& wiring, const BoardLines& lines);

// Every row of the table (tests walk it).
std::span<const Wiring> wiring_table();

}  // namespace sim
