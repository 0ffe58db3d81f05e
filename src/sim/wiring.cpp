// The socket wiring of every catalogue device, as the board's DIP switches make it.
//
// Byte-wide devices: the address register drives A0.. (only the pins the part has),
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
#include "sim/wiring.h"


namespace sim {

namespace {

using K = SocketKind;
using S = StrobeTo;
using V = VppTo;

constexpr Wiring kTable[] = {
    // UV EPROMs, CMOS and NMOS. Strobe on CE: 2732/27C32, x256, x512, 27C040.
    // Strobe on PGM (pin 27 or 31): x64, x128, x010, 27C020.
    // OE/Vpp shared: 2732/27C32 (pin 20) and x512 (pin 22).
    {"27C32", K::Parallel, 12, S::Ce, V::OeVpp},
    {"2732", K::Parallel, 12, S::Ce, V::OeVpp},
    {"27C64", K::Parallel, 13, S::Pgm, V::Pin1},
    {"2764", K::Parallel, 13, S::Pgm, V::Pin1},
    {"27C128", K::Parallel, 14, S::Pgm, V::Pin1},
    {"27128", K::Parallel, 14, S::Pgm, V::Pin1},
    {"27C256", K::Parallel, 15, S::Ce, V::Pin1},
    {"27256", K::Parallel, 15, S::Ce, V::Pin1},
    {"27C512", K::Parallel, 16, S::Ce, V::OeVpp},
    {"27512", K::Parallel, 16, S::Ce, V::OeVpp},
    {"27C010", K::Parallel, 17, S::Pgm, V::Pin1},
    {"27010", K::Parallel, 17, S::Pgm, V::Pin1},
    {"27C020", K::Parallel, 18, S::Pgm, V::Pin1},
    {"27C040", K::Parallel, 19, S::Ce, V::Pin1},
    // Parallel EEPROMs: strobe on WE, no Vpp.
    // The 28C256 shares its switch pattern with the AT29C256 and the 29F256, which are
    // programmed with plain addresses (no copy of A14 into A15): under that pattern the
    // chip's A14 pin is fed from board line A14, and line A15 reaches no pin the 32 KB
    // parts decode. The copy the write-enable read and compare (and the 28C
    // programming) make is therefore invisible to these parts: 15 address bits.
    {"28C65", K::Parallel, 13, S::We, V::None},
    {"28C128", K::Parallel, 14, S::We, V::None},
    {"28C256", K::Parallel, 15, S::We, V::None},
    {"28C010", K::Parallel, 17, S::We, V::None},
    {"28C020", K::Parallel, 18, S::We, V::None},
    {"28C040", K::Parallel, 19, S::We, V::None},
    // 12 V flash: strobe on WE, Vpp on pin 1.
    {"28F64", K::Parallel, 13, S::We, V::Pin1},
    {"28F128", K::Parallel, 14, S::We, V::Pin1},
    {"28F256", K::Parallel, 15, S::We, V::Pin1},
    {"28F010", K::Parallel, 17, S::We, V::Pin1},
    {"28F020", K::Parallel, 18, S::We, V::Pin1},
    {"28F040", K::Parallel, 19, S::We, V::Pin1},
    // Single-supply flash: strobe on WE, no Vpp.
    {"29F64", K::Parallel, 13, S::We, V::None},
    {"29F128", K::Parallel, 14, S::We, V::None},
    {"29F256", K::Parallel, 15, S::We, V::None},
    {"29F010", K::Parallel, 17, S::We, V::None},
    {"29F020", K::Parallel, 18, S::We, V::None},
    {"29F040", K::Parallel, 19, S::We, V::None},
    {"AT29C256  (64)", K::Parallel, 15, S::We, V::None},
    {"AT29C010A (128)", K::Parallel, 17, S::We, V::None},
    {"AT29C020  (256)", K::Parallel, 18, S::We, V::None},
    {"AT29C040A (256)", K::Parallel, 19, S::We, V::None},
    {"AT29C040  (512)", K::Parallel, 19, S::We, V::None},
    // I2C EEPROMs.
    {"24C02", K::I2c, 0, S::Ce, V::None},
    {"24C04", K::I2c, 0, S::Ce, V::None},
    {"24C08", K::I2c, 0, S::Ce, V::None},
    {"24C16", K::I2c, 0, S::Ce, V::None},
    {"24C32", K::I2c, 0, S::Ce, V::None},
    {"24C65", K::I2c, 0, S::Ce, V::None},
    {"24C128", K::I2c, 0, S::Ce, V::None},
    {"24C256", K::I2c, 0, S::Ce, V::None},
    {"24C512", K::I2c, 0, S::Ce, V::None},
    // Microwire EEPROMs.
    {"93C46A", K::Microwire, 0, S::Ce, V::None},
    {"93C46B", K::Microwire, 0, S::Ce, V::None},
    {"93C46", K::Microwire, 0, S::Ce, V::None},
    {"93C56", K::Microwire, 0, S::Ce, V::None},
    {"93C66", K::Microwire, 0, S::Ce, V::None},
    // PIC microcontrollers: MCLR on the Vpp rail.
    {"16C84", K::Pic, 0, S::Ce, V::Pin1},
    {"16F84", K::Pic, 0, S::Ce, V::Pin1},
    {"16C620", K::Pic, 0, S::Ce, V::Pin1},
    {"16C621", K::Pic, 0, S::Ce, V::Pin1},
    {"16C622", K::Pic, 0, S::Ce, V::Pin1},
    {"12C508", K::Pic, 0, S::Ce, V::Pin1},
    {"12C509", K::Pic, 0, S::Ce, V::Pin1},
};

}  // namespace

std::span<const Wiring> wiring_table() { return kTable; }

Wiring wiring_for(std::string_view device_name) {
  for (const Wiring& w : kTable)
    if (w.device == device_name) return w;
  return Wiring{};
}

}  // namespace sim
