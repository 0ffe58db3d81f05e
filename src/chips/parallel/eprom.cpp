// UV EPROM programming: pulse-and-verify with a pulse that widens after every failed
// read-back, up to 25 pulses a byte; bytes that are 0xFF in the buffer stay erased.
// Then the whole range is read back against the buffer.
#include "buffer/buffer.h"
#include "chips/parallel/conventions.h"
#include "chips/parallel/parallel.h"
#include "chips/parallel/write_cycle.h"
#include "core/state.h"
#include "hw/port.h"
#include "platform/pit.h"

namespace {

constexpr int kMaxPulses = 25;
constexpr int kVerifyRetries = 5;  // a byte is read at most 6 times in the verify pass

// Pulse widths in ticks and how they are shown, CMOS (Quick-Pulse) and NMOS parts.
struct PulseTiming {
  uint16_t first;     // until the first byte verifies
  uint16_t start;     // each byte after that starts here
  uint16_t step;      // added after each failed read-back
  uint16_t unit;      // ticks per displayed unit
  const char* first_text;
  const char* text;
};
constexpr PulseTiming kCmos{150, 200, 100, 100, "Twc = %d uS\r", "Twc = %d uS\r "};
constexpr PulseTiming kNmos{1000, 1000, 1000, 1000, "Twc = %d mS\r", "Twc = %d mS\r "};

// One program pulse of b at device address, then the device is set up for the
// read-back and the byte is read.
uint8_t pulse_and_read(uint32_t address, uint8_t b, uint16_t width) {
  control_write(chip_strobe, false);
  control_write(vpp_off, false);
  pit_delay(1);
  shift_address_fast(address);
  control_write(vpp_off, false);
  control_write(data_drive, true);
  pit_delay(2);
  write_data_byte(b);
  control_write(chip_strobe, true);
  pit_delay(width);
  control_write(chip_strobe, false);
  restore_data_lines();
  pit_delay(2);
  if (!ps.pgm_pin27) control_write(vpp_off, true);  // Vpp off for the read-back
  control_write(data_drive, false);
  pit_delay(2);
  if (!ps.pgm_pin27) control_write(chip_strobe, true);  // chip enabled for the read-back
  pit_delay(4);
  return read_data_byte_fast();
}

// got: what the last read-back gave, wanted: the buffer byte.
void fail(Fault fault, uint32_t i, uint8_t got, uint8_t wanted, bool vpp_write) {
  power_off();
  char text[kFailureTextSize];
  error_at_text(text, "", device_address(i));
  say(Pane::Progress, failure(fault, text, device_address(i), got, wanted));
  routine_beep();
  if (vpp_write) control_write(vpp_off, true);
  wait_key(Wait::Failure);
  close_pane(Pane::Progress);
  close_pane(Pane::Info);
  power_off();
}

}  // namespace

void eprom_program(uint16_t cmos) {
  const PulseTiming& timing = cmos ? kCmos : kNmos;
  offset_prompt();
  front().info_open(InfoPane::PulseWidth);
  progress_open(Phase::Program, work_extent());
  uint16_t pulse_width = timing.first;
  sayf(Pane::Info, Said::Progress, timing.first_text, pulse_width / timing.unit);
  power_up();
  control_write(chip_strobe, false);
  pit_delay(10);
  shift_address_fast(0);
  const uint32_t extent = clamp_work_addr();
  control_write(vpp_off, false);

  Progress progress = progress_start();
  for (uint32_t i = 0; i < extent; ++i) {
    const uint8_t b = buffer_get_byte(i);
    if (b != 0xFF) {
      for (int attempt = 1;; ++attempt) {
        const uint8_t got = pulse_and_read(device_address(i), b, pulse_width);
        if (got == b) {
          pulse_width = timing.start;
          break;
        }
        if (attempt == kMaxPulses) return fail(Fault::NotProgrammed, i, got, b, true);
        pulse_width += timing.step;
        sayf(Pane::Info, Said::Progress, timing.text, pulse_width / timing.unit);
      }
    }
    progress_step(progress);
  }

  control_write(vpp_off, true);
  close_pane(Pane::Progress);
  progress_open(Phase::Verify, work_extent(), Unit::Bytes, Look::Eprom);
  control_write(data_drive, false);
  // A part whose strobe is its chip enable is enabled by the read-backs; when no byte
  // needed a pulse it never was, and the verify would read the floating bus (0xFF)
  // and pass whatever the chip holds.
  if (!ps.pgm_pin27 && !(ps.control_shadow & chip_strobe)) control_write(chip_strobe, true);
  progress = progress_start();
  for (uint32_t i = 0; i < extent; ++i) {
    const uint8_t wanted = buffer_get_byte(i);
    for (int reads = 0;; ++reads) {
      shift_address_fast(device_address(i));
      const uint8_t got = read_data_byte_fast();
      if (got == wanted) break;
      if (reads == kVerifyRetries) return fail(Fault::Mismatch, i, got, wanted, false);
    }
    progress_step(progress);
  }
  routine_end(Pane::Info, Pane::Progress);
}
