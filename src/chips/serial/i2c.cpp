// 24Cxx I2C serial EEPROMs: read, program and compare, one byte per transaction.
//
// SDA is line_d0 (1 releases the line, 0 pulls it low) and comes back on serial_in;
// SCL is line_d1; chip_strobe sets the level of pin 7. START is SDA falling while SCL
// is high, STOP is SDA rising while SCL is high; the device acknowledges by pulling
// SDA low on the ninth clock.
//
//   I2cSmall (24C02-24C16): control byte 0xA0 with address bits 8-10 in bits 1-3,
//                           one address byte
//   I2cLarge (24C32-24C512): control byte 0xA0, address high byte, then low byte
//
// A read is a random read: the address is written, a STOP keeps it as the current
// address, and a read transaction fetches one byte without acknowledge. A write is a
// byte write; the device then ignores its address until the write cycle is over
// (acknowledge polling), and the byte is read back at once.
#include "buffer/buffer.h"
#include "chips/serial/i2c.h"
#include "chips/serial/serial_lines.h"
#include "chips/steps.h"
#include "core/state.h"
#include "hw/hardware_test.h"
#include "hw/port.h"
#include "platform/pit.h"

namespace {

constexpr uint16_t kEdgePause = 5;  // around START and STOP
constexpr uint16_t kBitPause = 2;
constexpr uint16_t kPollPause = 1194;  // 1.00 ms
constexpr uint16_t kReadSettle = 15000;     // 12.57 ms after power-up
constexpr uint16_t kProgramSettle = 30000;  // 25.14 ms
constexpr int kMaxPolls = 10;
constexpr uint16_t kControlWrite = 0xA0;

// The device group and the bytes that address buffer address j.
struct I2cAddress {
  bool large;
  uint32_t j;
  uint16_t control() const {
    return large ? kControlWrite : kControlWrite + ((j >> 7) & 0x7E);
  }
  uint16_t high() const { return (j >> 8) & 0xFF; }
  uint16_t low() const { return j & 0xFF; }
};

// Where each routine sets data_drive while powering up, and how long it waits.
enum class DriveAt { BeforeWindow, AfterStrobe, Last };

void power_up_i2c(Phase phase, uint32_t total, Look look, DriveAt drive_at, uint16_t settle) {
  auto drive = [] { control_write(data_drive, true); };
  if (drive_at == DriveAt::BeforeWindow) drive();
  progress_open(phase, total, Unit::Bytes, look);
  data_write(line_d0 | line_d1, true);
  control_set(chip_strobe, ps.i2c_pin7_high == 0);  // the board inverts it onto pin 7
  write_control();
  if (drive_at == DriveAt::AfterStrobe) drive();
  control_write(vcc_on, true);
  if (drive_at == DriveAt::Last) drive();
  pit_delay(settle);
}

// START and the control byte, then the address bytes: all acknowledged.
bool send_address(const I2cAddress& a) {
  if (a.large) {
    return i2c_select_write() && i2c_send_acked(a.high()) && i2c_send_acked(a.low());
  }
  i2c_start();
  return i2c_send_acked(a.control()) && i2c_send_acked(a.low());
}

// The 9th clock without acknowledge, then STOP. Reads of the small devices clock it
// with SDA pulled low while SCL is high, so that STOP follows a repeated START.
void no_ack_stop(bool short_form) {
  if (short_form) {
    data_write(line_d1, true);
    pit_delay(1);
    data_write(line_d0, true);
    pit_delay(1);
    data_write(line_d0, false);
    pit_delay(1);
    data_write(line_d1, false);
  } else {
    i2c_send_bit(1);
  }
  i2c_stop();
}

// After the address has been sent: STOP, then a read transaction for one byte.
bool read_current(const I2cAddress& a, bool short_form, uint8_t& d) {
  i2c_start();
  i2c_stop();  // the device keeps the address just sent
  if (a.large) {
    if (!i2c_select_read()) return false;
  } else {
    i2c_start();
    if (!i2c_send_acked(a.control() + 1)) return false;
  }
  d = static_cast<uint8_t>(i2c_read_byte());
  no_ack_stop(short_form);
  return true;
}

bool random_read(const I2cAddress& a, bool short_form, uint8_t& d) {
  return send_address(a) && read_current(a, short_form, d);
}

// START and the control byte of a write; false while the device is busy.
bool poll(const I2cAddress& a) {
  if (a.large) return i2c_select_write();
  i2c_start();
  return i2c_send_acked(a.control());
}

// Writes b at a, waits for the write cycle by acknowledge polling and reads the byte
// back. polls counts failed polls; it is carried from byte to byte by the caller.
bool byte_write(const I2cAddress& a, uint8_t b, int& polls) {
  if (a.large) {
    if (!i2c_select_write() || !i2c_send_acked(a.high())) return false;
  } else {
    i2c_start();
    if (!i2c_send_acked(a.control())) return false;
  }
  // A device that refuses the low address byte gets no data byte; the read-back
  // decides.
  if (i2c_send_acked(a.low())) {
    if (!i2c_send_acked(b)) return false;
    data_write(line_d0, false);
    i2c_stop();  // starts the write cycle
    if (!a.large) pit_delay(kPollPause);
  }
  while (!poll(a)) {
    pit_delay(kPollPause);
    if (++polls >= kMaxPolls) return false;
    i2c_stop();
  }
  if (a.large) {
    if (!i2c_send_acked(a.high()) || !i2c_send_acked(a.low())) return false;
  } else if (!i2c_send_acked(a.low())) {
    return false;
  }
  uint8_t d = 0;
  if (!read_current(a, false, d)) return false;
  return d == b;
}

void i2c_read(bool large) {
  power_up_i2c(Phase::Read, ps.device_size, Look::Usual, DriveAt::BeforeWindow, kReadSettle);
  Progress bar = progress_start();
  for (uint32_t j = 0; j < ps.device_size; ++j) {
    uint8_t d = 0;
    if (!random_read({large, j}, !large, d)) {
      i2c_fail(Fault::NoAnswer, j);
      break;
    }
    buffer_put_byte(j, d);
    progress_step(bar);
    if (abort_key()) break;
  }
  close_pane(Pane::Progress);
  power_off();
  control_write(data_drive, false);
  ps.work_addr = ps.device_size;
  ps.buffer_state_text = "Chip dump";
  status_refresh();
}

void i2c_program(bool large) {
  power_up_i2c(Phase::Program, work_extent(), Look::Usual,
               large ? DriveAt::AfterStrobe : DriveAt::BeforeWindow, kProgramSettle);
  Progress bar = progress_start();
  int polls = 0;
  const uint32_t end = work_extent();
  for (uint32_t j = 0; j < end; ++j) {
    if (!byte_write({large, j}, buffer_get_byte(j), polls)) {
      i2c_fail(Fault::NotProgrammed, j);
      break;
    }
    // The small devices keep one failed poll from byte to byte.
    polls = large ? 0 : 1;
    progress_step(bar);
  }
  close_pane(Pane::Progress);
  power_off();
  control_write(data_drive, false);
}

void i2c_verify(bool large) {
  power_up_i2c(Phase::Compare, work_extent(), Look::Serial, DriveAt::Last, kReadSettle);
  Progress bar = progress_start();
  const uint32_t end = work_extent();
  for (uint32_t j = 0; j < end; ++j) {
    uint8_t d = 0;
    if (!random_read({large, j}, false, d)) {
      i2c_fail(Fault::NoAnswer, j);
      break;
    }
    if (d != buffer_get_byte(j)) {
      i2c_fail(Fault::Mismatch, j, d, buffer_get_byte(j));
      break;
    }
    progress_step(bar);
    if (abort_key()) break;
  }
  close_pane(Pane::Progress);
  prog_mode_exit();
  ps.work_addr = ps.device_size;
}

}  // namespace

void i2c_start() {
  data_write(line_d0, false);
  pit_delay(kEdgePause);
  data_write(line_d1, false);
  pit_delay(kEdgePause);
}

void i2c_stop() {
  data_write(line_d1, true);
  pit_delay(kEdgePause);
  data_write(line_d0, true);
  pit_delay(kEdgePause);
}

void i2c_send_bit(uint16_t bit) {
  data_write(line_d0, bit != 0);
  pit_delay(kBitPause);
  data_write(line_d1, true);
  pit_delay(kBitPause);
  data_write(line_d1, false);
  pit_delay(kBitPause);
  data_write(line_d0, false);
}

uint16_t i2c_read_bit() {
  data_set(line_d0, true);  // SDA released for the device
  data_write(line_d1, false);
  return clock_sample(kBitPause);
}

void i2c_send_byte(uint16_t byte) {
  for (int n = 7; n >= 0; --n) i2c_send_bit((byte >> n) & 1);
}

uint16_t i2c_read_byte() {
  uint16_t value = 0;
  for (int n = 0; n < 8; ++n) value = (value << 1) | i2c_read_bit();
  return value;
}

uint16_t i2c_send_acked(uint16_t byte) {
  i2c_send_byte(byte);
  return i2c_read_bit() == 0 ? 1 : 0;
}

uint16_t i2c_select_write() {
  i2c_start();
  return i2c_send_acked(kControlWrite);
}

uint16_t i2c_select_read() {
  i2c_start();
  return i2c_send_acked(kControlWrite + 1);
}

void i2c_fail(Fault fault, std::optional<uint32_t> address, std::optional<uint16_t> chip,
              std::optional<uint16_t> file) {
  say(Pane::Progress, failure(fault, "error", address, chip, file));
  hardware_test(1);
  power_off();
  control_write(vpp_off, true);
  wait_key(Wait::Failure);
}

void i2c_read_small() { i2c_read(false); }
void i2c_read_large() { i2c_read(true); }
void i2c_program_small() { i2c_program(false); }
void i2c_program_large() { i2c_program(true); }
void i2c_verify_small() { i2c_verify(false); }
void i2c_verify_large() { i2c_verify(true); }
