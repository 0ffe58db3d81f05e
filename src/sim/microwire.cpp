/*
 * Turns pin levels into the behaviour of a Microwire EEPROM. pins_changed compares each new level
 * with the last one seen and passes on CS falls and SK rises; sk_rose shifts the bits through the
 * phases of an instruction. address_done and execute then pick the action, and start opens a timed
 * cycle. The cells change only in commit, which runs on the first pin change at or after
 * busy_until_, or early when power is lost.
 */
#include "sim/microwire.h"

namespace sim {

namespace {

constexpr MicrowireType kTypes[] = {
    // name     bytes x8 x16  x16 at insertion
    {"93C46A", 128, 7, 6, false},
    {"93C46B", 128, 7, 6, true},
    {"93C46", 128, 7, 6, true},
    {"93C56", 256, 9, 8, false},  // x8 matches the catalogue's 256-byte image
    {"93C66", 512, 9, 8, false},
};

// Opcodes, and the top two address bits that pick among the 00 instructions.
enum : uint8_t { kExtended = 0, kWrite = 1, kRead = 2, kErase = 3 };
enum : uint8_t { kEwds = 0, kWral = 1, kEral = 2, kEwen = 3 };

}  // namespace

std::span<const MicrowireType> microwire_types() { return kTypes; }

const MicrowireType* microwire_type(std::string_view name) {
  for (const MicrowireType& t : kTypes)
    if (t.name == name) return &t;
  return nullptr;
}

// Only a reference to the type is kept, so the row must outlive the chip; the rows of kTypes do.
Microwire::Microwire(const MicrowireType& type) : SerialChip(type.bytes, 0xFF), type_(type), x16_(type.x16) {}

uint16_t Microwire::read_word(uint16_t index) {
  if (!x16_) return cells_.read_out(index);
  return static_cast<uint16_t>(cells_.read_out(2u * index) << 8 | cells_.read_out(2u * index + 1));
}

void Microwire::write_word(uint16_t index, uint16_t value) {
  if (!x16_) {
    cells_.write(index, value & 0xFF);
    return;
  }
  cells_.write(2u * index, value >> 8);
  cells_.write(2u * index + 1, value & 0xFF);
}

void Microwire::pins_changed(const SocketPins& p, Time now) {
  // Commit comes before any edge is handled, so a read clocked in after the cycle sees the new
  // data and a later power loss cannot undo it.
  if (pending_ != Op::None && now >= busy_until_) commit();
  if (p.vcc != vcc_) {
    if (p.vcc) {
      vcc_ = true;
      power_reset();
    } else {
      power_off(now);
    }
  }
  if (!vcc_) {
    cs_ = p.cs;
    sk_ = p.clock;
    return;
  }
  // CS is handled before SK: if both rise together the clock edge counts, and if CS falls as SK
  // rises the bit is dropped.
  if (p.cs != cs_) {
    cs_ = p.cs;
    if (!cs_) cs_fell(now);
    else if (status_armed_) status_shown_ = true;
  }
  if (p.clock != sk_) {
    sk_ = p.clock;
    if (sk_ && cs_) sk_rose(p.data, now);
  }
}

bool Microwire::serial_out(Time now) {
  if (!vcc_ || !cs_) return true;  // DO floats
  if (phase_ == Phase::Reading) return out_;
  // busy() compares times, so DO turns to ready without needing another pin change.
  if (status_shown_) return !busy(now);
  return true;
}

void Microwire::power_off(Time now) {
  if (busy(now)) {
    note(now, true, "power removed during a write cycle");
    // An interrupted write leaves its target all ones. The erase operations already carry ones as
    // their value, and commit must precede power_reset, which clears pending_.
    if (pending_ == Op::Write || pending_ == Op::WriteAll) pending_value_ = ones();  // erased, not written
    commit();
  }
  vcc_ = false;
  power_reset();
}

// Powered up (and left so by power loss): write-disabled, idle, no cycle.
void Microwire::power_reset() {
  pending_ = deferred_ = Op::None;
  enabled_ = false;
  phase_ = Phase::Idle;
  status_armed_ = status_shown_ = false;
}

void Microwire::cs_fell(Time now) {
  if (phase_ == Phase::Opcode || phase_ == Phase::Address || phase_ == Phase::Data)
    note(now, false, "CS dropped inside an instruction: ignored");
  if (deferred_ != Op::None) {
    const Op op = deferred_;
    deferred_ = Op::None;
    start(op, now);
  }
  phase_ = Phase::Idle;
  // status_armed_ stays set, so each later CS rise shows the status again until a start bit is
  // accepted.
  status_shown_ = false;
  out_ = true;
}

void Microwire::sk_rose(bool di, Time now) {
  switch (phase_) {
    case Phase::Idle:
      if (!di) return;  // waiting for the start bit
      phase_ = Phase::Opcode;
      nbits_ = 0;
      opcode_ = 0;
      address_ = data_ = 0;
      deferred_ = Op::None;
      // Latched at the start bit: an instruction begun during a cycle stays ignored to its end,
      // even if the cycle finishes meanwhile.
      ignore_ = busy(now);
      if (ignore_) {
        note(now, false, "instruction during a write cycle: ignored");
        return;  // the chip is not listening; its status stays
      }
      status_armed_ = status_shown_ = false;  // a start bit ends the status output
      return;
    case Phase::Opcode:
      opcode_ = static_cast<uint8_t>(opcode_ << 1 | di);
      if (++nbits_ == 2) {
        phase_ = Phase::Address;
        nbits_ = 0;
      }
      return;
    case Phase::Address:
      address_ = static_cast<uint16_t>(address_ << 1 | di);
      if (++nbits_ == address_bits()) address_done(now);
      return;
    case Phase::Data:
      data_ = static_cast<uint16_t>(data_ << 1 | di);
      if (++nbits_ == word_bits()) execute(opcode_ == kWrite ? Op::Write : Op::WriteAll, data_, now);
      return;
    case Phase::Reading:
      // A word is fetched only when its first bit is due, and the index wraps from the last word
      // to 0.
      if (bits_left_ == 0) {  // on into the next word
        index_ = static_cast<uint16_t>((index_ + 1) % words());
        word_ = read_word(index_);
        bits_left_ = word_bits();
      }
      out_ = ((word_ >> --bits_left_) & 1) != 0;
      return;
    case Phase::Done:
      return;
  }
}

void Microwire::address_done(Time now) {
  // The mask needs a power-of-two word count. A 93C56 in x16 has 128 words but 8 address bits, so
  // address 0x85 selects word 5.
  index_ = address_ & (words() - 1);  // bits above the array are don't-care
  nbits_ = 0;
  switch (opcode_) {
    case kRead:
      if (ignore_) {
        phase_ = Phase::Done;
        return;
      }
      phase_ = Phase::Reading;
      word_ = read_word(index_);
      bits_left_ = word_bits();
      out_ = false;  // the dummy 0
      return;
    case kWrite:
      phase_ = Phase::Data;
      return;
    case kErase:
      execute(Op::Erase, ones(), now);
      return;
    default:
      break;
  }
  phase_ = Phase::Done;
  // With 6 address bits the shift is 4, so 110000 (48) gives 3, which is kEwen.
  switch ((address_ >> (address_bits() - 2)) & 3) {
    case kEwen:
      if (!ignore_) enabled_ = true;
      return;
    case kEwds:
      if (!ignore_) enabled_ = false;
      return;
    case kEral:
      execute(Op::EraseAll, ones(), now);
      return;
    case kWral:
      phase_ = Phase::Data;
      return;
  }
}

void Microwire::execute(Op op, uint16_t value, Time now) {
  phase_ = Phase::Done;
  if (ignore_) return;
  if (!enabled_) {
    note(now, false, "write instruction while write-disabled: ignored");
    return;
  }
  // Saved apart from index_, because later instructions overwrite index_ while the cycle is still
  // pending.
  pending_index_ = index_;
  pending_value_ = value;
  if (cycle_on_cs_fall_) deferred_ = op;
  else start(op, now);
}

void Microwire::start(Op op, Time now) {
  pending_ = op;
  const Time ns = op == Op::EraseAll ? erase_all_ns_ : op == Op::WriteAll ? write_all_ns_ : write_ns_;
  busy_until_ = now + cycle_time(ns);
  status_armed_ = true;
}

void Microwire::commit() {
  switch (pending_) {
    case Op::None:
      break;
    case Op::Write:
    case Op::Erase:
      write_word(pending_index_, pending_value_);
      break;
    case Op::EraseAll:
    case Op::WriteAll:
      for (uint16_t i = 0; i < words(); ++i) write_word(i, pending_value_);
      break;
  }
  pending_ = Op::None;
}

}  // namespace sim
