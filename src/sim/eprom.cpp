#include "sim/eprom.h"

#include <algorithm>

namespace sim {

namespace {

// Accumulated pulse time after which a bit clears: our choice, in the range of the
// Quick-Pulse (CMOS) and "intelligent" (NMOS) algorithms.
constexpr Time kCmosThresholdLo = 100 * kUs, kCmosThresholdHi = 400 * kUs;
constexpr Time kNmosThresholdLo = 1 * kMs, kNmosThresholdHi = 5 * kMs;
// The widest pulse the parts' own algorithms give: 1 ms ("intelligent" pulses of
// the CMOS parts), 55 ms (the NMOS parts' 50 ms standard pulse and its tolerance).
constexpr Time kCmosNominalPulse = 1 * kMs;
constexpr Time kNmosNominalPulse = 55 * kMs;
// Address, data, Vpp and OE must be steady this long before a program pulse starts.
constexpr Time kSetup = 2 * kUs;

using P = EpromPinout;

constexpr EpromPart kParts[] = {
    {"2732", 4 * 1024, P::CeOeVpp, false},      {"27C32", 4 * 1024, P::CeOeVpp, true},
    {"2764", 8 * 1024, P::PgmPulse, false},     {"27C64", 8 * 1024, P::PgmPulse, true},
    {"27128", 16 * 1024, P::PgmPulse, false},   {"27C128", 16 * 1024, P::PgmPulse, true},
    {"27256", 32 * 1024, P::CePulse, false},    {"27C256", 32 * 1024, P::CePulse, true},
    {"27512", 64 * 1024, P::CeOeVpp, false},    {"27C512", 64 * 1024, P::CeOeVpp, true},
    {"27010", 128 * 1024, P::PgmPulse, false},  {"27C010", 128 * 1024, P::PgmPulse, true},
    {"27C020", 256 * 1024, P::PgmPulse, true},  {"27C040", 512 * 1024, P::CePulse, true},
};

}  // namespace

std::span<const EpromPart> eprom_parts() { return kParts; }

std::unique_ptr<Eprom> make_eprom(std::string_view name) {
  for (const EpromPart& p : kParts)
    if (p.name == name) return std::make_unique<Eprom>(p.name, p.size, p.pinout, p.cmos);
  return nullptr;
}

Eprom::Eprom(std::string_view name, uint32_t size, EpromPinout pinout, bool cmos)
    : ParallelChip(name, size),
      nominal_pulse(cmos ? kCmosNominalPulse : kNmosNominalPulse),
      pgm_high_to_read(pinout == EpromPinout::PgmPulse && size <= 16 * 1024),
      pinout_(pinout),
      pulses_(cmos ? kCmosThresholdLo : kNmosThresholdLo, cmos ? kCmosThresholdHi : kNmosThresholdHi) {
  set_untimed();  // a pulse is measured when it ends; nothing runs on its own
}

bool Eprom::program_level(const SocketPins& p) const {
  if (!p.vcc || !p.vpp || p.ce_n) return false;
  switch (pinout_) {
    case EpromPinout::PgmPulse: return p.oe_n && !p.pgm_n;
    case EpromPinout::CePulse: return p.oe_n;
    case EpromPinout::CeOeVpp: return true;  // OE is at Vpp
  }
  return false;
}

bool Eprom::pgm_blocks_read(const SocketPins& p) const {
  return pinout_ == EpromPinout::PgmPulse && !p.pgm_n && (pgm_high_to_read || p.vpp);
}

bool Eprom::outputs_on(const SocketPins& p) const {
  if (pinout_ == EpromPinout::CeOeVpp && p.vpp) return false;
  if (pgm_blocks_read(p)) return false;
  return p.vcc && !p.ce_n && !p.oe_n;
}

uint8_t Eprom::read_byte(uint32_t address, Time) { return cells_.read(address); }

void Eprom::end_pulse(Time now) {
  pulsing_ = false;
  const Time width = now - pulse_began_;
  if (width > nominal_pulse) note(now, false, "program pulse wider than the nominal maximum");
  pulses_.pulse(cells_, pulse_address_, static_cast<uint8_t>(~pulse_data_), width);
}

void Eprom::on_pins(const SocketPins& next, Time now) {
  const SocketPins& was = pins();
  if (bus_of(next) != bus_of(was) || next.vpp != was.vpp || next.oe_n != was.oe_n) setup_since_ = now;
  if (next.vcc && !next.ce_n && !next.oe_n && pgm_blocks_read(next))
    note(now, false, "read with PGM asserted: outputs off");
  const bool pulse = program_level(next);
  const bool restarted = pulsing_;  // a pulse cut by a violation goes on at once
  if (pulsing_) {
    const bool moved = address_of(next) != pulse_address_;
    const bool new_data = bus_of(next) != pulse_data_;
    if (pulse && !moved && !new_data) return;
    end_pulse(now);
    if (pulse && moved) note(now, true, "address changed during a program pulse");
    if (pulse && new_data) note(now, true, "data changed during a program pulse");
  }
  if (pulse) {
    const Time steady_since = std::max(setup_since_, address_since());
    if (!restarted && now - steady_since < kSetup) note_time(now, false, "setup time short", now - steady_since);
    pulsing_ = true;
    pulse_began_ = now;
    pulse_address_ = address_of(next);
    pulse_data_ = bus_of(next);
  }
  // Outside a pulse the address matters only through the setup time. (A pulse that
  // goes on returns above with the flag still off from when it began.)
  set_address_alone_quiet(!pulsing_);
}

void Eprom::on_power(bool on, Time now) {
  if (!on && pulsing_) end_pulse(now);
}

void Eprom::uv_erase() {
  cells_.erase_all();
  pulses_.forget_all();
}

}  // namespace sim
