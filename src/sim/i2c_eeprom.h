// 24Cxx I2C serial EEPROMs, 24C02 to 24C512.
//
// Pins: Vcc, SCL (clock), SDA (open drain, shared with the board: the line is low
// when either side pulls it low), pin 7 WP, address pins A2 A1 A0 (a setting, tied
// low by default).
//
// Bus: START = SDA falls while SCL is high, STOP = SDA rises while SCL is high; data
// changes while SCL is low and is sampled on SCL's rising edge, MSB first. The
// receiver pulls SDA low through the 9th clock to acknowledge.
//
// Transfers:
//   write    START, 1010 A2 A1 A0 0, address byte(s), data bytes..., STOP
//   pointer  START, 1010 A2 A1 A0 0, address byte(s), STOP (or repeated START)
//   read     START, 1010 A2 A1 A0 1, data out, master ACK for more ... no ACK, STOP
// On the 24C04/08/16 the low device-select bits are block bits P0-P2 (memory address
// bits 8-10) in place of address pins (the 24C16 has none); the 24C32 and up take two
// address bytes, high first.
//
// Writes collect in a page buffer (wrapping inside the page) and are written by the
// self-timed cycle that STOP starts (0.6-1.0 x 5 ms by default); only whole data bytes followed
// by STOP are written. During the cycle the chip acknowledges nothing (acknowledge
// polling). WP high at STOP protects the whole array (a setting makes it the upper
// half only, as on some older parts): everything is acknowledged, nothing written.
// Reads continue across the array and wrap at its end.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "sim/serial_chip.h"

namespace sim {

struct I2cType {
  std::string_view name;
  uint32_t size;       // bytes
  uint16_t page;       // page-write buffer, bytes
  uint8_t block_bits;  // memory address bits carried in the device-select byte
  bool two_address_bytes;
};

// Every part of the family, one row a catalogue device.
std::span<const I2cType> i2c_types();
const I2cType* i2c_type(std::string_view name);

class I2cEeprom : public SerialChip {
 public:
  explicit I2cEeprom(const I2cType& type);

  std::string_view type() const override { return type_.name; }
  void pins_changed(const SocketPins& pins, Time now) override;
  std::optional<uint8_t> bus_out(Time) override { return std::nullopt; }
  bool serial_out(Time) override { return out_; }

  // For tests.
  bool busy(Time now) const { return pending_ && now < busy_until_; }
  uint32_t pointer() const { return pointer_; }

  // Settings (fault addresses are byte addresses).
  void set_address_pins(uint8_t a2a1a0) { address_pins_ = a2a1a0 & 7; }
  void set_write_time(Time ns) { write_ns_ = ns; }  // the longest write cycle (a slow part)
  void set_protect_upper_half(bool on) { wp_upper_half_ = on; }

 private:
  enum class State : uint8_t { Idle, Device, WordHigh, WordLow, Writing, Reading, Ignore };

  const I2cType& type_;

  // Settings.
  uint8_t address_pins_ = 0;
  Time write_ns_ = 5 * kMs;
  bool wp_upper_half_ = false;
  Time min_high_ = 600 * kNs, min_low_ = 1300 * kNs;  // 400 kHz bus

  // Pins as last seen.
  bool vcc_ = false, scl_ = false, sda_ = true, wp_ = false;
  Time scl_edge_ = 0;

  // Runtime state; power_reset() gives the state of power-up.
  bool out_ = true;   // the chip's side of SDA
  State state_ = State::Idle;
  bool receiving_ = true;
  uint8_t bit_ = 0;   // rising edges in the current byte, 9 = acknowledge clock done
  uint8_t shift_ = 0;
  uint8_t tx_ = 0;
  bool master_ack_ = false;
  uint8_t block_ = 0, high_ = 0;
  uint32_t pointer_ = 0;

  // Page buffer of the write in progress.
  uint32_t page_base_ = 0;
  uint16_t page_off_ = 0, loaded_count_ = 0;
  std::array<uint8_t, 128> page_{};
  std::array<bool, 128> loaded_{};

  bool pending_ = false;
  Time busy_until_ = 0;

  void power_reset();
  void power_off(Time now);
  void start(Time now);
  void stop(Time now);
  void rose(Time now);
  void fell(Time now);
  void byte_done(Time now);
  void load_tx();
  void commit();
};

}  // namespace sim
