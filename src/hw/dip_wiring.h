// What the board's DIP switch patterns connect on the parallel socket: for each pattern
// number the status panel draws (core/dip_pattern.h), which of the board's lines reach
// which pins of the chip. The serial and PIC devices use the blank pattern, which shows
// no setting and has no row here.
//
// The pins are named for what they are on the parts of the pattern: the byte-wide parts
// share one pinout family, where the program input of an EPROM (PGM) and the write enable
// of an EEPROM or a flash part (WE) sit on the same pin (27 of a 28-pin part, 31 of a
// 32-pin one), and the Vpp pin of the 12 V parts is pin 1 or the shared OE/Vpp pin.
#pragma once
#include <cstdint>
#include <span>

// Where a pattern takes the board's chip_strobe.
enum class DipStrobe : uint8_t {
  ChipEnable,  // the CE pin
  PgmOrWe,     // the PGM / WE pin; CE is tied low
};

// Where a pattern takes the Vpp rail.
enum class DipVpp : uint8_t {
  None,   // nowhere
  Pin1,   // pin 1, the Vpp pin of the parts that have one
  OeVpp,  // the shared OE/Vpp pin (2732, x512)
};

struct DipWiring {
  int pattern;
  uint8_t address_lines;  // board lines A0.. that reach the socket's address pins
  DipStrobe strobe;
  DipVpp vpp;
};

// Every pattern of the parallel socket, by number.
std::span<const DipWiring> dip_wirings();
// The row of a pattern number, or nullptr (the blank pattern, or no such pattern).
const DipWiring* dip_wiring(int pattern);
