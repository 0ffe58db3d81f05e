/*
 * Compares the chip with the buffer byte by byte, stopping at the first address that stays wrong;
 * the offset is applied to chip addresses only, so the buffer is indexed from 0.
 */
#include "chips/parallel/conventions.h"

#include "buffer/buffer.h"
#include "core/state.h"
#include "hw/port.h"

void verify_pass(uint32_t extent, const VerifyPass& pass) {
  progress_open(Phase::Verify, work_extent(), Unit::Bytes, pass.look);
  Progress progress = progress_start();
  for (uint32_t i = 0; i < extent; ++i) {
    const uint8_t wanted = buffer_get_byte(i);
    bool matched = false;
    uint8_t got = 0;
    // The address is shifted in again before each retry; with reads below 1, the first byte fails
    // with got still 0.
    for (int read = 1; read <= pass.reads && !matched; ++read) {
      shift_address(device_address(i));
      got = read_data_byte();
      matched = got == wanted;
    }
    if (!matched) {
      if (pass.off_before_message) power_off();
      char text[kFailureTextSize];
      error_at_text(text, pass.indent, device_address(i));
      say(Pane::Progress, failure(Fault::Mismatch, text, device_address(i), got, wanted));
      routine_beep();
      if (!pass.off_before_message) power_off();
      wait_key(Wait::Failure);
      close_pane(Pane::Progress);
      power_off();
      return;
    }
    progress_step(progress);
  }
  close_pane(Pane::Progress);
  power_off();
}

uint32_t device_address(uint32_t i) { return i + ps.address_offset; }

uint32_t device_address_we(uint32_t i) {
  uint32_t address = i + ps.address_offset;
  // Tested after the offset is added: 0x4000 becomes 0xC000, while 0x3FFF stays unchanged.
  if (ps.device_size == 0x8000) address |= (address & 0x4000) << 1;
  return address;
}
