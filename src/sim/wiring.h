// The board's DIP switches: how the board's lines reach the pins of each catalogue
// device. One row a device, derived from the chip models' tables (wiring.cpp).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "sim/chip.h"

namespace sim {

// What kind of socket the switches make.
enum class SocketKind : uint8_t {
  None,       // nothing routed: the socket pins stay unpowered
  Parallel,   // address register, data bus, CE/OE/WE/PGM, Vpp
  I2c,        // 24Cxx: SCL, SDA, pin 7
  Microwire,  // 93Cxx: CS, SK, DI, DO
  Pic,        // PIC: clock, data, MCLR
};

// Where the board's strobe goes on a parallel device.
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

// The address register's outputs as they reach the pins the part has.
inline uint32_t wired_address(const Wiring& w, uint32_t address) {
  return address & ((1u << w.address_bits) - 1u);
}

// The levels at the chip's pins for the board's lines. Inline: the board calls it on
// every port write that changes a line.
inline SocketPins route(const Wiring& w, const BoardLines& l) {
  SocketPins p;
  p.vcc = l.vcc;
  switch (w.kind) {
    case SocketKind::None:
      p.vcc = false;
      return p;
    case SocketKind::Parallel: {
      p.address = wired_address(w, l.address);
      p.bus_driven = l.data_drive;
      p.bus = l.data;
      p.oe_n = l.data_drive;
      switch (w.vpp) {
        case VppTo::None: break;
        case VppTo::Pin1: p.vpp = l.vpp; break;
        case VppTo::OeVpp:
          p.vpp = l.vpp;
          if (l.vpp) p.oe_n = true;  // the pin carries Vpp: outputs off
          break;
      }
      switch (w.strobe) {
        case StrobeTo::Ce: p.ce_n = !l.strobe; p.pgm_n = true; break;
        case StrobeTo::Pgm: p.pgm_n = !l.strobe; p.ce_n = false; break;
        case StrobeTo::We: p.we_n = !l.strobe; p.ce_n = false; break;
      }
      return p;
    }
    case SocketKind::I2c:
      p.clock = (l.data & 0x02) != 0;
      p.data = l.data_drive ? (l.data & 0x01) != 0 : true;
      p.pin7 = !l.strobe;
      return p;
    case SocketKind::Microwire:
      p.cs = !l.strobe;
      p.clock = (l.data & 0x02) != 0;
      p.data = (l.data & 0x01) == 0;
      return p;
    case SocketKind::Pic:
      p.vpp = l.vpp;
      p.clock = (l.data & 0x02) != 0;
      p.data = (l.data & 0x01) != 0;
      return p;
  }
  return p;
}

// Every row of the table: one for each device a chip model exists for.
std::span<const Wiring> wiring_table();

}  // namespace sim
