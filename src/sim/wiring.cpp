// The socket wiring of every catalogue device, as the board's DIP switches make it.
//
// Parallel devices: the address register drives A0.. (only the pins the part has),
// the data register drives the data pins while data_drive is 1, and OE follows
// data_drive (outputs on while the board reads). The strobe goes to CE, to PGM (CE tied
// low) or to WE (CE tied low); the Vpp rail goes to pin 1, to the shared OE/Vpp pin, or
// nowhere.
//
// Serial devices:
//   24Cxx      SCL = line_d1, SDA (board side) = line_d0 while data_drive, else released;
//              pin 7 = !strobe.
//   93Cxx      CS = !strobe, SK = line_d1, DI = !line_d0; DO comes back on serial_in.
//   PIC        clock = line_d1, data = line_d0 (wired-AND with the chip), MCLR = Vpp rail.
//
// data_drive gates only SDA. The board's description has data_drive = 1 drive the
// serial lines of every serial family, but the 12C50x programming reads its
// configuration word back with data_drive = 0 while it still clocks and drives the
// PIC lines, and the Microwire routines keep CS, SK and DI moving through reads with
// data_drive = 0 too. Gating those lines would cut routines that work on the board;
// the I2C routines set data_drive for every byte they send and clear it to let the
// chip drive SDA, so there the gate is what releases the line. Hence SDA is gated and
// the PIC and Microwire lines follow the data register whatever data_drive says.
//
// The table is not written out by device: it follows from each family's model table
// (name, size, pinout), so a device added there is wired too.
#include "sim/wiring.h"

#include <bit>
#include <vector>

#include "sim/at29.h"
#include "sim/eeprom28.h"
#include "sim/eprom.h"
#include "sim/flash28.h"
#include "sim/flash29.h"
#include "sim/i2c_eeprom.h"
#include "sim/microwire.h"
#include "sim/pic.h"

namespace sim {

namespace {

using K = SocketKind;
using S = StrobeTo;
using V = VppTo;

// A parallel part: the address pins its size needs.
Wiring byte_wide(std::string_view device, uint32_t size, StrobeTo strobe, VppTo vpp) {
  return {device, K::Parallel, static_cast<uint8_t>(std::bit_width(size - 1)), strobe, vpp};
}

// UV EPROMs: the strobe goes to PGM on the parts that have one, else to CE; the Vpp
// rail to pin 1, or to the OE/Vpp pin of the 2732/27C32 (pin 20) and x512 (pin 22).
Wiring eprom_wiring(const EpromPart& p) {
  switch (p.pinout) {
    case EpromPinout::PgmPulse: return byte_wide(p.name, p.size, S::Pgm, V::Pin1);
    case EpromPinout::CePulse: return byte_wide(p.name, p.size, S::Ce, V::Pin1);
    case EpromPinout::CeOeVpp: return byte_wide(p.name, p.size, S::Ce, V::OeVpp);
  }
  return {};
}

std::vector<Wiring> derive_table() {
  std::vector<Wiring> t;
  for (const EpromPart& p : eprom_parts()) t.push_back(eprom_wiring(p));
  // Parallel EEPROMs and single-supply flash: strobe on WE, no Vpp.
  // The 28C256 shares its switch pattern with the AT29C256 and the 29F256, which are
  // programmed with plain addresses (no copy of A14 into A15): under that pattern the
  // chip's A14 pin is fed from board line A14, and line A15 reaches no pin the 32 KB
  // parts decode. The copy the write-enable read and compare (and the 28C
  // programming) make is therefore invisible to these parts: 15 address bits.
  for (const Eeprom28Part& p : eeprom28_parts())
    t.push_back(byte_wide(p.name, p.size, S::We, V::None));
  for (const Flash29Part& p : flash29_parts())
    t.push_back(byte_wide(p.name, p.size, S::We, V::None));
  for (const At29Part& p : at29_parts()) t.push_back(byte_wide(p.name, p.size, S::We, V::None));
  // 12 V flash: strobe on WE, Vpp on pin 1.
  for (const Flash28Part& p : flash28_parts())
    t.push_back(byte_wide(p.name, p.size, S::We, V::Pin1));
  for (const I2cType& p : i2c_types()) t.push_back({p.name, K::I2c});
  for (const MicrowireType& p : microwire_types()) t.push_back({p.name, K::Microwire});
  // PIC microcontrollers: MCLR on the Vpp rail.
  for (const PicType& p : pic_types()) t.push_back({p.name, K::Pic, 0, S::Ce, V::Pin1});
  return t;
}

}  // namespace

std::span<const Wiring> wiring_table() {
  static const std::vector<Wiring> table = derive_table();
  return table;
}

Wiring wiring_for(std::string_view device_name) {
  for (const Wiring& w : wiring_table())
    if (w.device == device_name) return w;
  return Wiring{};
}

}  // namespace sim
