// 93Cxx Microwire serial EEPROMs: read and program.
//
// CS is chip_strobe (0 selects the device), SK is line_d1, DI is line_d0 inverted
// (line_d0 = 0 sends a 1; it idles at 1), DO comes back on serial_in. The device takes
// DI on the rising edge of SK. An instruction is a start bit 1, two opcode bits and
// the address, most significant bit first; leading zeros before the start bit are
// ignored by the device, which is how the 13-bit frames carry a 12-bit instruction.
//
//   READ 1 10 addr: a dummy 0, then the data, most significant bit first
//   WRITE 1 01 addr + data; EWEN 1 00 11xx; ERAL 1 00 10xx
//
// Programming write-enables the device, erases it whole and writes one word per
// instruction with a fixed write time; nothing is read back.
#include "buffer/buffer.h"
#include "chips/serial/microwire.h"
#include "chips/serial/serial_lines.h"
#include "chips/steps.h"
#include "core/state.h"
#include "hw/port.h"
#include "platform/pit.h"

namespace {

constexpr uint16_t kBitPause = 2;
constexpr uint16_t kReadPause = 10;        // 8.4 us between READ and the data
constexpr uint16_t kReadSettle = 300;      // 0.25 ms after power-up
constexpr uint16_t kProgramSettle = 30000; // 25.14 ms
constexpr uint16_t kSelectPause = 5;
constexpr uint16_t kStatusPause = 1000;    // 0.84 ms between status samples
constexpr int kStatusPolls = 50;
constexpr uint16_t kEnableWait = 3000;     // 2.51 ms
constexpr uint16_t kWriteTime = 12000;     // 10.06 ms, the device is not polled


// The frames, by variant. The 93C56 (x8) takes a 9-bit address whose top bit is
// don't-care, as the 93C66 does, so it uses the 93C66 frames: its 256 bytes are
// addresses 0x000-0x0FF with the top address bit 0.
constexpr MwFrame kNoFrame{0, 0, 0, 0, 0, 1};
constexpr MwFrame k93c46x16{9, 0x180, 0x140, 0x130, 0x120, 2};
constexpr MwFrame k93c46x8{10, 0x300, 0x280, 0x260, 0x240, 1};
constexpr MwFrame k9bitX8{13, 0xC00, 0xA00, 0x980, 0x900, 1};

void select(bool on) {
  control_write(chip_strobe, !on);
}

// An instruction without data (EWEN), in its own CS pulse.
void instruction_alone(uint16_t value) {
  select(true);
  mw_send_instruction(value);
  select(false);
}

// Address field of buffer address j: the word address on the x16 devices.
uint16_t address_of(const MwFrame& f, uint32_t j) { return static_cast<uint16_t>(j / f.word_bytes); }

void lines_idle() {
  data_set(line_d0, true);
  data_write(line_d1, false);
  select(false);
}

void socket_off() {
  select(false);
  power_off();
}

}  // namespace

const MwFrame& mw_frame() {
  if (ps.mw_93c56) return k9bitX8;
  if (ps.mw_93c46b) return k93c46x16;
  if (ps.mw_93c46a) return k93c46x8;
  if (ps.mw_93c66) return k9bitX8;
  return kNoFrame;
}

void mw_send_bit(uint16_t bit) {
  data_write(line_d0, bit == 0);
  pit_delay(kBitPause);
  data_set(line_d1, true);  // the device takes DI here
  write_data();
  pit_delay(kBitPause);
  data_write(line_d0, true);
  pit_delay(kBitPause);
  data_write(line_d1, false);
}

uint16_t mw_read_bit() { return clock_sample(kBitPause); }

void mw_send_byte(uint16_t byte) {
  for (int n = 7; n >= 0; --n) mw_send_bit((byte >> n) & 1);
}

uint16_t mw_read_byte() {
  data_write(line_d1, false);
  uint16_t value = 0;
  for (int n = 0; n < 8; ++n) value = (value << 1) | mw_read_bit();
  data_write(line_d1, false);
  return value;
}

void mw_send_instruction(uint16_t value) {
  const MwFrame& f = mw_frame();
  for (int n = f.bits - 1; n >= 0; --n) mw_send_bit((value >> n) & 1);
}

void mw_erase_all() {
  instruction_alone(mw_frame().eral);
  pit_delay(kSelectPause);
  select(true);
  // With CS high again DO shows busy (0) or ready (1): wait while it is busy, and give
  // up quietly after 50 pauses.
  for (int n = 0; n < kStatusPolls; ++n) {
    const bool ready = serial_line() == 1;
    if (ready) break;
    pit_delay(kStatusPause);
  }
  select(false);
}

void mw_read() {
  const MwFrame& f = mw_frame();
  Progress bar = progress_start();
  control_write(data_drive, true);
  progress_open(Phase::Read, ps.device_size);
  lines_idle();
  control_write(vcc_on, true);
  pit_delay(kReadSettle);
  for (uint32_t j = 0; j < ps.device_size; ++j) {
    select(true);
    pit_delay(1);
    mw_send_instruction(f.read + address_of(f, j));
    pit_delay(kReadPause);
    buffer_put_byte(j, mw_read_byte());
    if (f.word_bytes == 2 && j + 1 < ps.device_size) {
      ++j;
      buffer_put_byte(j, mw_read_byte());  // the low byte of the word follows the high
    }
    select(false);
    progress_step(bar);
  }
  close_pane(Pane::Progress);
  socket_off();
  data_write(line_d0, true);
  control_write(data_drive, false);
  ps.work_addr = ps.device_size;
  ps.buffer_state_text = "Chip dump";
  status_refresh();
}

void mw_program() {
  const MwFrame& f = mw_frame();
  Progress bar = progress_start();
  clamp_work_addr();
  control_write(data_drive, true);
  progress_open(Phase::Program, work_extent());
  lines_idle();
  control_write(vcc_on, true);
  pit_delay(kProgramSettle);

  instruction_alone(f.ewen);
  mw_erase_all();  // what lies at and beyond work_addr is left erased
  pit_delay(kEnableWait);
  instruction_alone(f.ewen);
  pit_delay(kEnableWait);

  for (uint32_t j = 0; j < ps.work_addr; ++j) {
    const uint8_t b = buffer_get_byte(j);
    select(true);
    mw_send_instruction(f.write + address_of(f, j));
    mw_send_byte(b);
    if (f.word_bytes == 2 && j + 1 < ps.device_size) {
      ++j;
      mw_send_byte(buffer_get_byte(j));
    }
    select(false);
    pit_delay(kSelectPause);
    select(true);
    pit_delay(kWriteTime);
    select(false);
    progress_step(bar);
  }
  close_pane(Pane::Progress);
  socket_off();
  control_write(data_drive, false);
}
