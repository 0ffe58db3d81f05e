#include "sim/parallel_chip.h"

#include <cstdio>

namespace sim {

void ParallelChip::note_time(Time at, bool is_violation, std::string_view text, Time measured) {
  for (const Finding& f : findings())
    if (f.text.compare(0, text.size(), text) == 0) return;
  char time[32];
  std::snprintf(time, sizeof time, " (%.2f us)", static_cast<double>(measured) / static_cast<double>(kUs));
  note(at, is_violation, std::string(text) + time);
}

void ParallelChip::change_pins(const SocketPins& next, Time now) {
  const bool vpp_alone = next.vpp && !next.vcc;
  if (vpp_alone && !vpp_alone_) note(now, true, "Vpp applied without Vcc");
  vpp_alone_ = vpp_alone;

  if (next.vcc != pins_.vcc) {
    powered_since_ = next.vcc ? now : kNever;
    on_power(next.vcc, now);
  }
  if (address_of(next) != address_of(pins_)) {
    address_since_ = now;
    if (!cells_.faults.slow_output.empty()) address_moved(address_of(next));
  }
  const bool outputs = outputs_on(next);
  if (outputs && !outputs_) {
    ++reads_;
    if (!cells_.faults.flaky.empty()) cells_.read_cycle_began();
  }
  on_pins(next, now);
  pins_ = next;
  outputs_ = outputs;
}

std::optional<uint8_t> ParallelChip::bus_out(Time now) {
  time_passes(now);
  if (!outputs_) return std::nullopt;
  const uint32_t a = address_of(pins_);
  const uint8_t v = read_byte(a, now);
  if (cells_.faults.weak.empty() && cells_.faults.slow_output.empty() && cells_.faults.flaky.empty()) return v;
  return faulty_output(a, v, now);
}

void ParallelChip::address_moved(uint32_t to) {
  for (SlowOutput& s : cells_.faults.slow_output)
    if (to == (s.address & cells_.mask())) s.arrived = true;
}

uint8_t ParallelChip::faulty_output(uint32_t a, uint8_t v, Time now) {
  if (v != cells_.read(a)) return v;  // a status read
  uint8_t out = v;
  for (const WeakCell& w : cells_.faults.weak)
    if ((w.address & cells_.mask()) == a && w.written != kNever && now - w.written >= w.hold) out ^= w.flip;
  for (SlowOutput& s : cells_.faults.slow_output)
    if ((s.address & cells_.mask()) == a) {
      if (s.arrived) {  // the first sample since the address came up: one more read
        s.arrived = false;
        s.tries = s.last_read != kNever && now - s.last_read < SlowOutput::kRetryGap ? s.tries + 1 : 1;
        s.last_read = now;
      }
      if (s.tries <= s.wrong_reads) out ^= s.flip;
    }
  return static_cast<uint8_t>(cells_.sample_out(a, out));
}

void WeChip::on_pins(const SocketPins& next, Time now) {
  const bool was = write_level(pins()) && pins().vcc;
  const bool is = write_level(next) && next.vcc;

  // Unpowered, the board's strobe reaches nothing; but driving data into a write
  // with the supply off is a write to an unpowered chip.
  if (!pins().vcc && !next.vcc && write_level(pins()) && !write_level(next) && pins().bus_driven)
    note(now, true, "write while the chip is unpowered");

  if (was && is && address_of(next) != write_address_)
    note(now, true, "address changed during a write pulse");

  if (!was && is) {
    writing_ = true;
    write_address_ = address_of(next);
    write_began_ = now;
    write_begin(write_address_, now);
  } else if (was && !is) {
    writing_ = false;
    // OE falling while CE and WE are still low cuts the pulse: OE low inhibits the
    // write, so nothing is taken.
    if (next.vcc && !next.oe_n && !next.ce_n && !next.we_n) {
      note(now, true, "OE low during a write pulse");
    } else if (next.vcc && now - write_began_ >= kGlitch) {
      // Power lost in the middle of the pulse: the cycle never completes.
      write_end(write_address_, bus_of(pins()), now);
    }
  }
  other_pins(next, now);
}

}  // namespace sim
