/*
 * Models a flash chip whose program and erase pulses are timed by the host. Each completed write
 * moves the mode, which decides what the next write means and what a read returns. A pulse begins
 * when one write ends and is settled by end_pulse at the next write, the stop timer, a Vpp change
 * or loss of power. The cells change only then, so run_until has to bring the chip up to date
 * before they are read.
 */
#include "sim/flash28.h"

#include <algorithm>
#include <bit>

#include "parts/id_codes.h"

namespace sim {

namespace {

constexpr uint8_t kCmdRead = 0x00, kCmdId = 0x90, kCmdEraseSetup = 0x20, kCmdEraseVerify = 0xA0,
                  kCmdProgramSetup = 0x40, kCmdProgramVerify = 0xC0, kCmdReset = 0xFF;
constexpr Time kProgramLo = 4 * kUs, kProgramHi = 25 * kUs;
constexpr double kReadMargin = 0.5;  // a normal read sees a bit at 0 from half its charge
constexpr Time kNominalProgramPulse = 10 * kUs;  // tWHWH1
constexpr Time kEraseUnit = 100 * kUs;
constexpr uint64_t kEraseKey = 8;    // per-cell key of the erase threshold (bits use 0-7)

// A part answers with the first of its codes on record (parts/id_codes.h); the parts
// without a datasheet here with codes of this model's own (Intel's maker code).
constexpr Flash28Part on_record(std::string_view name, uint32_t size) {
  const parts::IdCode c = parts::model_code_of(name);
  return {name, size, c.manufacturer, c.device};
}
constexpr Flash28Part own_code(std::string_view name, uint32_t size, uint8_t device) {
  const parts::IdCode c = parts::model_own_code(name, 0x89, device);
  return {name, size, c.manufacturer, c.device};
}

constexpr Flash28Part kParts[] = {
    own_code("28F64", 8 * 1024, 0xBA),   own_code("28F128", 16 * 1024, 0xBB),
    on_record("28F256", 32 * 1024),      on_record("28F010", 128 * 1024),
    on_record("28F020", 256 * 1024),     own_code("28F040", 512 * 1024, 0xBE),
};

}  // namespace

Flash28::Flash28(std::string_view name, uint32_t size, uint8_t manufacturer, uint8_t device)
    : WeChip(name, size), manufacturer_(manufacturer), device_(device), pulses_(kProgramLo, kProgramHi) {}

// Leaves the mode at Read before crediting the pulse, so the write that ended it is decoded as a
// fresh command. A program pulse ended by the host after 6 us adds 6 us to the bits being cleared
// and draws the warning.
void Flash28::end_pulse(Time now) {
  const Mode m = mode_;
  mode_ = Mode::Read;
  if (m == Mode::Programming) {
    if (now - pulse_began_ < kNominalProgramPulse) note(now, false, "program pulse shorter than 10 us");
    const Time width = std::min(now - pulse_began_, program_stop);
    pulses_.pulse(cells_, target_, static_cast<uint8_t>(~program_data_), width);
    // The next erase pulse counts as a first one again and looks for cells still at 1.
    erase_session_ = false;
  } else if (m == Mode::Erasing) {
    erase_pulse(std::min(now - pulse_began_, erase_stop), now);
  }
}

// Leaks are kept by low address byte: with over_erase_damage at 1, ones = 0x81 at address 0x1234
// makes bits 7 and 0 read 1 at every address ending in 34.
void Flash28::over_erase(uint32_t a, uint8_t ones) {
  over_erased_ += static_cast<uint64_t>(std::popcount(ones));
  if (over_erase_damage <= 0) return;
  if (over_erase_count_.empty()) over_erase_count_.assign(cells_.size(), 0);
  uint8_t& n = over_erase_count_[a];
  if (n < 0xFF) ++n;
  if (n >= over_erase_damage) leaky_[a & 0xFF] |= ones;
}

void Flash28::erase_pulse(Time width, Time now) {
  ++erase_pulses_;
  const uint32_t size = cells_.size();
  bool all_erased = true;
  for (uint32_t a = 0; a < size && all_erased; ++a) all_erased = cells_.read(a) == 0xFF;
  const bool first = !erase_session_;
  erase_session_ = true;
  // Later pulses of a session skip this check, because bytes that finished early rightly stand at
  // FF while slower ones still need time.
  if (first || all_erased) {
    const uint64_t before = over_erased_;
    for (uint32_t a = 0; a < size; ++a)
      if (const uint8_t ones = cells_.read(a)) over_erase(a, ones);
    if (over_erased_ != before)
      note(now, false, all_erased ? "erase pulse on an erased array (over-erase)"
                                  : "erase without programming every cell first (over-erase)");
  }
  if (cells_.faults.never_erases || all_erased) return;
  if (erase_progress_.empty()) erase_progress_.assign(size, 0);
  // Whole units only: a 10 ms pulse gives 100 steps, and a remainder below 100 us is dropped. A
  // byte with a 35 ms threshold has 300 steps after three such pulses and erases on the fourth, at
  // 400.
  const uint32_t steps = static_cast<uint32_t>(width / kEraseUnit);
  for (uint32_t a = 0; a < size; ++a) {
    if (cells_.read(a) == 0xFF) continue;
    uint32_t& p = erase_progress_[a];
    p += steps;
    const Time thr = static_cast<Time>(static_cast<double>(draw_time(cells_.faults.seed, a, kEraseKey, erase_lo, erase_hi)) *
                                       cells_.slow_factor(a));
    if (static_cast<Time>(p) * kEraseUnit >= thr) {
      cells_.erase(a);
      pulses_.forget(a);
      // Without this the old total would let a short pulse clear the byte at once after it is
      // programmed again.
      p = 0;
    }
  }
}

void Flash28::write_begin(uint32_t, Time now) {
  if (mode_ == Mode::Programming || mode_ == Mode::Erasing) end_pulse(now);
}

// After a setup command the next byte is an operand, not a command: FF after 40 is taken as
// program data and does not reset the register.
void Flash28::write_end(uint32_t a, uint8_t d, Time now) {
  if (!pins().vpp) return;  // a ROM without Vpp
  switch (mode_) {
    case Mode::ProgramSetup:
      mode_ = Mode::Programming;
      target_ = a;
      program_data_ = d;
      pulse_began_ = now;
      return;
    case Mode::EraseSetup:
      if (d == kCmdEraseSetup) {
        mode_ = Mode::Erasing;
        pulse_began_ = now;
      } else {
        mode_ = Mode::Read;
      }
      return;
    default: break;
  }
  switch (d) {
    case kCmdId: mode_ = Mode::Id; break;
    case kCmdEraseSetup: mode_ = Mode::EraseSetup; break;
    case kCmdEraseVerify:
      mode_ = Mode::EraseVerify;
      target_ = a;
      verify_ready_ = now + verify_delay;
      break;
    case kCmdProgramSetup: mode_ = Mode::ProgramSetup; break;
    case kCmdProgramVerify:  // target_: the address programmed
      mode_ = Mode::ProgramVerify;
      verify_ready_ = now + verify_delay;
      break;
    case kCmdRead:
    case kCmdReset:
    default: mode_ = Mode::Read; break;
  }
}

void Flash28::other_pins(const SocketPins& next, Time now) {
  if (next.vpp == pins().vpp) return;
  // Must come before the mode is reset, since end_pulse acts on the mode. The time run so far
  // still counts.
  if (mode_ == Mode::Programming || mode_ == Mode::Erasing) end_pulse(now);
  mode_ = Mode::Read;  // Vpp coming up resets the command register; going away leaves a ROM
}

void Flash28::on_power(bool on, Time now) {
  if (!on && (mode_ == Mode::Programming || mode_ == Mode::Erasing)) end_pulse(now);
  mode_ = Mode::Read;
}

// Ends a pulse as of its stop time, not as of now: a call 50 ms into an erase still credits 10 ms
// with the default stop, and dates its warnings to that moment.
void Flash28::run_until(Time now) {
  if (mode_ == Mode::Programming && now >= pulse_began_ + program_stop) end_pulse(pulse_began_ + program_stop);
  if (mode_ == Mode::Erasing && now >= pulse_began_ + erase_stop) end_pulse(pulse_began_ + erase_stop);
}

uint8_t Flash28::margin_read(uint32_t a) const { return static_cast<uint8_t>(cells_.read(a) | leaky_[a & 0xFF]); }

uint8_t Flash28::normal_read(uint32_t a) const {
  const uint8_t weak = pulses_.weak_zeros(cells_, a, kReadMargin);
  return static_cast<uint8_t>((cells_.read(a) & ~weak) | leaky_[a & 0xFF]);
}

uint8_t Flash28::read_byte(uint32_t a, Time now) {
  if (pins().vpp) {
    switch (mode_) {
      case Mode::Id: return (a & 1) ? device_ : manufacturer_;
      case Mode::EraseVerify:
      case Mode::ProgramVerify:
        // The margin voltage needs verify_delay to settle; before that the latched
        // address reads as in a normal read.
        if (now >= verify_ready_) return margin_read(target_);
        // verify_ready_ less verify_delay is the time of the command: for a command at 100 us and
        // a read at 104.2 us, 104.2 + 6 - 106 gives 4.2 us.
        note_time(now, false, "verify read before the margin voltage settled",
                  now + verify_delay - verify_ready_);
        return normal_read(target_);
      default: break;
    }
  }
  return normal_read(a);
}

std::span<const Flash28Part> flash28_parts() { return kParts; }

std::unique_ptr<Flash28> make_flash28(std::string_view name) {
  for (const Flash28Part& p : kParts)
    if (p.name == name) return std::make_unique<Flash28>(p.name, p.size, p.manufacturer, p.device);
  return nullptr;
}

}  // namespace sim
