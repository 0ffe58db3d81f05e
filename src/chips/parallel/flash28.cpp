// 12 V flash (28F): byte programming with the program-setup / program-verify
// commands, up to 20 tries a byte; chip erase with erase-setup / erase-verify pulses,
// up to 1,000 in all, after a pass that programs every byte to 0x00 unless the fast
// erase is chosen. Vpp is on for the whole programming pass and the whole erase.
#include "buffer/buffer.h"
#include "chips/parallel/conventions.h"
#include "chips/parallel/parallel.h"
#include "chips/parallel/write_cycle.h"
#include "core/state.h"
#include "hw/port.h"
#include "platform/pit.h"

namespace {

constexpr uint8_t kProgramSetup = 0x40;
constexpr uint8_t kProgramVerify = 0xC0;
constexpr uint8_t kEraseSetup = 0x20;  // written twice: setup, then erase
constexpr uint8_t kEraseVerify = 0xA0;
constexpr uint8_t kReadIdentifier = 0x90;
constexpr uint8_t kReadArray = 0x00;

constexpr int kMaxAttempts = 20;
constexpr int kMaxErasePulses = 1000;
constexpr uint16_t kStrobe = 8;     // ticks of every command or data write
constexpr uint16_t kEraseTime = 10000;
constexpr uint32_t kFastEraseStep = 20;  // fast erase checks every 20th address

// Command and data writes. The first of a byte's sequence releases the strobe,
// brings the address in and turns the bus round; the others only put a byte on the
// bus and strobe it.
constexpr CycleForm kProgramSetupWrite{true, false, 0, AddressShift::paused, 0, true, 5, 100, kStrobe};
constexpr CycleForm kDataWrite{false, false, 0, AddressShift::none, 0, false, 0, 0, kStrobe};
constexpr CycleForm kProgramVerifyWrite{false, false, 0, AddressShift::none, 0, false, 0, 5, kStrobe};
constexpr CycleForm kEraseSetupWrite{true, false, 0, AddressShift::none, 0, true, 5, 5, kStrobe};
constexpr CycleForm kEraseVerifyWrite{false, false, 0, AddressShift::none, 0, true, 0, 5, kStrobe};

// After a verify command: data lines back, bus turned round, the byte read.
uint8_t read_after_verify_command() {
  restore_data_lines();
  pit_delay(5);
  control_write(data_drive, false);
  pit_delay(5);
  return read_data_byte();
}

uint8_t program_byte_once(uint32_t address, uint8_t b) {
  write_cycle(address, kProgramSetup, kProgramSetupWrite);
  pit_delay(1);
  write_cycle(address, b, kDataWrite);
  pit_delay(10);
  write_cycle(address, kProgramVerify, kProgramVerifyWrite);
  pit_delay(8);
  return read_after_verify_command();
}

void erase_pulse() {
  write_cycle(0, kEraseSetup, kEraseSetupWrite);
  pit_delay(1);
  write_cycle(0, kEraseSetup, kDataWrite);
  pit_delay(kEraseTime);
}

uint8_t erase_verify() {
  write_cycle(0, kEraseVerify, kEraseVerifyWrite);
  pit_delay(8);
  return read_after_verify_command();
}

}  // namespace

void flash28_program() {
  offset_prompt();
  const uint32_t entry_work_addr = ps.work_addr;
  const bool zero_pass = ps.prezero_for_erase != 0;
  if (zero_pass) ps.work_addr = ps.device_size;
  progress_open(zero_pass ? Phase::ZeroPass : Phase::Program, work_extent());
  power_up_strobe_off();
  control_write(chip_strobe, false);
  shift_address(0);
  control_write(vpp_off, false);
  const uint32_t extent = clamp_work_addr();

  Progress progress = progress_start();
  for (uint32_t i = 0; i < extent; ++i) {
    const uint8_t b = zero_pass ? 0x00 : buffer_get_byte(i);
    for (int attempt = 1;; ++attempt) {
      const uint8_t got = program_byte_once(device_address(i), b);
      if (got == b) break;
      if (attempt == kMaxAttempts) {
        power_off();
        say(Pane::Progress, failure(Fault::NotProgrammed, "error", device_address(i), got, b));
        routine_beep();
        control_write(vpp_off, true);
        wait_key(Wait::Failure);
        close_pane(Pane::Progress);
        power_off();
        // The zero pass set work_addr to the whole device; the buffer's extent is
        // not the erase's business.
        if (zero_pass) ps.work_addr = entry_work_addr;
        return;
      }
    }
    progress_step(progress);
  }
  control_write(vpp_off, true);
  close_pane(Pane::Progress);
  ps.work_addr = entry_work_addr;
  if (zero_pass) return;

  verify_pass(extent, VerifyPass{Look::Flash, 1, "", true});
}

void flash28_erase() {
  offset_prompt();
  ps.prezero_for_erase = 1;
  if (!ps.fast_erase) flash28_program();
  progress_open(Phase::Erase, ps.device_size, Unit::Bytes, Look::Flash28);
  power_up();
  control_write(chip_strobe, false);
  shift_address(0);
  control_write(vpp_off, false);
  const uint32_t step = ps.fast_erase ? kFastEraseStep : 1;
  Progress progress = progress_start();
  int pulses = 1;
  uint32_t erase_addr = 0;
  erase_pulse();
  while (erase_addr < ps.device_size) {
    const uint8_t got = erase_verify();
    if (got != 0xFF) {
      if (pulses == kMaxErasePulses) {
        say(Pane::Progress, failure(Fault::NotErased, "error", erase_addr + ps.address_offset, got, 0xFF));
        routine_beep();
        control_set(vpp_off, true);
        power_off();
        wait_key(Wait::Failure);
        break;
      }
      ++pulses;
      erase_pulse();
      continue;
    }
    erase_addr += step;
    shift_address(erase_addr + ps.address_offset);
    progress_advance(progress, step);
  }
  power_off();
  control_write(vpp_off, true);
  ps.prezero_for_erase = 0;
  close_pane(Pane::Progress);
}

// The identifier codes: with Vpp on, command 90, then reads at address 0 (manufacturer)
// and 1 (device); command 00 returns the chip to reading before Vpp goes off.
ChipId flash28_read_id() {
  power_up_strobe_off();
  control_write(chip_strobe, false);
  shift_address(0);
  control_write(vpp_off, false);
  write_cycle(0, kReadIdentifier, kProgramSetupWrite);
  pit_delay(8);
  ChipId id{};
  id.manufacturer = read_after_verify_command();
  shift_address(1);
  id.device = read_data_byte();
  write_cycle(0, kReadArray, kEraseSetupWrite);
  pit_delay(5);
  control_write(vpp_off, true);
  power_off();
  return id;
}
