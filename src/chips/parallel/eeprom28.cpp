// Parallel EEPROM programming: one plain byte write per attempt, a write-cycle wait
// that only grows over the run, a read-back after each attempt (shown in
// the info pane), up to 20 attempts a byte; then the range is read back once.
#include "buffer/buffer.h"
#include "chips/parallel/conventions.h"
#include "chips/parallel/parallel.h"
#include "chips/parallel/protection.h"
#include "chips/parallel/write_cycle.h"
#include "core/state.h"
#include "hw/port.h"
#include "platform/pit.h"

namespace {

constexpr int kMaxAttempts = 20;
constexpr uint16_t kFirstWait = 1000;  // ticks after the write strobe
constexpr uint16_t kWaitStep = 1000;
constexpr uint16_t kMaxWait = 15000;

constexpr const CycleForm& kByteWrite = kEeprom28ByteWrite;

void show_write_attempt(uint32_t address, uint8_t out, uint8_t in, uint16_t wait) {
  sayf(Pane::Info, Said::Progress, "address = 0x%lX\n out = 0x%X\n in  = 0x%X\n Twc = %d mS\r ",
       static_cast<unsigned long>(address), unsigned{out}, unsigned{in}, wait / 1000);
}

void close_both() {
  close_pane(Pane::Progress);
  close_pane(Pane::Info);
}

}  // namespace

void eeprom28_program() {
  uint16_t write_wait = kFirstWait;
  offset_prompt();
  front().info_open(InfoPane::WriteCycle);
  progress_open(Phase::Program, work_extent());
  power_on_at_once(true);  // at once, without the power-up waits
  shift_address_fast(0);
  control_write(data_drive, true);
  const uint32_t extent = clamp_work_addr();

  Progress progress = progress_start();
  for (uint32_t i = 0; i < extent; ++i) {
    const uint32_t address = device_address_we(i);
    for (int attempt = 1;; ++attempt) {
      const uint8_t b = buffer_get_byte(i);
      write_cycle(address, b, kByteWrite);
      pit_delay(write_wait);
      control_write(data_drive, false);
      shift_address_fast(address);
      const uint8_t r = read_data_byte();
      show_write_attempt(i, b, r, write_wait);
      if (r == b) break;
      if (attempt == kMaxAttempts) {
        say(Pane::Progress, failure(Fault::NotProgrammed, "error", device_address(i), r, b));
        routine_beep();
        power_off();
        control_write(vpp_off, true);
        wait_key(Wait::Failure);
        close_both();
        power_off();
        return;
      }
      write_wait = write_wait + kWaitStep > kMaxWait ? kMaxWait : write_wait + kWaitStep;
    }
    progress_step(progress);
  }

  close_both();
  progress_open(Phase::Verify, work_extent());
  control_write(data_drive, false);
  shift_address_fast(0);
  progress = progress_start();
  for (uint32_t i = 0; i < extent; ++i) {
    shift_address_fast(device_address_we(i));
    const uint8_t got = read_data_byte_fast();
    const uint8_t wanted = buffer_get_byte(i);
    if (got != wanted) {
      error_stop_at(Fault::Mismatch, "", device_address(i), got, wanted);
      close_pane(Pane::Progress);
      power_off();
      return;
    }
    progress_step(progress);
  }
  routine_end(Pane::Progress);
}
