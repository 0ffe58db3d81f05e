/*
 * Simulates a PIC in serial programming mode, turning pin changes into bits, bits into commands,
 * and commands into reads, writes and erases of the cell arrays. Each pin change first completes a
 * self-timed cycle that has fallen due, then handles the supply, then MCLR, and last the clock
 * edge. Begin Programming starts either a timed cycle, whose result is stored when it finishes, or
 * an EPROM pulse, whose width is added up per bit when the next command ends it. There is no timer
 * behind this: a due cycle reaches the memory at the next pin call. Losing power or MCLR settles a
 * running pulse or cycle before the state is reset.
 */
#include "sim/pic.h"

#include <algorithm>
#include <bit>
#include <string>

namespace sim {

namespace {

using M = PicMemory;

// The rows live as long as the program, so pic_type can hand out pointers and PicChip can keep a
// reference. For the EEPROM parts, words and data bytes must be powers of two, because addresses
// are reduced with "& (words - 1)" and "& (data_bytes - 1)".
constexpr PicType kTypes[] = {
    // name     memory      words data  IDs     config  protect write
    {"16C84", M::Eeprom, 1024, 64, 0x2000, 0x2007, 0x0010, 10 * kMs},
    {"16F84", M::Eeprom, 1024, 64, 0x2000, 0x2007, 0x3FF0, 4 * kMs},
    {"16C620", M::Eprom14, 512, 0, 0x2000, 0x2007, 0x3F30, 0},
    {"16C621", M::Eprom14, 1024, 0, 0x2000, 0x2007, 0x3F30, 0},
    {"16C622", M::Eprom14, 2048, 0, 0x2000, 0x2007, 0x3F30, 0},
    {"12C508", M::Eprom12, 512, 0, 0x0200, 0x0FFF, 0x0008, 0},
    {"12C509", M::Eprom12, 1024, 0, 0x0400, 0x0FFF, 0x0008, 0},
};

// Command codes (6 bits, LSB first on the wire).
enum : uint8_t {
  kLoadConfig = 0,
  kEraseStep1 = 1,
  kLoadProgram = 2,
  kLoadData = 3,
  kReadProgram = 4,
  kReadData = 5,
  kIncrement = 6,
  kEraseStep2 = 7,
  kBegin = 8,
  kBulkProgram = 9,
  kBulkData = 11,
  kEnd = 14,
};

constexpr uint32_t bit(uint8_t code) { return 1u << code; }

// The commands each kind of part decodes.
constexpr uint32_t kEepromCommands = bit(kLoadConfig) | bit(kEraseStep1) | bit(kLoadProgram) |
                                     bit(kLoadData) | bit(kReadProgram) | bit(kReadData) |
                                     bit(kIncrement) | bit(kEraseStep2) | bit(kBegin) |
                                     bit(kBulkProgram) | bit(kBulkData);
constexpr uint32_t kEprom14Commands = bit(kLoadConfig) | bit(kLoadProgram) | bit(kReadProgram) |
                                      bit(kIncrement) | bit(kBegin) | bit(kEnd);
constexpr uint32_t kEprom12Commands =
    bit(kLoadProgram) | bit(kReadProgram) | bit(kIncrement) | bit(kBegin) | bit(kEnd);

constexpr uint16_t kConfigArea = 0x2000;   // 14-bit parts: IDs and configuration
constexpr uint16_t kEraseAddress = 0x2007; // where the code-protect erase is given
constexpr Time kCommandGap = 1 * kUs;        // between a command and the next clock
constexpr Time kEntryHold = 5 * kUs;         // clock and data low after MCLR rises
constexpr Time kWidestPulse = kMs;         // EPROM parts: 100 us pulses are the rule
constexpr int kConfigTrain = 100;          // 12C50x: pulses the configuration word takes

uint64_t mix(uint64_t x) {  // splitmix64 finaliser: a cell's threshold from the seed
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

std::span<const PicType> pic_types() { return kTypes; }

// The name must match exactly, including case.
const PicType* pic_type(std::string_view name) {
  for (const PicType& t : kTypes)
    if (t.name == name) return &t;
  return nullptr;
}

// The array must hold the program words plus four IDs and the configuration word, rounded up to a
// power of two: 512 + 5 = 517 gives 1024 cells. The chip refers to the type row without copying
// it, so the row must outlive the chip. A 12C50x starts with the calibration word in its last
// program cell.
PicChip::PicChip(const PicType& type)
    : SerialChip(std::bit_ceil(uint32_t{type.words} + 5u), type.memory == M::Eprom12 ? 0x0FFF : 0x3FFF),
      type_(type),
      mask_(cells_.ones()),
      data_(type.data_bytes, 0xFF),
      write_ns_(type.write_ns) {
  if (!eeprom()) pulse_ns_.assign(cells_.size(), {});
  if (type_.memory == M::Eprom12) cells_.store(type_.words - 1, kCalibration);
}

// ---- address map ----

int PicChip::cell_index(uint16_t address) const {
  // Maps a counter address to a cell: program words first, IDs at words + 0..3, configuration at
  // words + 4. On a 16F84, 0x0400 wraps to cell 0 and 0x200F has low bits 7, so it is the
  // configuration cell 1028. On a 12C508, 0x0200 is cell 512 and 0x0FFF is cell 516. Callers must
  // check for -1 before indexing.
  const int words = type_.words;
  if (type_.memory == M::Eprom12) {
    if (address < words) return address;
    if (address >= type_.id_addr && address < type_.id_addr + 4) return words + address - type_.id_addr;
    return address == type_.config_addr ? words + 4 : -1;
  }
  if (address < kConfigArea) {
    if (eeprom()) return address & (words - 1);  // user memory repeats above 0x3FF
    return address < words ? address : -1;
  }
  const uint16_t a = address & 7;  // the configuration area repeats every 8 words
  if (a < 4) return words + a;
  return a == 7 ? words + 4 : -1;
}

// Goes back from the cell to its one canonical address, since stuck bits are looked up by address.
// Repeated addresses of the same cell therefore show the same stuck bits.
uint16_t PicChip::read_cell(int index) const {
  const int words = type_.words;
  const uint16_t address = index < words       ? static_cast<uint16_t>(index)
                           : index < words + 4 ? static_cast<uint16_t>(type_.id_addr + index - words)
                                               : type_.config_addr;
  return cells_.with_stuck(address, cells_.stored(index));
}

uint16_t PicChip::wrap(uint16_t address) const {
  return address & (type_.memory == M::Eprom12 ? 0x0FFF : 0x3FFF);
}

// A 6-bit code can be as large as 63, so the range test must come before bit(), where a shift by
// 32 or more would be undefined.
bool PicChip::supports(uint8_t code) const {
  const uint32_t set = type_.memory == M::Eeprom    ? kEepromCommands
                       : type_.memory == M::Eprom14 ? kEprom14Commands
                                                    : kEprom12Commands;
  return code < 32 && (set & bit(code));
}

// One protecting bit at 0 is enough. With the 16F84 mask 0x3FF0, a stored 0x3FEF leaves 0x3FE0,
// which differs from the mask, so the part is protected.
bool PicChip::code_protected() const {
  return (cells_.stored(type_.words + 4) & type_.protect_mask) != type_.protect_mask;
}

// A threshold set for the address wins. Otherwise it is derived from seed and address alone, so it
// comes out the same on each call and need not be stored. The + 1 makes the upper limit reachable:
// 40 to 300 us inclusive by default. All bits of a word share it.
Time PicChip::threshold(uint16_t address) const {
  auto it = thresholds_.find(address);
  if (it != thresholds_.end()) return it->second;
  const Time span = max_ns_ > min_ns_ ? max_ns_ - min_ns_ + 1 : 1;
  return min_ns_ + mix(seed_ ^ address) % span;
}

// Leaves the fading cells' read counts alone, so looking at a word does not alter what the
// programmer reads next.
uint16_t PicChip::word(uint16_t address) const {
  const int i = cell_index(address);
  return i < 0 ? mask_ : read_cell(i);
}

uint8_t PicChip::data_byte(uint16_t index) const {
  return data_.size() == 0 ? 0xFF : static_cast<uint8_t>(data_.stored(index % data_.size()));
}

// The collected pulse time goes as well; otherwise an erased bit would clear again after less than
// its full threshold.
void PicChip::uv_erase() {
  cells_.store_all(mask_);
  for (auto& p : pulse_ns_) p = {};
}

// ---- pins ----

void PicChip::pins_changed(const SocketPins& p, Time now) {
  // Done before the comparison below, so that a call with unchanged pins still completes a due
  // cycle, and before the new levels act, so that a command arriving after the deadline is not
  // taken as one during the cycle.
  if (pending_ != Pending::None && now >= busy_until_) finish_cycle(now);
  if (p.vcc == vcc_ && p.vpp == vpp_ && p.clock == clock_ && p.data == data_in_) return;

  if (p.vcc && !vcc_ && p.vpp && !vpp_) note(now, false, "MCLR raised together with Vdd");
  // The supply comes before MCLR. When both rise in one step, vcc_ is already true below and the
  // mode is entered; when both fall, power_off has already ended the session and leave() finds
  // nothing to do.
  if (p.vcc != vcc_) {
    if (p.vcc) {
      vcc_ = true;
      power_reset();
    } else {
      if (vpp_ && p.vpp) note(now, true, "Vdd removed while MCLR is at Vpp");
      power_off(now);
      vcc_ = false;
    }
  }
  // The new level is recorded even when entry is refused, so lowering clock and data afterwards
  // does not help: MCLR must drop and rise again.
  if (p.vpp != vpp_) {
    vpp_ = p.vpp;
    if (!vpp_) leave(now);
    else if (!vcc_) note(now, true, "Vpp on MCLR without Vdd");
    else if (p.clock || p.data) note(now, false, "MCLR raised to Vpp with clock or data high: no programming mode");
    else enter(now);
  }
  // The levels are followed outside the mode too, so that the first comparison after entry does
  // not see an edge that never happened.
  if (!prog_) {
    clock_ = p.clock;
    data_in_ = p.data;
    return;
  }
  if (p.clock != clock_) {
    if (p.clock) {
      clock_ = true;
      clock_rose(now);
    } else {
      // The bit is the level held through the falling edge.
      if (p.data != data_in_) note(now, false, "data changed together with the clock's falling edge");
      clock_ = false;
      // On the shared open line either side can pull the level low. While the chip receives, out_
      // is true and the board's bit passes unchanged.
      clock_fell(data_in_ && out_, now);
    }
  }
  // Updated last, because clock_fell() still needs the level from before this step.
  data_in_ = p.data;
}

// This is the chip's own side only: true means it is not pulling the line low.
bool PicChip::serial_out(Time) { return out_; }

// Out of programming mode, the data line released, no pulse: as at power-up, and as
// power loss and MCLR dropping leave the chip.
void PicChip::power_reset() {
  prog_ = false;
  out_ = true;
  pulse_ = false;
}

// The pulse has to end first, since it may be on the configuration word and must be counted before
// config_train_ended() judges the train.
void PicChip::power_off(Time now) {
  if (pulse_) end_pulse(now);
  if (pending_ != Pending::None) {
    note(now, true, "power removed during an erase/write cycle");
    // The erase half is done, the write half is not.
    if (pending_ == Pending::Word) pending_value_ = mask_;
    if (pending_ == Pending::DataByte) pending_value_ = 0xFF;
    busy_until_ = now;
    finish_cycle(now);
  }
  config_train_ended(now);
  power_reset();
}

void PicChip::enter(Time now) {
  prog_ = true;
  entered_at_ = now;
  phase_ = Phase::Command;
  nbits_ = 0;
  shift_ = 0;
  // 0xFF matches no 6-bit code, so a lone erase step 2 at the start of a session cannot complete a
  // pair.
  previous_ = 0xFF;
  ignore_frame_ = false;
  out_ = true;
  gap_check_ = false;
  // The first Increment on a 12C50x wraps from 0x0FFF to 0, the first program word.
  counter_ = type_.memory == M::Eprom12 ? type_.config_addr : 0;
  latch_ = mask_;
  latch_to_ = Latch::None;
  erase_armed_ = false;
  bulk_ = Pending::None;
}

void PicChip::leave(Time now) {
  // Nothing is left to settle if the mode was never entered or power_off() has just ended it.
  if (!prog_) return;
  if (pulse_) end_pulse(now);
  if (pending_ != Pending::None) {
    // The reset ends the self-timed cycle where it is: the erase half is done, the
    // write half is not.
    note(now, true, "MCLR dropped during an erase/write cycle");
    if (pending_ == Pending::Word) pending_value_ = mask_;
    if (pending_ == Pending::DataByte) pending_value_ = 0xFF;
    busy_until_ = now;
    finish_cycle(now);
  }
  config_train_ended(now);
  power_reset();
}

// ---- frames ----

void PicChip::clock_rose(Time now) {
  if (gap_check_) {
    if (now - command_end_ < kCommandGap) note(now, false, "less than 1 us between a command and the next clock");
    gap_check_ = false;
  }
  if (now - entered_at_ < kEntryHold) note(now, false, "clock within 5 us of entering programming mode");
  if (phase_ != Phase::DataOut) return;
  // Sending counts rising edges, while receiving counts falling ones. The 2nd rise puts out bit 0
  // and the 15th bit 13; on the 1st the line stays released.
  ++nbits_;
  if (ignore_frame_ || nbits_ < 2) return;
  out_ = nbits_ <= 15 ? ((out_word_ >> (nbits_ - 2)) & 1) != 0 : false;  // 16th: stop bit 0
}

void PicChip::clock_fell(bool level, Time now) {
  switch (phase_) {
    case Phase::Command:
      // The first bit lands in bit 0: the levels 0, 1, 1, 0, 0, 0 make 2 + 4 = 6, Increment
      // Address. command() clears the count and the shift register for what follows.
      shift_ |= static_cast<uint16_t>(level) << nbits_;
      if (++nbits_ < 6) return;
      command_end_ = now;
      gap_check_ = true;
      command(static_cast<uint8_t>(shift_), now);
      return;
    case Phase::DataIn:
      // Clock 0 is the start bit and clock 15 the stop bit; neither is stored or checked. The bit
      // at clock n goes to position n - 1.
      if (nbits_ >= 1 && nbits_ <= 14) shift_ |= static_cast<uint16_t>(level) << (nbits_ - 1);
      if (++nbits_ < 16) return;
      phase_ = Phase::Command;
      nbits_ = 0;
      if (!ignore_frame_) loaded(shift_, now);
      shift_ = 0;
      return;
    case Phase::DataOut:
      if (nbits_ >= 2 && !ignore_frame_ && !data_in_)
        note(now, false, "board holds the data line low while the chip sends");
      // clock_rose() has already counted this clock, so the frame ends on the fall after the 16th
      // rise, and the line is released there.
      if (nbits_ < 16) return;
      out_ = true;
      phase_ = Phase::Command;
      nbits_ = 0;
      shift_ = 0;
      return;
  }
}

void PicChip::command(uint8_t code, Time now) {
  if (pulse_) end_pulse(now);  // any command ends a programming pulse
  const bool in = code == kLoadConfig || code == kLoadProgram || code == kLoadData;
  const bool out = code == kReadProgram || code == kReadData;
  // The frame is chosen before the command can be refused, so an ignored one still uses up its 16
  // data clocks. Load Data for data memory on a 12C508, for example, skips its word instead of
  // reading it as commands.
  phase_ = in ? Phase::DataIn : out ? Phase::DataOut : Phase::Command;
  nbits_ = 0;
  shift_ = 0;
  command_ = code;
  ignore_frame_ = false;
  const uint8_t before = previous_;
  // Recorded for ignored commands too, so whatever comes between erase steps 1 and 7 breaks the
  // pair.
  previous_ = code;

  if (pending_ != Pending::None) {
    note(now, false, "command during an erase/write cycle: ignored");
    ignore_frame_ = true;
    return;
  }
  if (!supports(code)) {
    note(now, false, "command " + std::to_string(code) + " is not decoded by the " +
                         std::string(type_.name) + ": ignored");
    ignore_frame_ = true;
    return;
  }
  switch (code) {
    case kLoadConfig:
      counter_ = kConfigArea;
      return;
    case kReadProgram:
    case kReadData:
      // The word is taken once, at the command, so one frame counts as one read of a fading cell
      // and its bits cannot change while they are shifted out.
      out_word_ = read_word(code == kReadData);
      return;
    case kIncrement:
      counter_ = wrap(counter_ + 1);
      return;
    case kEraseStep2:
      if (before != kEraseStep1) return;
      // Load Configuration sets the counter to 0x2000, and seven Increments bring it here.
      if (counter_ != kEraseAddress) {
        note(now, false, "erase commands 1, 7 away from 0x2007: ignored");
        return;
      }
      // Begin Programming does not disarm the erase; a second pair or a new entry into the mode
      // does.
      erase_armed_ = !erase_armed_;  // the second pair closes the sequence
      return;
    case kBegin:
      begin_programming(now);
      return;
    case kBulkProgram:
      bulk_ = Pending::BulkProgram;
      return;
    case kBulkData:
      bulk_ = Pending::BulkData;
      return;
    default:  // erase step 1 and End Programming act through their neighbours
      return;
  }
}

void PicChip::loaded(uint16_t word, Time) {
  // The latch keeps its word after Begin Programming, so an EPROM word can be pulsed repeatedly
  // without loading it again. Load Configuration fills it like Load Data for program memory.
  latch_ = word & mask_;
  latch_to_ = command_ == kLoadData ? Latch::Data : Latch::Program;
}

uint16_t PicChip::read_word(bool data_memory) {
  const bool locked = code_protected();
  if (data_memory) {
    if (data_.size() == 0) return mask_;
    const uint16_t k = counter_ & (type_.data_bytes - 1);
    // A protected part returns 0 without touching the fading cell, so such a read does not count.
    return locked ? 0 : faded(kDataFaults + k, data_.stored(k)) & 0xFF;
  }
  const int i = cell_index(counter_);
  if (i < 0) return mask_;
  const uint16_t v = faded(counter_, read_cell(i));
  // IDs and configuration stay readable on a protected part.
  if (!locked || i >= type_.words) return v;
  if (eeprom()) return 0;
  // An erased 14-bit word shows this: 0x3FFF ^ 0x7F = 0x3F80, and ^ 0x2AAA gives 0x152A.
  return (v ^ (v >> 7) ^ 0x2AAA) & mask_;  // scrambled; never equal to the word
}

// ---- programming ----

void PicChip::begin_programming(Time now) {
  const bool locked = code_protected();
  if (eeprom()) {
    // The order of these cases matters. The armed erase comes before any protection check, as it
    // is what removes protection from an EEPROM part; a requested bulk erase then comes before the
    // loaded word.
    if (erase_armed_) return start_cycle(Pending::ChipErase, 0, 0, now);
    if (bulk_ != Pending::None) {
      const Pending what = bulk_;
      // The request is used up even if it is refused below.
      bulk_ = Pending::None;
      if (locked) return note(now, false, "bulk erase of a code-protected part: refused");
      // The counter is passed on because finish_cycle() uses it to decide whether a program erase
      // includes IDs and configuration.
      return start_cycle(what, counter_, 0, now);
    }
  }
  if (latch_to_ == Latch::None) return note(now, false, "Begin Programming with no data loaded");
  if (latch_to_ == Latch::Data) {
    if (locked) return note(now, false, "programming blocked by code protection");
    return start_cycle(Pending::DataByte, counter_ & (type_.data_bytes - 1), latch_ & 0xFF, now);
  }
  const int i = cell_index(counter_);
  if (i < 0) return;  // nothing at this address
  // An EPROM part can still take more protection bits; nothing else changes.
  if (locked && (eeprom() || i < type_.words)) return note(now, false, "programming blocked by code protection");
  if (eeprom()) return start_cycle(Pending::Word, counter_, latch_, now);
  pulse_ = true;
  pulse_start_ = now;
  pulse_addr_ = counter_;
  pulse_value_ = latch_;
}

// Memory keeps its old contents until finish_cycle() runs; address and value are copied here, so
// the cycle does not depend on the counter or latch.
void PicChip::start_cycle(Pending what, uint16_t addr, uint16_t value, Time now) {
  pending_ = what;
  pending_addr_ = addr;
  pending_value_ = value;
  busy_until_ = now + cycle_time(write_ns_);
}

// Also called early, when power or MCLR goes away. The caller has then replaced the value of a
// word or byte by ones, while bulk and chip erases are carried out in full.
void PicChip::finish_cycle(Time now) {
  const int words = type_.words;
  switch (pending_) {
    case Pending::None:
      return;
    case Pending::Word:
      cells_.store(cell_index(pending_addr_), pending_value_);
      rewritten(pending_addr_);
      break;
    case Pending::DataByte:
      data_.store(pending_addr_, pending_value_ & 0xFF);
      rewritten(kDataFaults + pending_addr_);
      break;
    case Pending::BulkProgram:
      // With the counter in the configuration area, IDs and configuration go too.
      for (int i = 0; i < (pending_addr_ >= kConfigArea ? words + 5 : words); ++i) cells_.store(i, mask_);
      break;
    case Pending::BulkData:
      data_.store_all(0xFF);
      break;
    case Pending::ChipErase:
      cells_.store_all(mask_);
      data_.store_all(0xFF);
      break;
  }
  pending_ = Pending::None;
  // Mixed means some protecting bits are 0 and others 1: on a 16F84 (mask 0x3FF0) a word of 0x001F
  // leaves 0x0010 and is noted, while 0x000F leaves 0 and is not. Masks of a single bit cannot be
  // mixed.
  const uint16_t cp = cells_.stored(words + 4) & type_.protect_mask;
  if (cp != 0 && cp != type_.protect_mask) note(now, false, "configuration word with mixed code-protection bits");
}

void PicChip::end_pulse(Time now) {
  pulse_ = false;
  const int i = cell_index(pulse_addr_);
  const Time width = now - pulse_start_;
  if (width > kWidestPulse) note(now, false, "program pulse wider than 1 ms");
  const uint16_t before = cells_.stored(i);
  // Only bits still at 1 that the loaded word wants at 0 collect time. A 1 in the loaded word
  // never restores a cleared bit.
  const uint16_t clear = before & ~pulse_value_ & mask_;
  const Time limit = threshold(pulse_addr_);
  for (int b = 0; b < 14; ++b) {
    if (!(clear & (1u << b))) continue;
    uint32_t& total = pulse_ns_[i][b];
    // Pulses add up: with a threshold of 250 us, three pulses of 100 us reach 100, 200 and 300,
    // and the bit clears on the third. The sum stops at the 32-bit maximum, since wrapping would
    // make a long-pulsed bit look fresh.
    total = static_cast<uint32_t>(std::min<Time>(total + width, UINT32_MAX));
    if (total >= limit) cells_.store(i, cells_.stored(i) & ~(1u << b));
  }
  rewritten(pulse_addr_);
  // Each pulse on the configuration word counts, whether or not it clears a bit.
  if (type_.memory == M::Eprom12 && i == type_.words + 4) ++config_pulses_;
  if (type_.memory == M::Eprom12 && i == type_.words - 1 && cells_.stored(i) != before)
    note(now, false, "oscillator calibration word changed");
  const uint16_t cp = cells_.stored(type_.words + 4) & type_.protect_mask;
  if (cp != 0 && cp != type_.protect_mask) note(now, false, "configuration word with mixed code-protection bits");
}

uint16_t PicChip::faded(uint16_t address, uint16_t v) {
  for (FadingCell& f : cells_.faults.fading)
    if (f.address == address) {
      // The first read after a write is right, and later ones have the bits flipped. Only the
      // returned value changes, not the stored cell.
      if (++f.reads > 1) v ^= f.flip;
      break;
    }
  return v;
}

void PicChip::rewritten(uint16_t address) {
  for (FadingCell& f : cells_.faults.fading)
    if (f.address == address) f.reads = 0;
}

void PicChip::config_train_ended(Time now) {
  // A session that never pulsed the word is fine, and so is one with 100 pulses or more; 1 to 99
  // is a violation.
  if (config_pulses_ > 0 && config_pulses_ < kConfigTrain)
    note(now, true, "configuration word given a train of " + std::to_string(config_pulses_) +
                        " pulses, " + std::to_string(kConfigTrain) + " needed");
  config_pulses_ = 0;
}

// ---- contents ----

std::vector<uint8_t> PicChip::contents() const {
  // Words come through read_cell(), so stuck bits show, but protection and fading do not. A 16F84
  // gives 2048 + 2 + 64 + 8 = 2122 bytes.
  std::vector<uint8_t> out;
  const int words = type_.words;
  auto put = [&](uint16_t w) {
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(w >> 8));
  };
  for (int i = 0; i < words; ++i) put(read_cell(i));
  put(read_cell(words + 4));
  for (uint32_t k = 0; k < data_.size(); ++k) out.push_back(static_cast<uint8_t>(data_.stored(k)));
  for (int i = 0; i < 4; ++i) put(read_cell(words + i));
  return out;
}

void PicChip::load_contents(const std::vector<uint8_t>& bytes) {
  size_t at = 0;
  auto take = [&](int cell) {
    // Stops at the first incomplete pair, so an odd last byte is dropped and the remaining cells
    // keep their values.
    if (at + 2 > bytes.size()) return false;
    cells_.store(cell, static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8));
    at += 2;
    return true;
  };
  const int words = type_.words;
  for (int i = 0; i < words; ++i)
    if (!take(i)) return;
  if (!take(words + 4)) return;
  for (uint32_t k = 0; k < data_.size(); ++k) {
    if (at >= bytes.size()) return;
    data_.store(k, bytes[at++]);
  }
  for (int i = 0; i < 4; ++i)
    if (!take(words + i)) return;
}

}  // namespace sim
