// 12 V flash 28F64 ... 28F040 (Intel / AMD 28F010 style).
//
// Pins: Vcc, Vpp (pin 1), A0.., D0-D7, CE, OE, WE.
//
// With Vpp off the chip is a ROM: writes are ignored. With Vpp on, the command
// register takes a byte on every write cycle (address latched on WE falling, data on
// WE rising); it resets to read when Vpp comes up.
//   00  read array                 90  identifier: A0 = 0 manufacturer, 1 device
//   20  erase setup; a second 20 starts the erase pulse (anything else: back to read)
//   A0  erase verify: ends the pulse; reads give a margin read of the address latched
//   40  program setup: the next write's address and data start a program pulse
//   C0  program verify: ends the pulse; reads give a margin read of that address
//   FF  reset (read)
// The margin read of A0 and C0 is there verify_delay (6 us) after the command's
// rising WE edge; a read before that is a normal read of the latched address and a
// warning whose text ends with the time since the command, "verify read before the
// margin voltage settled (4.20 us)".
// A pulse runs from the rising edge of the write that starts it to the falling edge of
// the next write, and at most 10 us (program) or 10 ms (erase): the internal stop timer.
// A program pulse the host ends before 10 us is a warning.
//
// Cells: a program pulse adds its width to the bits the data clears; a bit is
// programmed at its threshold (4-25 us, seeded per bit) and reads 0 in a normal read
// already at half of it (weakly programmed: margin reads still see 1). An erase pulse
// adds to every byte not yet erased; a byte erases at its threshold (20-120 ms, times
// its slow factor; erase_lo/erase_hi set the range, without an upper bound).
//
// Over-erase: an erase whose first pulse finds cells still at 1 (no zero pass first),
// or a pulse on an array already erased, drives those cells into depletion: a warning,
// with the cells counted. With over_erase_damage = n, a cell so treated n times leaks
// and its column (the bit of every byte with the same low address byte) reads 1.
#pragma once
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "sim/parallel_chip.h"

namespace sim {

class Flash28 : public WeChip {
 public:
  Flash28(std::string_view name, uint32_t size, uint8_t manufacturer, uint8_t device);

  Time program_stop = 10 * kUs;
  Time erase_stop = 10 * kMs;
  Time verify_delay = 6 * kUs;
  Time erase_lo = 20 * kMs, erase_hi = 120 * kMs;
  void set_program_thresholds(Time lo, Time hi) { pulses_.configure(lo, hi); }
  int over_erase_damage = 0;  // 0: over-erased cells never leak
  // Fault injection: the identifier codes of another part.
  void set_id_codes(uint8_t manufacturer, uint8_t device) {
    manufacturer_ = manufacturer;
    device_ = device;
  }
  bool set_wrong_id(uint8_t manufacturer, uint8_t device) override {
    set_id_codes(manufacturer, device);
    return true;
  }

  uint64_t over_erased_cells() const { return over_erased_; }
  uint32_t erase_pulses() const { return erase_pulses_; }

 private:
  enum class Mode : uint8_t { Read, Id, EraseSetup, Erasing, EraseVerify, ProgramSetup, Programming, ProgramVerify };

  void write_begin(uint32_t address, Time now) override;
  void write_end(uint32_t address, uint8_t data, Time now) override;
  void other_pins(const SocketPins& next, Time now) override;
  void on_power(bool on, Time now) override;
  void run_until(Time now) override;
  uint8_t read_byte(uint32_t address, Time now) override;

  void end_pulse(Time now);
  void erase_pulse(Time width, Time now);
  void over_erase(uint32_t address, uint8_t ones);
  uint8_t margin_read(uint32_t address) const;
  uint8_t normal_read(uint32_t address) const;

  uint8_t manufacturer_, device_;
  PulseCells pulses_;
  Mode mode_ = Mode::Read;
  Time pulse_began_ = 0;
  Time verify_ready_ = 0;   // the margin read of a verify command is valid from here
  uint32_t target_ = 0;     // address of the program pulse or the erase verify
  uint8_t program_data_ = 0xFF;
  bool erase_session_ = false;  // erase pulses since the last program pulse
  std::vector<uint32_t> erase_progress_;  // per byte, in kEraseUnit steps
  std::vector<uint8_t> over_erase_count_;
  uint8_t leaky_[256] = {};
  uint64_t over_erased_ = 0;
  uint32_t erase_pulses_ = 0;
};

// The parts of the family, one row a catalogue device.
struct Flash28Part {
  std::string_view name;
  uint32_t size;
  uint8_t manufacturer, device;  // the codes on record (parts/id_codes.h), or the
                                 // model's own for a part without any
};
std::span<const Flash28Part> flash28_parts();

std::unique_ptr<Flash28> make_flash28(std::string_view name);

}  // namespace sim
