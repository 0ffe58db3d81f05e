// JEDEC single-supply flash 29F64 ... 29F040 (Am29F010 / Am29F040 style).
//
// Pins: Vcc, A0.., D0-D7, CE, OE, WE (5 V only, no Vpp).
//
// Command sequences (address / data of each write cycle; U1 = 5555, U2 = 2AAA, compared
// on the address bits in unlock_mask):
//   reset           F0 (any address), or U1/AA U2/55 U1/F0
//   autoselect      U1/AA U2/55 U1/90, then reads: A1A0 = 00 manufacturer, 01 device,
//                   10 sector protection (00: unprotected); only a reset leaves it
//   byte program    U1/AA U2/55 U1/A0, address/data
//   chip erase      U1/AA U2/55 U1/80 U1/AA U2/55 U1/10
//   sector erase    U1/AA U2/55 U1/80 U1/AA U2/55, sector/30; more sector/30 writes
//                   within 50 us add sectors; another write in that window cancels
// Any other cycle ends the sequence (back to reading). Writes during an embedded
// operation are ignored (erase suspend is not modelled).
//
// Embedded operations, each time drawn from the seed: a byte programs in 7-16 us; a
// chip erase takes 0.5-1.0 x 1 s, a sector erase 0.5-1.0 x 0.5 s a sector (all times
// the fault's write_time_factor). Programming only clears bits: asking for a
// 1 where the cell holds 0, a stuck cell, or a program longer than program_limit ends
// in the time-out state; so does an erase that cannot set every bit within
// erase_limit. Reads during an operation (any address) give the status byte:
//   DQ7  complement of the data being programmed; 0 while erasing
//   DQ6  toggles from one read to the next (each CE/OE read cycle)
//   DQ5  1 after the time limit was exceeded; then only F0 leaves that state
//   DQ3  0 during the sector-erase window, 1 once the erase runs
//   DQ2  toggles on reads in a sector being erased
// 8 sectors of size/8 (16 KB on the 29F010, 64 KB on the 29F040).
//
// The SST39SF010A/020A/040 take the same commands with their own rows: sectors of
// 4 KB (the sector given by A12 and up), a byte in 14-20 us, a sector erase in
// 18-25 ms, a chip erase in 70-100 ms, and no DQ5: an operation that cannot reach its
// data (a 1 over a 0, a stuck cell) simply ends at its time and leaves the cells as
// they are, so only the data read afterwards tells.
#pragma once
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "sim/parallel_chip.h"

namespace sim {

class Flash29 : public WeChip {
 public:
  static constexpr uint8_t kManufacturer = 0x01;
  static constexpr uint32_t kSectors = 8;  // of the 29F parts

  Flash29(std::string_view name, uint32_t size, uint8_t device_code);

  Time program_lo = 7 * kUs, program_hi = 16 * kUs;
  Time chip_erase_max = 1000 * kMs;
  Time sector_erase_max = 500 * kMs;   // a sector; more sectors add up
  double erase_lo = 0.5, erase_hi = 1.0; // of the maximum
  Time program_limit = 300 * kUs;
  Time erase_limit = 15000 * kMs;
  Time sector_window = 50 * kUs;
  uint32_t unlock_mask = 0x7FFF;  // B parts decode only A10-A0: 0x7FF
  bool time_limit_bit = true;     // DQ5 and its time-out state (the SST parts have none)

  bool busy(Time now);
  bool timed_out(Time now);  // DQ5 state, waiting for a reset
  bool in_autoselect() const { return autoselect_; }
  // Fault injection: the autoselect codes of another part.
  void set_id_codes(uint8_t manufacturer, uint8_t device) {
    manufacturer_ = manufacturer;
    device_code_ = device;
  }
  bool set_wrong_id(uint8_t manufacturer, uint8_t device) override {
    set_id_codes(manufacturer, device);
    return true;
  }

 private:
  enum class Step : uint8_t { Idle, Unlock1, Unlock2, ProgramData, Erase3, Erase4, Erase5, SectorWindow };
  enum class Op : uint8_t { None, Program, Erase, TimedOut };

  void write_end(uint32_t address, uint8_t data, Time now) override;
  void run_until(Time now) override;
  uint8_t read_byte(uint32_t address, Time now) override;
  void on_power(bool on, Time now) override;

  bool at(uint32_t address, uint32_t unlock) const;
  uint32_t sector_of(uint32_t address) const { return address / sector_bytes_; }
  void set_sector_bytes(uint32_t bytes);
  friend std::unique_ptr<Flash29> make_flash29(std::string_view name);
  void start_program(uint32_t address, uint8_t data, Time now);
  void start_erase(Time now);
  void erase_sectors();
  uint8_t status(uint32_t address) const;

  uint8_t manufacturer_ = kManufacturer;
  uint8_t device_code_;
  Step step_ = Step::Idle;
  bool autoselect_ = false;
  Op op_ = Op::None;
  bool op_fails_ = false;
  bool op_erasing_ = false;  // the operation (running or timed out) was an erase
  Time op_end_ = 0;
  uint8_t op_data_ = 0xFF;
  uint32_t sector_bytes_;
  std::vector<bool> erase_sectors_;  // per sector: part of the erase
  Time window_end_ = kNever;
  uint32_t ops_ = 0;  // embedded operations so far: a key of their drawn times
};

// The parts of the family, one row a catalogue device.
struct Flash29Part {
  std::string_view name;
  uint32_t size;
  uint8_t device_code;  // the codes on record (parts/id_codes.h), or the model's own
                        // for a part without a datasheet here
  uint8_t manufacturer = Flash29::kManufacturer;
  uint32_t sector_bytes = 0;  // 0: size / kSectors
  bool sst = false;           // the SST39SF times and status bits
};
std::span<const Flash29Part> flash29_parts();

std::unique_ptr<Flash29> make_flash29(std::string_view name);

}  // namespace sim
