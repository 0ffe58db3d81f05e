// UV EPROMs, NMOS (2732 ... 27010) and CMOS (27C32 ... 27C040).
//
// Pins the model uses: Vcc, Vpp (pin 1, or the shared OE/Vpp pin), A0.., D0-D7, CE,
// OE and, where the part has one, PGM.
//
// Modes (L = low, H = high, Vpp = programming voltage on the Vpp pin):
//   part programmed on     read      program pulse              verify
//   PGM (x64 x128 x010     CE L OE L  CE L OE H PGM L Vpp        CE L OE L PGM H Vpp
//        27C020)
//   CE  (x256 27C040)      CE L OE L  CE L OE H Vpp              CE L OE L Vpp
//   CE, OE/Vpp shared      CE L OE L  CE L, OE/Vpp at Vpp        Vpp removed, CE L OE L
//        (2732 27C32 x512)
// With the Vpp pin at Vcc level the chip only reads: a pulse does nothing, and PGM
// does not matter. Outputs float while CE or OE is high (or OE carries Vpp).
//
// Cells: erased = 1. A pulse adds its width to every bit the data asks to clear; a bit
// clears once its total reaches its threshold (seeded per bit, 100-400 us for CMOS
// parts, 1-5 ms for NMOS parts), so some bytes need several pulses. Nothing but UV
// light (uv_erase) sets a bit again.
//
// The 28-pin parts programmed on PGM (x64, x128) read only with PGM high, and every
// part programmed on PGM verifies (Vpp on) only with PGM high: with PGM low while CE
// and OE are low the outputs then stay off (the bus floats) and a warning is recorded.
// In the 32-pin parts' read mode (Vpp at Vcc level) PGM does not matter.
//
// Findings: Vpp without Vcc; the address or the data changing during a program pulse
// (violations); a pulse wider than the part's nominal maximum, a pulse that starts
// less than 2 us after the address, data, Vpp or OE last changed (its text ends with
// the measured setup time, "setup time short (1.00 us)"), and a read with PGM asserted
// (warnings).
#pragma once
#include <memory>
#include <span>
#include <string_view>

#include "sim/parallel_chip.h"

namespace sim {

enum class EpromPinout : uint8_t {
  PgmPulse,  // programmed on PGM with CE low
  CePulse,   // programmed on CE, Vpp on a pin of its own
  CeOeVpp,   // programmed on CE, Vpp on the OE/Vpp pin
};

class Eprom : public ParallelChip {
 public:
  Eprom(std::string_view name, uint32_t size, EpromPinout pinout, bool cmos);

  // Bits clear after this much accumulated pulse time (drawn per bit from the range).
  void set_thresholds(Time lo, Time hi) { pulses_.configure(lo, hi); }
  Time threshold(uint32_t address, int bit) const { return pulses_.threshold(cells_, address, bit); }
  // Pulses wider than this are reported as a warning.
  Time nominal_pulse;

  // The 28-pin parts programmed on PGM (pin 27: x64, x128) read only with PGM high;
  // the 32-pin ones (pin 31: x010, 27C020) only need it high for the verify with Vpp.
  bool pgm_high_to_read;

  // UV light: every cell back to 1 (unless the chip never erases).
  void uv_erase();

 private:
  bool program_level(const SocketPins& p) const;
  bool pgm_blocks_read(const SocketPins& p) const;
  bool outputs_on(const SocketPins& p) const override;
  void on_pins(const SocketPins& next, Time now) override;
  void on_power(bool on, Time now) override;
  uint8_t read_byte(uint32_t address, Time now) override;
  void end_pulse(Time now);

  EpromPinout pinout_;
  PulseCells pulses_;
  bool pulsing_ = false;
  Time pulse_began_ = 0;
  uint32_t pulse_address_ = 0;
  uint8_t pulse_data_ = 0xFF;
  Time setup_since_ = 0;  // when data, Vpp or OE last changed (the address: address_since)
};

// The parts of the family, one row a catalogue device.
struct EpromPart {
  std::string_view name;
  uint32_t size;
  EpromPinout pinout;
  bool cmos;
};
std::span<const EpromPart> eprom_parts();

// A fresh (erased) EPROM of a catalogue name ("27C256", "2764" ...), or nullptr.
std::unique_ptr<Eprom> make_eprom(std::string_view name);

}  // namespace sim
