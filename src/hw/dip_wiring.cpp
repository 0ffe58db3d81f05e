// The DIP switch patterns of the parallel socket and what each connects. Each pattern
// serves the devices the catalogue gives it; a pattern connects what the most demanding
// of them needs, and the others leave the rest unused: the extra address line of
// patterns 1 and 5 reaches pin 26, not connected on the 8 KB parts; the Vpp rail on pin 1
// of patterns 5 and 7 reaches a pin the 5 V parts do not use, and their routines never
// raise it.
#include "hw/dip_wiring.h"

namespace {

using S = DipStrobe;
using V = DipVpp;

constexpr DipWiring kWirings[] = {
    {1, 14, S::PgmOrWe, V::Pin1},      // 27C64, 2764 (the same switches as pattern 2)
    {2, 14, S::PgmOrWe, V::Pin1},      // 27C128, 27128
    {3, 15, S::ChipEnable, V::Pin1},   // 27C256, 27256: pin 27 is A14
    {4, 16, S::ChipEnable, V::OeVpp},  // 27C512, 27512: pin 1 is A15
    {5, 14, S::PgmOrWe, V::Pin1},      // 8 and 16 KB EEPROMs and flash, 28F64
    {6, 15, S::PgmOrWe, V::None},      // 32 KB EEPROM and 5 V flash
    {7, 19, S::PgmOrWe, V::Pin1},      // the 32-pin parts up to 512 KB with PGM or WE
    {9, 12, S::ChipEnable, V::OeVpp},  // 27C32, 2732 (24 pins)
    {10, 19, S::ChipEnable, V::Pin1},  // 27C040: no PGM pin, pin 31 is A18
    {12, 19, S::PgmOrWe, V::Pin1},     // 28F040
};

}  // namespace

std::span<const DipWiring> dip_wirings() { return kWirings; }

const DipWiring* dip_wiring(int pattern) {
  for (const DipWiring& w : kWirings)
    if (w.pattern == pattern) return &w;
  return nullptr;
}
