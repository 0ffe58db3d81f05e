// Parallel EEPROMs 28C65 ... 28C040.
//
// Pins: Vcc, A0.., D0-D7, CE, OE, WE (no Vpp; RDY/BUSY and the 12 V chip erase are
// not reachable on this board and not modelled).
//
// Protocol:
//   read          CE L, OE L, WE H
//   byte write    WE pulse (or CE pulse) with OE H: address at the later falling edge,
//                 data at the earlier rising edge; then a load window of 150 us for
//                 more bytes of the same page, then the internal write cycle
//   page          bytes sharing the upper address bits (sizes in eeprom28.cpp); only the
//                 bytes loaded are written, erase before write is built in (bits go
//                 both ways); a byte for another page lands in the page being loaded
//                 (the chip uses only its low address bits) and is a violation
//   write cycle   busy for 0.6-1.0 x tWC (5 ms): reads give DATA polling (D7 inverted)
//                 and the toggle bit D6; writes are ignored
//   protection    AA->5555 55->2AAA A0->5555 before each load (turns it on);
//                 AA 55 80 AA 55 20 turns it off; off when the chip is new
//   inhibit       no Vcc, or less than 5 ms since Vcc came up
// The load, cycle and protection rules are shared with the AT29C (page_write.h).
#pragma once
#include <memory>
#include <span>
#include <string_view>

#include "sim/page_write.h"

namespace sim {

class Eeprom28 : public PageWriteChip {
 public:
  Eeprom28(std::string_view name, uint32_t size, uint32_t page_bytes);
  bool start_protected() override {
    protection = true;
    return true;
  }
};

// The parts of the family, one row a catalogue device.
struct Eeprom28Part {
  std::string_view name;
  uint32_t size;
  uint32_t page_bytes;  // 28C128 and 28C020 have no datasheet of their own here: the
                        // page of their neighbours
};
std::span<const Eeprom28Part> eeprom28_parts();

// A fresh 28C part of a catalogue name, or nullptr.
std::unique_ptr<Eeprom28> make_eeprom28(std::string_view name);

}  // namespace sim
