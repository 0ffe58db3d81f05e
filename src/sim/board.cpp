#include "sim/board.h"

#include "sim/trace.h"

namespace sim {

namespace {

// The PC port's control pin inversions (the status pin's is Board::kStatusInverted):
// register bit 1 drives (or reads) the pin low where the mask has a 1.
constexpr uint8_t kControlInverted = 0x0B;  // pins 1, 14, 17

// Control pins (after inversion) as the board uses them.
constexpr uint8_t kPinVpp = 0x01;     // pin 1 high: Vpp rail on
constexpr uint8_t kPinRead = 0x02;    // pin 14 high: read direction (board not driving)
constexpr uint8_t kPinVcc = 0x04;     // pin 16 high: Vcc rail on
constexpr uint8_t kPinStrobe = 0x08;  // pin 17 low: strobe asserted

constexpr uint8_t kD0 = 0x01, kD1 = 0x02, kD2 = 0x04;

}  // namespace

Board::Board(uint16_t base) : base_(base) {
  derive_lines();
  pins_ = route(wiring_, lines_);
}

Board::~Board() = default;

void Board::derive_lines() {
  const uint8_t pins = control_ ^ kControlInverted;
  lines_.vpp = (pins & kPinVpp) != 0;
  lines_.data_drive = (pins & kPinRead) == 0;
  lines_.vcc = (pins & kPinVcc) != 0;
  lines_.strobe = (pins & kPinStrobe) == 0;
  lines_.data = data_;
  lines_.address = shift_;
}

void Board::record(uint16_t address, uint8_t value) { writes_.push_back({now_, address, value}); }

void Board::out_register(uint16_t address, uint8_t value) {
  uint8_t* reg;
  if (address == base_) reg = &data_;
  else if (address == base_ + 2) {
    reg = &control_;
    if (preempts_left_ > 0) [[unlikely]] preempt_before(value);
  } else {
    return;
  }
  if (recording_) record(address, value);
  const uint8_t old = *reg;
  if (value == old) return;  // no line changes: the chip sees only time
  *reg = value;
  if (absent_) return;
  if (reg == &data_) data_written(old);
  else control_written();
}

void Board::preempt_before(uint8_t control) {
  constexpr uint8_t kStrobe = 0x08;  // chip_strobe
  if (!(control & kStrobe) || (control_ & kStrobe) || pins_.address != preempt_address_) return;
  --preempts_left_;
  advance(preempt_ns_);
}

uint8_t Board::in(uint16_t address) {
  now_ += access_ns_;
  if (address == base_) return data_;
  if (address == base_ + 2) return control_;
  if (address != base_ + 1) return 0xFF;
  if (absent_) return kOpenPortStatus;
  if (chip_) time_passes();
  if (data_ & kD1) readback_ = bus_now(data_);  // the register follows the bus while loading
  const uint8_t s = status();
  if (trace_) trace_sample(s);
  return s;
}

void Board::data_written(uint8_t old_data) {
  const uint8_t fell = static_cast<uint8_t>(old_data & ~data_);
  const uint8_t rose = static_cast<uint8_t>(data_ & ~old_data);
  // The read-back register holds what was on the bus when its load ends.
  if (fell & kD1) readback_ = bus_now(old_data);

  const uint32_t old_shift = shift_;
  if ((rose & kD0) && !lines_.data_drive) shift_ = ((shift_ << 1) | ((data_ & kD1) ? 1u : 0u)) & kAddressMask;
  if ((fell & kD2) && !(data_ & kD1)) readback_ = static_cast<uint8_t>((readback_ << 1) | 1u);
  lines_.data = data_;
  lines_.address = shift_;

  if (parallel_fast_ && !rules_stale_) {
    // A parallel socket sees the byte only while the board drives it, and otherwise
    // only the address pins the part has.
    pins_.bus = data_;
    if (lines_.data_drive) lines_moved();
    else if ((shift_ ^ old_shift) & address_pins_) address_moved();
    else if (parallel_) parallel_->time_passes(now_);
  } else {
    switch (socket_sees(old_data, old_shift)) {
      case Seen::Nothing:
        // The pins keep their levels but for the byte the board does not drive; the
        // chip learns only the time, and the rules, which depend on nothing else, hold.
        if (wiring_.kind == SocketKind::Parallel) pins_.bus = data_;
        if (parallel_) parallel_->time_passes(now_);
        break;
      case Seen::Address:
        pins_.address = wired_address(wiring_, shift_);
        pins_.bus = data_;
        if (chip_) notify_chip();
        check_rules();
        break;
      case Seen::Lines:
        lines_moved();
        break;
    }
  }
  if (trace_) trace_sample();
}

void Board::control_written() {
  derive_lines();
  lines_moved();
  if (trace_) trace_sample();
}

void Board::lines_moved() {
  pins_ = route(wiring_, lines_);
  if (chip_) notify_chip();
  check_rules();
}

// Most data writes move only lines that an empty socket or a parallel chip does not
// see (the shift clock, the read-back register's lines, a byte the board does not
// drive), or only its address pins. Serial chips see the data lines; they get every
// change routed in full.
Board::Seen Board::socket_sees(uint8_t old_data, uint32_t old_shift) const {
  if (rules_stale_ || (chip_ && !parallel_)) return Seen::Lines;
  switch (wiring_.kind) {
    case SocketKind::None: return Seen::Nothing;
    case SocketKind::Parallel:
      if (lines_.data_drive && data_ != old_data) return Seen::Lines;
      return wired_address(wiring_, shift_ ^ old_shift) ? Seen::Address : Seen::Nothing;
    case SocketKind::I2c:
    case SocketKind::Microwire:
    case SocketKind::Pic: return Seen::Lines;
  }
  return Seen::Lines;
}

uint8_t Board::bus_now(uint8_t data_register) {
  if (lines_.data_drive) return data_register;
  if (chip_ && wiring_.kind == SocketKind::Parallel) return chip_->bus_out(now_).value_or(0xFF);
  return 0xFF;  // pull-ups
}

bool Board::serial_line() {
  if (serial_fault_ != LineFault::None) return serial_fault_ == LineFault::StuckHigh;
  if (absent_) return true;
  if (!lines_.vcc || !(data_ & kD0)) return false;
  // A parallel chip leaves the line to the pull-up (its serial_out is final).
  return chip_ && !parallel_ && wiring_.kind != SocketKind::None ? chip_->serial_out(now_) : true;
}

uint8_t Board::status() {
  if (absent_) return kOpenPortStatus;
  bool pin10 = !(readback_ & 0x80);  // the board inverts the register's output
  if (read_fault_ != LineFault::None) pin10 = read_fault_ == LineFault::StuckHigh;
  const bool pin11 = serial_line();
  const uint8_t pins = kStatusPullUps | (pin10 ? 0x40 : 0) | (pin11 ? 0x80 : 0);
  return pins ^ kStatusInverted;
}

void Board::check_rules() {
  const bool vpp_alone = lines_.vpp && !lines_.vcc;
  if (vpp_alone && !vpp_without_vcc_)
    findings_.push_back({now_, true, "Vpp applied without Vcc"});
  vpp_without_vcc_ = vpp_alone;

  bool contention = false;
  if (lines_.data_drive && chip_ && wiring_.kind == SocketKind::Parallel)
    contention = parallel_ ? chip_drives_ : chip_->bus_out(now_).has_value();
  if (contention && !contention_)
    findings_.push_back({now_, true, "data bus driven by the board and the chip"});
  contention_ = contention;
  rules_stale_ = false;
  refresh_quiet();
}

void Board::insert(std::unique_ptr<Chip> chip, const Wiring& wiring) {
  chip_ = std::move(chip);
  parallel_ = dynamic_cast<ParallelChip*>(chip_.get());
  wiring_ = chip_ ? wiring : Wiring{};
  pins_ = route(wiring_, absent_ ? BoardLines{} : lines_);
  contention_ = false;
  rules_stale_ = true;
  socket_changed();
  if (!chip_) return;
  notify_chip();
  // The chip may come with pins of its own (driven before it went in).
  if (parallel_) chip_drives_ = parallel_->drives_bus();
}

std::unique_ptr<Chip> Board::remove() {
  wiring_ = Wiring{};
  pins_ = route(wiring_, lines_);
  contention_ = false;
  rules_stale_ = true;
  parallel_ = nullptr;
  chip_drives_ = false;
  socket_changed();
  return std::move(chip_);
}

void Board::socket_changed() {
  address_pins_ = (1u << wiring_.address_bits) - 1u;
  parallel_fast_ = wiring_.kind == SocketKind::Parallel && (!chip_ || parallel_);
  refresh_quiet();
}

void Board::set_absent(bool absent) {
  if (absent == absent_) return;
  absent_ = absent;
  if (!absent_) derive_lines();
  rules_stale_ = true;
  refresh_quiet();
  pins_ = route(wiring_, absent_ ? BoardLines{} : lines_);
  if (chip_) notify_chip();
}

void Board::set_trace(Trace* trace) {
  trace_ = trace;
  refresh_quiet();
  if (trace_) trace_sample();
}

int Board::violations() const {
  int n = 0;
  for (const auto& f : findings_) n += f.violation ? 1 : 0;
  return n;
}

void Board::trace_sample(uint8_t status) {
  TraceSample s;
  s.control = control_;
  s.data = data_;
  s.status = status;
  s.kind = wiring_.kind;
  s.clock = pins_.clock;
  s.cs = pins_.cs;
  // Only a serial chip drives a line of the socket side; a parallel one leaves it.
  const bool serial = wiring_.kind != SocketKind::None && wiring_.kind != SocketKind::Parallel;
  const bool chip_side = serial && chip_ && !absent_ ? chip_->serial_out(now_) : true;
  s.chip_out = chip_side;
  s.data_line = wiring_.kind == SocketKind::Microwire ? pins_.data : (pins_.data && chip_side);
  s.data_driven = lines_.data_drive && !absent_;
  trace_->sample(now_, s);
}

}  // namespace sim
