// The PIC serial programming link. The device is in programming mode while its MCLR
// pin is at the programming voltage; commands and data words are clocked in and out on
// two lines. The board carries the clock on line_d1 and the data to the device on
// line_d0; the device's data line comes back on serial_in. There is no handshake: a
// missing device simply reads back as all ones or all zeros.
//
//   pic_send_bit   one clock with the bit set up on the rising edge; the device
//                  takes it on the falling edge
//   pic_read_bit   one clock with line_d0 released (1) so that the device can pull
//                  the line; sampled after the falling edge
//   pic_command    6 bits, least significant first, framed by 5-tick pauses
//   data frames    16 clocks: a 0, 14 bits least significant first, a 0
#include "chips/serial/pic.h"
#include "hw/port.h"
#include "platform/pit.h"

namespace {
constexpr uint16_t kBitPause = 2;      // 1.68 us around each clock edge
constexpr uint16_t kCommandPause = 5;  // 4.19 us before and after a command
constexpr int kWordBits = 14;
constexpr int kCommandBits = 6;
constexpr int kIncrementsToConfig = 7;  // 0x2000 -> 0x2007
}  // namespace

void pic_send_bit(uint16_t bit) {
  data_set(line_d0, bit != 0);
  data_write(line_d1, true);  // data and the rising clock edge in one write
  pit_delay(kBitPause);
  data_write(line_d1, false);  // the device takes the bit here
  pit_delay(kBitPause);
  data_write(line_d0, false);
}

uint16_t pic_read_bit() {
  data_write(line_d0 | line_d1, true);
  pit_delay(kBitPause);
  data_write(line_d1, false);
  const uint16_t bit = serial_line();
  pit_delay(kBitPause);
  return bit;
}

void pic_send_word(uint16_t word) {
  pic_send_bit(0);
  for (int i = 0; i < kWordBits; ++i) pic_send_bit((word >> i) & 1);
  pic_send_bit(0);
}

uint16_t pic_read_word() {
  pic_read_bit();
  uint16_t value = 0;
  for (int i = 0; i < kWordBits; ++i) value += pic_read_bit() << i;
  pic_read_bit();
  return value;
}

void pic_command(uint16_t code) {
  data_write(line_d0, false);
  pit_delay(kCommandPause);
  for (int i = 0; i < kCommandBits; ++i) pic_send_bit((code >> i) & 1);
  // Release the data line: a following read finds the device driving it, a following
  // data frame sets it again with its first clock.
  data_write(line_d0, true);
  pit_delay(kCommandPause);
}

void pic_begin() {
  control_write(data_drive, true);
  prog_mode_enter();
}

void pic_end() {
  prog_mode_exit();
  control_write(data_drive, false);
}

void pic_goto_config(uint16_t word) {
  pic_command(kPicLoadConfig);
  pic_send_word(word);
  for (int i = 0; i < kIncrementsToConfig; ++i) pic_command(kPicIncrement);
}
