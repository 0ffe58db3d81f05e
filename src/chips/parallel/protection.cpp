// Software data protection of the 28C EEPROMs. The command bytes are a page load: the
// chip takes each only within 150 us of the previous write pulse, so they go out
// back to back with the fast address shift (19 bits, four port accesses a bit) and
// nothing else between them. The system may stop the program between two of them all
// the same: each sequence is timed and sent again when it was cut.
#include "chips/parallel/protection.h"

#include <cstdio>

#include "chips/parallel/load_window.h"
#include "core/state.h"
#include "hw/port.h"
#include "platform/pit.h"

namespace {

constexpr CommandAddresses k8K{0x1555, 0x0AAA};
constexpr CommandAddresses kJedec{0x5555, 0x2AAA};

struct ProtectedPart {
  std::string_view device;
  const CommandAddresses* at;
};
constexpr ProtectedPart kParts[] = {
    {"28C65", &k8K}, {"28C256", &kJedec}, {"28C010", &kJedec}, {"28C040", &kJedec}};

// Writes are inhibited for about 5 ms after Vcc comes up.
constexpr uint16_t kPowerUpWait = 12000;   // ticks, 10 ms
// The longest write cycle of the parts (10 ms) with room: the routine's longest wait.
constexpr uint16_t kWriteCycleWait = 15000;
// After the last byte of a load, the load window has to pass before the chip starts
// its write cycle.
constexpr uint16_t kLoadWindowWait = 240;  // ticks, 200 us

void socket_on_for_writes() {
  power_on_at_once(true);
  pit_delay(kPowerUpWait);
  shift_address_fast(0);
  control_write(data_drive, true);
}

uint8_t read_at(uint32_t address) {
  control_write(data_drive, false);
  shift_address_fast(address);
  return read_data_byte();
}

}  // namespace

const CommandAddresses* eeprom28_command_addresses(std::string_view device_name) {
  for (const ProtectedPart& p : kParts)
    if (p.device == device_name) return p.at;
  return nullptr;
}

void send_command_load(std::span<const CommandByte> bytes, const CommandAddresses& at) {
  for (const CommandByte& c : bytes) write_cycle(c.second_address ? at.second : at.first, c.byte, kEeprom28ByteWrite);
}

std::string send_sequence(const char* name, std::span<const CommandByte> bytes, const CommandAddresses& at) {
  const LoadOutcome o = load_until_held([&] { send_command_load(bytes, at); },
                                        [] { pit_delay(kWriteCycleWait); }, LoadKind::Sequence);
  pit_delay(kWriteCycleWait);  // the chip runs a write cycle for what it took of the last load
  if (o.held) return "";
  std::string text = std::string("the ") + name + " sequence";
  for (const CommandByte& c : bytes) {
    char one[16];
    std::snprintf(one, sizeof one, " %02X>%04X", unsigned{c.byte},
                  static_cast<unsigned>(c.second_address ? at.second : at.first));
    text += one;
  }
  return text + " " + cut_load_text(o);
}

PlainWrite eeprom28_plain_write(uint32_t address, uint8_t value) {
  PlainWrite w;
  w.wanted = value;
  w.before = read_at(address);
  write_cycle(address, value, kEeprom28ByteWrite);
  pit_delay(kLoadWindowWait);
  // While the chip is in its write cycle, D6 toggles from one read to the next (each
  // time its outputs turn on: OE follows data_drive).
  const uint8_t first = read_at(address);
  control_write(data_drive, true);
  const uint8_t second = read_at(address);
  w.write_cycle = ((first ^ second) & 0x40) != 0;
  pit_delay(kWriteCycleWait);
  w.after = read_at(address);
  return w;
}

UnprotectResult eeprom28_unprotect() {
  UnprotectResult r;
  const CommandAddresses* at = eeprom28_command_addresses(ps.device_name);
  if (at == nullptr) return r;
  socket_on_for_writes();
  r.cut = send_sequence("disable", kDisableSequence, *at);
  if (!r.cut.empty()) {
    power_off();
    return r;
  }
  const uint8_t own = read_at(0);
  r.check = eeprom28_plain_write(0, static_cast<uint8_t>(~own));
  if (r.check.took()) r.restored = eeprom28_plain_write(0, own).took();
  power_off();
  return r;
}

std::string eeprom28_protect() {
  const CommandAddresses* at = eeprom28_command_addresses(ps.device_name);
  if (at == nullptr) return "";
  socket_on_for_writes();
  std::string cut = send_sequence("enable", kEnableSequence, *at);
  power_off();
  return cut;
}

PlainWrite eeprom28_write_probe(uint32_t address, uint8_t value) {
  socket_on_for_writes();
  const uint8_t held = read_at(address);
  const PlainWrite w = eeprom28_plain_write(address, held == value ? static_cast<uint8_t>(~value) : value);
  power_off();
  return w;
}
