// The simulated programmer board on the printer port: the three port registers, the
// board's address shift register and read-back register, the Vcc and Vpp rails, the
// data bus and the serial loop-back, with a socket that holds one chip model.
//
// The board knows nothing of the program that drives it: it sees port writes and reads
// and the passing of simulated time, and it reports electrical-rule findings.
//
// Pins and registers (PC port, 25-pin connector):
//   data    base     bits 0-7 -> pins 2-9   line_d0, line_d1, line_d2, data byte
//   status  base+1   bit 6 <- pin 10        read-back register output, inverted by the
//                                           board (reads 0 when the bit is 1)
//                    bit 7 <- pin 11        serial_in, inverted by the PC port
//                    bits 0-5               pull-ups on the board: read 1
//   control base+2   bit 0 -> pin 1  (inv)  vpp_off
//                    bit 1 -> pin 14 (inv)  data_drive
//                    bit 2 -> pin 16        vcc_on
//                    bit 3 -> pin 17 (inv)  chip_strobe
// Other addresses read 0xFF and ignore writes.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/chip.h"
#include "sim/parallel_chip.h"
#include "sim/trace.h"
#include "sim/wiring.h"

namespace sim {

// One register write as the port saw it.
struct PortWrite {
  Time at;
  uint16_t address;
  uint8_t value;
  bool operator==(const PortWrite&) const = default;
};

// A fault injected on a line the PC reads.
enum class LineFault : uint8_t { None, StuckHigh, StuckLow };

class Board {
 public:
  static constexpr uint16_t kDefaultBase = 0x378;
  static constexpr uint64_t kDefaultAccessNs = 1000;
  static constexpr uint32_t kAddressMask = 0x7FFFF;  // 19 stages

  explicit Board(uint16_t base = kDefaultBase);
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // Port access, as the PC's OUT and IN instructions. Each advances time by the
  // access time; a write takes effect at the end of its access.
  void out(uint16_t address, uint8_t value) {
    now_ += access_ns_;
    if (address == base_ && quiet_) {
      const uint8_t old = data_;
      if (value == old) return;  // no line changes: the chip sees only time
      data_ = value;
      data_written_quiet(old);
      return;
    }
    out_register(address, value);
  }
  uint8_t in(uint16_t address);

  uint16_t base() const { return base_; }

  // Simulated time in ns.
  Time now() const { return now_; }
  void advance(uint64_t ns) {
    now_ += ns;
    if (chip_ && !absent_) time_passes();
  }
  void set_access_time(uint64_t ns) { access_ns_ = ns; }
  uint64_t access_time() const { return access_ns_; }

  // The socket. insert() replaces any chip that is there (it is discarded).
  void insert(std::unique_ptr<Chip> chip, const Wiring& wiring);
  std::unique_ptr<Chip> remove();
  Chip* chip() const { return chip_.get(); }
  const Wiring& wiring() const { return wiring_; }

  // No board on the cable: the status register reads as an open port (0x7F: every
  // input pin floats high), writes reach nothing.
  void set_absent(bool absent);
  bool absent() const { return absent_; }
  // A preemption of the program driving the board, rehearsed: just before the write
  // that next asserts chip_strobe while the socket's address pins give `address`,
  // time jumps by `ns` (as if the PC had stopped between two writes), `times` times.
  void preempt_at(uint32_t address, uint64_t ns, int times = 1) {
    preempt_address_ = address;
    preempt_ns_ = ns;
    preempts_left_ = times;
  }
  int preempts_left() const { return preempts_left_; }
  // Faults on the lines the PC reads: serial_in (the loop-back / serial data) and
  // read_line (the read-back register output). StuckHigh = line at logic 1.
  void set_serial_fault(LineFault f) { serial_fault_ = f; }
  void set_read_fault(LineFault f) { read_fault_ = f; }

  // Registers and lines now.
  uint8_t data_register() const { return data_; }
  uint8_t control_register() const { return control_; }
  const BoardLines& lines() const { return lines_; }
  const SocketPins& pins() const { return pins_; }
  uint32_t address_register() const { return shift_; }
  uint8_t readback_register() const { return readback_; }
  // The serial line (logic level) as serial_in shows it.
  bool serial_line();
  // The status register as the PC would read it now (no access time).
  uint8_t status();

  // Recording of register writes, for tests of exact sequences.
  void set_recording(bool on) {
    recording_ = on;
    refresh_quiet();
  }
  bool recording() const { return recording_; }
  const std::vector<PortWrite>& writes() const { return writes_; }
  void clear_writes() { writes_.clear(); }

  // Line-change trace (VCD); nullptr = none. The board does not own it.
  void set_trace(Trace* trace);
  Trace* trace() const { return trace_; }

  // Board-level electrical findings (Vpp on without Vcc, data bus contention).
  const std::vector<Finding>& findings() const { return findings_; }
  int violations() const;
  void clear_findings() { findings_.clear(); }

 private:
  void record(uint16_t address, uint8_t value);
  [[gnu::noinline]] void preempt_before(uint8_t control);
  void out_register(uint16_t address, uint8_t value);  // a write, the general way
  // A data write in the quiet state (see quiet_): only the board's registers, the
  // address pins and the chip's clock can move.
  [[gnu::noinline]] void data_written_quiet(uint8_t old_data) {
    const uint8_t fell = static_cast<uint8_t>(old_data & ~data_);
    const uint32_t old_shift = shift_;
    if (fell & kLoad) load_ends();
    if (data_ & ~old_data & kShiftClock) shift_ = ((shift_ << 1) | ((data_ & kLoad) ? 1u : 0u)) & kAddressMask;
    if ((fell & kReadClock) && !(data_ & kLoad)) readback_ = static_cast<uint8_t>((readback_ << 1) | 1u);
    lines_.data = data_;
    lines_.address = shift_;
    pins_.bus = data_;
    if ((shift_ ^ old_shift) & address_pins_) address_moved();
    else if (parallel_) parallel_->time_passes(now_);
    if (trace_) trace_quiet(quiet_status());
  }
  // The load ends: the read-back register holds the bus, which the board does not
  // drive (once a byte; kept out of the write path).
  [[gnu::noinline]] void load_ends() { readback_ = parallel_ ? parallel_->bus_out(now_).value_or(0xFF) : 0xFF; }
  void refresh_quiet() {
    quiet_ = parallel_fast_ && !rules_stale_ && !lines_.data_drive && !contention_ && !absent_ && !recording_;
  }
  // A write changed the register; the board's circuits and the socket follow.
  void data_written(uint8_t old_data);
  void control_written();
  void lines_moved();  // route the lines to the pins, tell the chip, check the rules
  // The chip gets the pins (or only the time): a parallel model directly, without a
  // virtual call or any work when it sees no change.
  void notify_chip() {
    if (!parallel_) chip_->pins_changed(pins_, now_);
    else if (parallel_->update(pins_, now_)) chip_drives_ = parallel_->drives_bus();
  }
  // Only time passed since the chip last saw the pins. A parallel chip already holds
  // these levels (the board tells it every change it sees), so it only runs its clock.
  void time_passes() {
    if (parallel_) parallel_->time_passes(now_);
    else chip_->pins_changed(pins_, now_);
  }
  // A data write moved only the address register's outputs at a parallel chip (or
  // nothing at an empty parallel socket).
  [[gnu::noinline]] void address_moved() {
    pins_.address = shift_ & address_pins_;
    if (parallel_) parallel_->move_address(pins_, now_);
    // With data_drive off the board cannot contend for the bus, and Vpp and Vcc did
    // not move: the rules only need a look while the board drives.
    if (lines_.data_drive || contention_) check_rules();
  }

  // Data register lines as the board uses them.
  static constexpr uint8_t kShiftClock = 0x01;  // line_d0
  static constexpr uint8_t kLoad = 0x02;        // line_d1
  static constexpr uint8_t kReadClock = 0x04;   // line_d2
  // The status inputs the board leaves unconnected have pull-ups; the PC port inverts
  // pin 11 (register bit 1 reads the pin low where the mask has a 1).
  static constexpr uint8_t kStatusPullUps = 0x3F;
  static constexpr uint8_t kStatusInverted = 0x80;
  // An open port (no board) floats every input high.
  static constexpr uint8_t kOpenPortStatus = 0xFF ^ kStatusInverted;
  // What a data write changed at the socket, after the board's registers moved.
  enum class Seen : uint8_t { Nothing, Address, Lines };
  Seen socket_sees(uint8_t old_data, uint32_t old_shift) const;
  void derive_lines();
  void socket_changed();  // the wiring or the kind of chip changed
  uint8_t bus_now(uint8_t data_register);  // the bus with this byte in the data register
  void check_rules();
  void trace_sample() { trace_sample(status()); }
  void trace_sample(uint8_t status);
  // The status register in the quiet state: the board is there, and a parallel chip
  // leaves the serial line to the pull-up.
  uint8_t quiet_status() const {
    const bool pin10 = read_fault_ != LineFault::None ? read_fault_ == LineFault::StuckHigh : !(readback_ & 0x80);
    const bool pin11 = serial_fault_ != LineFault::None ? serial_fault_ == LineFault::StuckHigh
                                                        : lines_.vcc && (data_ & kShiftClock);
    return static_cast<uint8_t>((kStatusPullUps | (pin10 ? 0x40 : 0) | (pin11 ? 0x80 : 0)) ^ kStatusInverted);
  }
  // The sample in the quiet state: the socket side is the parallel socket's pins, which
  // no chip line joins, and the board leaves the bus.
  void trace_quiet(uint8_t status) {
    TraceSample s;
    s.control = control_;
    s.data = data_;
    s.status = status;
    s.kind = SocketKind::Parallel;
    s.clock = pins_.clock;
    s.cs = pins_.cs;
    s.chip_out = true;
    s.data_line = pins_.data;
    s.data_driven = false;
    trace_->sample(now_, Trace::pack(s));
  }

  uint16_t base_;
  uint8_t data_ = 0x04;     // the port comes up in the idle state of the lines
  uint8_t control_ = 0x09;
  Time now_ = 0;
  uint64_t access_ns_ = kDefaultAccessNs;

  uint32_t shift_ = 0;      // address shift register, A0 in bit 0
  uint8_t readback_ = 0xFF; // read-back register, bit 7 is the serial output
  BoardLines lines_;
  SocketPins pins_;

  std::unique_ptr<Chip> chip_;
  ParallelChip* parallel_ = nullptr;  // chip_ when it is a parallel model
  bool chip_drives_ = false;          // the parallel chip's outputs are on
  Wiring wiring_;
  uint32_t address_pins_ = 0;      // address register outputs wired to the socket
  bool parallel_fast_ = false;     // parallel chip or nothing in a parallel socket
  // Quiet: a parallel socket with a parallel chip (or none), the board not driving the
  // bus, no recording, the rules checked. Then a data write moves at most the
  // address pins, and takes the short path.
  bool quiet_ = false;

  bool absent_ = false;
  int preempts_left_ = 0;
  uint32_t preempt_address_ = 0;
  uint64_t preempt_ns_ = 0;
  LineFault serial_fault_ = LineFault::None;
  LineFault read_fault_ = LineFault::None;

  bool recording_ = false;
  std::vector<PortWrite> writes_;
  Trace* trace_ = nullptr;

  std::vector<Finding> findings_;
  bool vpp_without_vcc_ = false;
  bool contention_ = false;
  bool rules_stale_ = true;  // the rules' inputs changed other than through the lines
};

}  // namespace sim
