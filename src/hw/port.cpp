// The programmer port. Every line change is made in a shadow and then the shadow's
// low byte is written to its register; only a data byte for the device goes straight
// to the data register.
#include "hw/port.h"

#include "core/state.h"
#include "platform/backend.h"
#include "platform/direct_path.h"
#include "platform/signals.h"

namespace {

void shadow_set(uint16_t& shadow, uint16_t bits, bool on) {
  if (on) shadow |= bits;
  else shadow &= static_cast<uint16_t>(~bits);
}

// The data register written: the access path of nearly every port write, kept inline
// in the sequences below.
inline void put_data(uint8_t byte) {
  if (platform::g_port_alarm) [[unlikely]] platform::port_checkpoint();
  platform::port_out(ps.port_data_addr, byte);
}

inline void put_data_line(uint16_t bits, bool on) {
  shadow_set(ps.data_shadow, bits, on);
  put_data(static_cast<uint8_t>(ps.data_shadow));
}

inline uint8_t get_status() {
  if (platform::g_port_alarm) [[unlikely]] platform::port_checkpoint();
  return platform::port_in(ps.port_status_addr);
}

inline void pause(bool pauses) {
  if (pauses) platform::pit_delay_direct(1);
}

// The lines of the idle state, in the shadows only.
void idle_shadows(bool strobe) {
  control_set(data_drive, false);
  data_set(line_d1, false);
  control_set(chip_strobe, strobe);
  control_set(vpp_off, true);
  control_set(vcc_on, false);
  data_set(line_d0, false);
  data_set(line_d2, true);
}

// Bits 18..0, most significant first: line_d1 carries the bit, a rising edge of
// line_d0 shifts it in. release_d1 = false is the AT29C form, which leaves line_d1 at
// the last bit sent.
void shift_bits(uint32_t address, bool pauses, bool release_d1) {
  for (int n = 18; n >= 0; --n) {
    put_data_line(line_d1, (address >> n) & 1u);
    pause(pauses);
    put_data_line(line_d0, true);
    pause(pauses);
    put_data_line(line_d0, false);
    pause(pauses);
    if (release_d1) put_data_line(line_d1, false);
  }
}

uint8_t read_byte(bool pauses) {
  data_set(line_d1, true);  // the read-back register takes the data bus
  put_data(static_cast<uint8_t>(ps.data_shadow));
  pause(pauses);
  put_data_line(line_d2, false);
  pause(pauses);
  data_set(line_d1, false);  // load ends: bit 7 is on read_line
  put_data(static_cast<uint8_t>(ps.data_shadow));
  put_data_line(line_d2, true);
  uint8_t result = 0;
  for (int n = 7; n >= 0; --n) {
    pause(pauses);
    if (status_level(get_status(), read_line)) result |= static_cast<uint8_t>(1u << n);
    put_data_line(line_d2, false);
    pause(pauses);
    put_data_line(line_d2, true);
  }
  return result;
}

// Vcc off for 25,000 ticks, then on; the caller waits for it to settle.
void power_cycle(bool strobe, bool pauses) {
  pit_start(0xB0);
  shift_bits(0, pauses, true);
  idle_shadows(strobe);
  write_control();
  write_data();
  platform::pit_delay_direct(25000);
  control_write(vcc_on, true);
}

}  // namespace

void control_set(uint16_t bits, bool on) { shadow_set(ps.control_shadow, bits, on); }
void data_set(uint16_t bits, bool on) { shadow_set(ps.data_shadow, bits, on); }

// After a signal the next access ends the routine (or takes a held-back stop), and
// from the emergency write on nothing may power the socket again.
void write_control() {
  const auto value = static_cast<uint8_t>(ps.control_shadow);
  const bool powered = (value & vcc_on) || !(value & vpp_off);
  if (platform::g_port_alarm) [[unlikely]] {
    platform::port_checkpoint();
    if (powered && platform::port_refuses_power()) return;
  }
  platform::port_out(ps.port_control_addr, value);
  if (platform::g_port_alarm) [[unlikely]] {
    // A signal that came between the check above and the write has made its emergency
    // write before this one: the socket goes off again at once.
    if (powered && platform::port_refuses_power()) {
      platform::backend_emergency_off();
      platform::socket_power_changed(false);
      platform::port_checkpoint();
      return;
    }
  }
  platform::socket_power_changed(powered);
  if (platform::g_port_alarm && !powered) [[unlikely]] platform::port_checkpoint();
}

void write_data() { put_data(static_cast<uint8_t>(ps.data_shadow)); }
void write_data_byte(uint8_t byte) { put_data(byte); }

void control_write(uint16_t bits, bool on) {
  control_set(bits, on);
  write_control();
}

void data_write(uint16_t bits, bool on) { put_data_line(bits, on); }

uint8_t read_status() { return get_status(); }
uint16_t serial_line() { return status_level(read_status(), serial_in); }

void power_up() {
  power_cycle(true, true);
  platform::pit_delay_direct(30000);
}

void power_up_strobe_off() {
  power_cycle(false, false);
  platform::pit_delay_direct(30000);
  platform::pit_delay_direct(30000);
}

void power_off() {
  shift_address(0);
  idle_shadows(true);
  write_control();
  write_data();
  shift_address(0);
  platform::trace_safe_point();  // the socket is off: nothing is timed now
}

void prog_mode_enter() {
  control_set(vpp_off, true);
  control_set(vcc_on, true);
  data_set(line_d1, false);
  data_set(line_d0, false);
  write_control();
  write_data();
  platform::pit_delay_direct(1194);
  control_write(vpp_off, false);
  platform::pit_delay_direct(12000);
}

void prog_mode_exit() {
  control_set(vpp_off, true);
  data_set(line_d1, false);
  data_set(line_d0, false);
  write_control();
  write_data();
  platform::pit_delay_direct(11932);
  control_write(vcc_on, false);
}

void prog_mode_drop() {
  control_set(vpp_off, true);
  data_set(line_d0, false);
  write_control();  // the data register keeps its old line_d0 until the next data write
  platform::pit_delay_direct(3000);
  power_off();
}

void shift_address(uint32_t address) { shift_bits(address, true, true); }
void shift_address_fast(uint32_t address) { shift_bits(address, false, true); }
void shift_address_keep_d1(uint32_t address) { shift_bits(address, false, false); }

// A read is never part of a timed sequence: the trace's writer may be waited for here.
uint8_t read_data_byte() {
  platform::trace_safe_point();
  return read_byte(true);
}
uint8_t read_data_byte_fast() {
  platform::trace_safe_point();
  return read_byte(false);
}
