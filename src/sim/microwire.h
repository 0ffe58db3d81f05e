// 93Cxx Microwire serial EEPROMs: 93C46A (x8), 93C46B and 93C46 (x16), 93C56, 93C66.
//
// Pins: Vcc, CS (active high), SK (clock), DI (data in), DO (data out), ORG (the
// organisation: a setting of the model, x16 or x8).
//
// An instruction, with CS high, inputs sampled on SK's rising edge: a start bit (the
// first 1; zeros before it are ignored), a 2-bit opcode, the address MSB first:
//
//   instruction  opcode  address field   then
//   READ         10      address         DO: a dummy 0, then the word MSB first, one bit
//                                        per rising edge; further clocks read on
//   WRITE        01      address         8 or 16 data bits (erase is automatic)
//   ERASE        11      address         -
//   EWEN         00      11xx...         -
//   EWDS         00      00xx...         -
//   ERAL         00      10xx...         -
//   WRAL         00      01xx...         8 or 16 data bits
//
//   address bits   x8   x16
//   93C46           7    6
//   93C56           9    8   (top bit don't-care, but clocked)
//   93C66           9    8
//
// The chip powers up write-disabled: WRITE, ERASE, ERAL and WRAL are ignored until
// EWEN, which holds until EWDS or power loss. The self-timed cycle (at most 2 ms for
// WRITE and ERASE, 6 ms ERAL, 15 ms WRAL; 0.6-1.0 of that) starts on the SK
// edge of the last bit (a setting moves the start to CS falling, as on other makers'
// parts). With CS taken low and high again, DO shows the cycle: 0 busy, 1 ready,
// until the next start bit. Instructions during the cycle are ignored.
//
// contents(): the array as bytes; in x16 organisation word k is bytes 2k (high) and
// 2k + 1 (low). Fault addresses are byte indices in the same order.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "sim/serial_chip.h"

namespace sim {

struct MicrowireType {
  std::string_view name;
  uint16_t bytes;
  uint8_t address_bits_x8;
  uint8_t address_bits_x16;
  bool x16;  // organisation at insertion
};

// Every part of the family, one row a catalogue device.
std::span<const MicrowireType> microwire_types();
const MicrowireType* microwire_type(std::string_view name);

class Microwire : public SerialChip {
 public:
  explicit Microwire(const MicrowireType& type);

  std::string_view type() const override { return type_.name; }
  void pins_changed(const SocketPins& pins, Time now) override;
  std::optional<uint8_t> bus_out(Time) override { return std::nullopt; }
  bool serial_out(Time now) override;

  // For tests.
  bool write_enabled() const { return enabled_; }
  bool busy(Time now) const { return pending_ != Op::None && now < busy_until_; }

  // Settings and fault injection.
  void set_x16(bool on) { x16_ = on; }
  bool x16() const { return x16_; }
  // The longest cycle of each kind; a cycle lasts 0.6-1.0 of it (serial_chip.h).
  void set_write_time(Time ns) { write_ns_ = ns; }  // WRITE and ERASE
  void set_erase_all_time(Time ns) { erase_all_ns_ = ns; }
  void set_cycle_on_cs_fall(bool on) { cycle_on_cs_fall_ = on; }

 private:
  enum class Phase : uint8_t { Idle, Opcode, Address, Data, Reading, Done };
  enum class Op : uint8_t { None, Write, Erase, EraseAll, WriteAll };

  const MicrowireType& type_;

  // Settings.
  bool x16_;
  Time write_ns_ = 2 * kMs, erase_all_ns_ = 6 * kMs, write_all_ns_ = 15 * kMs;
  bool cycle_on_cs_fall_ = false;

  // Pins as last seen.
  bool vcc_ = false, cs_ = false, sk_ = false;

  // Runtime state; power_reset() gives the state of power-up.
  bool enabled_ = false;
  Phase phase_ = Phase::Idle;
  uint8_t nbits_ = 0;
  uint8_t opcode_ = 0;
  uint16_t address_ = 0, data_ = 0;
  bool ignore_ = false;  // the instruction came during a cycle
  bool out_ = true;      // DO while reading
  uint16_t word_ = 0, index_ = 0;
  uint8_t bits_left_ = 0;
  bool status_armed_ = false, status_shown_ = false;

  Op pending_ = Op::None, deferred_ = Op::None;
  uint16_t pending_index_ = 0, pending_value_ = 0;
  Time busy_until_ = 0;

  uint8_t address_bits() const { return x16_ ? type_.address_bits_x16 : type_.address_bits_x8; }
  uint8_t word_bits() const { return x16_ ? 16 : 8; }
  uint16_t words() const { return x16_ ? type_.bytes / 2 : type_.bytes; }
  uint16_t ones() const { return x16_ ? 0xFFFF : 0xFF; }
  uint16_t read_word(uint16_t index);  // a read out of the chip
  void write_word(uint16_t index, uint16_t value);

  void power_reset();
  void power_off(Time now);
  void cs_fell(Time now);
  void sk_rose(bool di, Time now);
  void address_done(Time now);
  void execute(Op op, uint16_t value, Time now);
  void start(Op op, Time now);
  void commit();
};

}  // namespace sim
