// PIC microcontrollers in serial programming mode: 16C84 and 16F84 (EEPROM program
// memory and a 64-byte data EEPROM), 16C620/621/622 (14-bit EPROM) and 12C508/509
// (12-bit EPROM).
//
// Pins: Vdd, MCLR (programming voltage), clock (RB6 / GP1) and data (RB7 / GP0; open
// line shared with the board: the chip pulls it low to send a 0).
//
// Programming mode: with Vdd on, MCLR rises to Vpp while clock and data are low (MCLR
// rising in the same step as Vdd works, with a warning). The
// address counter starts at 0 (at the configuration word 0xFFF on the 12C50x). Taking
// MCLR down leaves the mode; outside it the chip ignores its clock.
//
// Frames, all bits LSB first and taken on the clock's falling edge:
//   command  6 clocks
//   data in  16 clocks: a start bit, 14 data bits, a stop bit
//   data out 16 clocks: the chip drives the line from the rising edge of the 2nd clock
//            (bit 0) to the falling edge of the 16th
// 12-bit words travel in bits 0-11; bits 12-13 read 0. Data EEPROM bytes in bits 0-7.
//
//   code  command                         16C84/F84  16C62x  12C50x  frame
//   0     Load Configuration (to 0x2000)     x         x              in
//   1     erase step 1 (code-protect erase)  x                        -
//   2     Load Data, program memory          x         x       x      in
//   3     Load Data, data memory             x                        in
//   4     Read Data, program memory          x         x       x      out
//   5     Read Data, data memory             x                        out
//   6     Increment Address                  x         x       x      -
//   7     erase step 2 (code-protect erase)  x                        -
//   8     Begin Programming                  x         x       x      -
//   9     Bulk Erase program memory          x                        -
//   11    Bulk Erase data memory             x                        -
//   14    End Programming                              x       x      -
// A command a part lacks is ignored (with a warning); its frame is still skipped, so
// the link stays in step.
//
// EEPROM parts: Begin Programming erases and writes the loaded word in a self-timed
// cycle (0.6-1.0 x 10 ms 16C84, x 4 ms 16F84); commands during it are ignored. Bulk erases
// take effect with the next Begin Programming. The code-protect erase: commands 1 and
// 7 with the counter at 0x2007, then Begin Programming, clears program memory, data
// EEPROM, IDs and configuration.
// EPROM parts: Begin Programming starts a pulse that End Programming or the next
// command ends; each bit the loaded word clears collects the pulse time and clears
// when the total passes the word's threshold (seeded). Bits only go from 1 to 0. A
// pulse wider than 1 ms is a warning.
//
// Code protection (configuration word bits that protect when 0): 16C84 bit 4; 16F84
// bits 13:4; 16C62x bits 13:8 and 5:4; 12C50x bit 3. Any of them at 0 protects the
// whole program memory (a simplification for the parts with partial protection):
// EEPROM parts then read 0 from program and data memory, EPROM parts read scrambled
// words; programming of protected memory is blocked.
//
// 12C50x configuration word: the maker's programming guide gives it a fixed train of
// 100 pulses (no verify-and-overprogram as for program words). A session (MCLR up to
// MCLR down, or power off) that pulses it fewer times records a violation
// "configuration word given a train of N pulses, 100 needed".
//
// Cell addresses (of the faults, set_cell_threshold, word): counter addresses, as the
// chip counts them: program memory 0.., IDs at 0x2000-0x2003 (12C50x: at 512 or 1024),
// configuration at 0x2007 (12C50x: 0xFFF); the data EEPROM's fading cells at 0x2100 + the
// byte's index, where the hex files keep it.
//
// contents() layout, words as little-endian byte pairs: program memory, then the
// configuration word, then the data EEPROM bytes (16C84/F84 only), then the four ID
// words. load_contents() takes the same layout; a short image leaves the rest as it is.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sim/serial_chip.h"

namespace sim {

enum class PicMemory : uint8_t {
  Eeprom,    // 16C84, 16F84
  Eprom14,   // 16C62x
  Eprom12,   // 12C50x
};

struct PicType {
  std::string_view name;
  PicMemory memory;
  uint16_t words;        // program memory words
  uint16_t data_bytes;   // data EEPROM bytes
  uint16_t id_addr;      // first of the four ID words
  uint16_t config_addr;  // configuration word
  uint16_t protect_mask; // configuration bits that protect when 0
  Time write_ns;         // longest self-timed erase/write cycle of the EEPROM parts
};

// Every part of the family, one row a catalogue device.
std::span<const PicType> pic_types();
// The type row for a device name, or nullptr.
const PicType* pic_type(std::string_view name);

class PicChip : public SerialChip {
 public:
  explicit PicChip(const PicType& type);

  std::string_view type() const override { return type_.name; }
  void pins_changed(const SocketPins& pins, Time now) override;
  std::optional<uint8_t> bus_out(Time) override { return std::nullopt; }
  bool serial_out(Time now) override;
  std::vector<uint8_t> contents() const override;
  void load_contents(const std::vector<uint8_t>& bytes) override;
  // The PIC's reads have no flaky bits.
  CellFaultSettings cell_fault_settings() override {
    CellFaultSettings settings = SerialChip::cell_fault_settings();
    settings.flaky = false;
    return settings;
  }

  // For tests.
  uint16_t word(uint16_t address) const;  // a cell as it reads, protection aside
  uint8_t data_byte(uint16_t index) const;
  bool programming_mode() const { return prog_; }
  bool busy(Time now) const { return pending_ != Pending::None && now < busy_until_; }
  uint16_t counter() const { return counter_; }
  bool code_protected() const;
  static constexpr uint16_t kCalibration = 0x0C5A;  // factory MOVLW of a fresh 12C50x

  // Settings and fault injection.
  void set_write_time(Time ns) { write_ns_ = ns; }           // longest EEPROM cycle (slow part)
  void set_cell_threshold(uint16_t address, Time ns) { thresholds_[address] = ns; }
  void uv_erase();  // EPROM parts: every cell back to ones (the calibration too)

 private:
  enum class Phase : uint8_t { Command, DataIn, DataOut };
  enum class Latch : uint8_t { None, Program, Data };
  enum class Pending : uint8_t { None, Word, DataByte, BulkProgram, BulkData, ChipErase };

  const PicType& type_;
  uint16_t mask_;  // word width

  // Memory: cells_ holds the program words, then IDs (4), then the configuration
  // word; data_ the data EEPROM bytes.
  CellArray data_;
  std::vector<std::array<uint32_t, 14>> pulse_ns_;  // EPROM: collected pulse time per bit

  // Settings.
  Time write_ns_;
  uint64_t seed_ = 0x5EED;
  Time min_ns_ = 40 * kUs, max_ns_ = 300 * kUs;
  std::unordered_map<uint16_t, Time> thresholds_;

  // Pins as last seen.
  bool vcc_ = false, vpp_ = false, clock_ = false, data_in_ = true;

  // Programming-mode state.
  bool prog_ = false;
  Time entered_at_ = 0;
  Phase phase_ = Phase::Command;
  uint8_t nbits_ = 0;
  uint16_t shift_ = 0;
  uint8_t command_ = 0;
  uint8_t previous_ = 0xFF;  // the command before, for the erase pair
  bool ignore_frame_ = false;
  bool out_ = true;          // the chip's side of the data line
  uint16_t out_word_ = 0;
  Time command_end_ = 0;
  bool gap_check_ = false;
  uint16_t counter_ = 0;
  uint16_t latch_ = 0x3FFF;
  Latch latch_to_ = Latch::None;
  bool erase_armed_ = false;
  Pending bulk_ = Pending::None;

  // EEPROM cycle in progress.
  Pending pending_ = Pending::None;
  Time busy_until_ = 0;
  uint16_t pending_addr_ = 0, pending_value_ = 0;

  // EPROM pulse in progress.
  int config_pulses_ = 0;  // 12C50x: pulses on the configuration word in this session
  bool pulse_ = false;
  Time pulse_start_ = 0;
  uint16_t pulse_addr_ = 0, pulse_value_ = 0;

  bool eeprom() const { return type_.memory == PicMemory::Eeprom; }
  int cell_index(uint16_t address) const;  // -1: nothing there
  uint16_t read_cell(int index) const;
  uint16_t wrap(uint16_t address) const;
  bool supports(uint8_t code) const;
  Time threshold(uint16_t address) const;

  void power_reset();
  void power_off(Time now);
  void enter(Time now);
  void leave(Time now);
  void finish_cycle(Time now);
  void clock_rose(Time now);
  void clock_fell(bool bit, Time now);
  void command(uint8_t code, Time now);
  void loaded(uint16_t word, Time now);
  uint16_t read_word(bool data_memory);
  void begin_programming(Time now);
  void start_cycle(Pending what, uint16_t addr, uint16_t value, Time now);
  void end_pulse(Time now);
  void rewritten(uint16_t address);
  // The word read at a fault address, after its fading cell (if any) had its read.
  uint16_t faded(uint16_t address, uint16_t v);
  static constexpr uint16_t kDataFaults = 0x2100;  // fault address of data EEPROM byte 0
  void config_train_ended(Time now);
};

}  // namespace sim
