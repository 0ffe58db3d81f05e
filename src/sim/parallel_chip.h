// The pin side that every parallel chip model shares: power and Vpp rules, read
// cycles (each time the outputs turn on is one read, which is what makes a status bit
// toggle), and, for the parts written through WE, the write cycle itself.
//
// Output faults (CellFaults): a weak cell reads right until its hold time after its
// last write and then with bits inverted; a slow output reads wrong a given number of
// times, then right. Both act on reads of the cell's contents only (not on status
// reads during an internal cycle). A slow output counts its reads: the first sample of
// the bus after its address came up at the pins (each retry presents the address
// again; the board samples several times a read, and an address passed on the way
// while shifting is not read). A read a millisecond or more after the last one (the
// routine went on to other bytes meanwhile) starts the count again. A flaky cell
// counts one read in each read cycle (the outputs turned on) in which its address is
// sampled, and inverts its bits on every second one: the address pins pass through
// many addresses while the board shifts, so address changes alone do not count.
//
// A write cycle of a WE-written part: CE and WE both low with OE high. The address
// latches at the later falling edge, the data at the earlier rising edge; a pulse
// shorter than 15 ns is a glitch and does nothing. OE low, CE high or WE high inhibit
// writes, and so does a socket without Vcc; OE falling while CE and WE are low ends
// the pulse without a write (a violation).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/cell_array.h"
#include "sim/chip.h"

namespace sim {

// The JEDEC command addresses of the 5 V parts (28C, 29F, AT29C), compared within the
// address bits each part decodes.
inline constexpr uint32_t kUnlockAddress1 = 0x5555;
inline constexpr uint32_t kUnlockAddress2 = 0x2AAA;

// Whether a parallel chip sees the same levels: the data the board puts on the bus
// counts only while it drives it, and the serial pins are not connected.
inline bool same_pins(const SocketPins& a, const SocketPins& b) {
  return a.address == b.address && a.vcc == b.vcc && a.vpp == b.vpp &&  // address: most often
         a.bus_driven == b.bus_driven && (!a.bus_driven || a.bus == b.bus) && a.ce_n == b.ce_n &&
         a.oe_n == b.oe_n && a.we_n == b.we_n && a.pgm_n == b.pgm_n;
}

class ParallelChip : public Chip {
 public:
  ParallelChip(std::string_view name, uint32_t size) : cells_(size), name_(name) {}

  std::string_view type() const override { return name_; }
  void pins_changed(const SocketPins& pins, Time now) final { update(pins, now); }
  std::optional<uint8_t> bus_out(Time now) final;
  bool serial_out(Time) final { return true; }  // no serial pins

  // pins_changed without the virtual call, for the board's access path: most port
  // writes change nothing a parallel chip sees, and then this is a compare. Returns
  // whether the chip saw a change.
  bool update(const SocketPins& next, Time now) {
    time_passes(now);
    if (same_pins(next, pins_)) return false;
    change_pins(next, now);
    return true;
  }
  // update() when the board moved only the address pins (its shift register has no
  // output latch): the supply, the outputs and the read count stay as they are, so
  // only the model's own reaction runs.
  bool move_address(const SocketPins& next, Time now) {
    time_passes(now);
    if (next.address == pins_.address) return false;
    if (address_of(next) != address_of(pins_)) {
      address_since_ = now;
      if (!cells_.faults.slow_output.empty()) address_moved(address_of(next));
    }
    if (!address_alone_quiet_) on_pins(next, now);
    pins_.address = next.address;
    return true;
  }
  // Only time passes, the pins stay as they are.
  void time_passes(Time now) {
    cells_.set_time(now);
    if (timed_) run_until(now);
  }
  // Whether the chip drives its data pins now (bus_out has a value). Only a change of
  // the pins changes it.
  bool drives_bus() const { return outputs_; }
  std::vector<uint8_t> contents() const override { return cells_.bytes(); }
  void load_contents(const std::vector<uint8_t>& bytes) override { cells_.load(bytes); }

  CellFaults& faults() { return cells_.faults; }
  uint32_t size() const { return cells_.size(); }
  CellFaultSettings cell_fault_settings() override { return {&cells_.faults, size(), true, true, true}; }

 protected:
  // Internal deadlines that fall due by `now` (the pins are still the old ones).
  // Deadlines act at their own time, so calling this late gives the same state.
  virtual void run_until(Time now) { (void)now; }
  // A model without internal deadlines says so: time alone then changes nothing in
  // it, and run_until is never called.
  void set_untimed() { timed_ = false; }
  // The model says whether a move of the address pins alone needs its on_pins now
  // (false: nothing in it depends on the address but address_since()). Set in on_pins;
  // the next change of other pins asks again.
  void set_address_alone_quiet(bool quiet) { address_alone_quiet_ = quiet; }
  // When the address the chip decodes last changed (also with address_alone_quiet).
  Time address_since() const { return address_since_; }
  // React to a change of the pins; pins() still holds the previous levels.
  virtual void on_pins(const SocketPins& next, Time now) = 0;
  // Vcc came up (true) or went away (false).
  virtual void on_power(bool on, Time now) { (void)on; (void)now; }
  // Whether the chip drives its data pins with these levels (the levels alone decide).
  virtual bool outputs_on(const SocketPins& p) const { return p.vcc && !p.ce_n && !p.oe_n; }
  // The byte the chip puts out at this address now.
  virtual uint8_t read_byte(uint32_t address, Time now) = 0;

  const SocketPins& pins() const { return pins_; }
  uint32_t address_of(const SocketPins& p) const { return p.address & cells_.mask(); }
  static uint8_t bus_of(const SocketPins& p) { return p.bus_driven ? p.bus : 0xFF; }
  // Read cycles so far (outputs turned on); a toggle bit shows the parity.
  uint32_t reads() const { return reads_; }
  Time powered_since() const { return powered_since_; }

  // note() for a rule on a time: the first finding of the text gets the measured
  // time appended, "text (1.23 us)".
  void note_time(Time at, bool is_violation, std::string_view text, Time measured);

  CellArray cells_;

 private:
  void change_pins(const SocketPins& next, Time now);
  uint8_t faulty_output(uint32_t address, uint8_t v, Time now);
  void address_moved(uint32_t to);

  std::string name_;
  bool timed_ = true;
  bool address_alone_quiet_ = false;
  Time address_since_ = 0;
  SocketPins pins_{};
  bool outputs_ = false;  // outputs_on(pins_), kept with the pins
  uint32_t reads_ = 0;
  Time powered_since_ = kNever;
  bool vpp_alone_ = false;
};

// A part written through WE (28C, 28F, 29F, AT29C).
class WeChip : public ParallelChip {
 public:
  using ParallelChip::ParallelChip;

 protected:
  static constexpr Time kGlitch = 15 * kNs;

  // A write cycle began (the later falling edge); the address is latched.
  virtual void write_begin(uint32_t address, Time now) { (void)address; (void)now; }
  // A write cycle ended (the earlier rising edge) with this data.
  virtual void write_end(uint32_t address, uint8_t data, Time now) = 0;
  // Other pin changes (Vpp, outputs ...), after the write-cycle bookkeeping.
  virtual void other_pins(const SocketPins& next, Time now) { (void)next; (void)now; }

  bool in_write() const { return writing_; }

 private:
  void on_pins(const SocketPins& next, Time now) final;
  static bool write_level(const SocketPins& p) { return !p.ce_n && !p.we_n && p.oe_n; }

  bool writing_ = false;
  uint32_t write_address_ = 0;
  Time write_began_ = 0;
};

}  // namespace sim
