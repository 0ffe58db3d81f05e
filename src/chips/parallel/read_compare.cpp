// Reading, blank check and compare of parallel chips.
#include <cstdio>

#include "buffer/buffer.h"
#include "chips/parallel/conventions.h"
#include "chips/parallel/parallel.h"
#include "core/state.h"
#include "hw/port.h"
#include "platform/pit.h"

namespace {

constexpr int kCompareReads = 25;  // reads of one byte before chip_compare_we gives up

// The program input of 2764-type EPROMs must stay inactive while they are read.
void release_pgm_if_pin27() {
  if (!ps.pgm_pin27) return;
  control_write(chip_strobe, false);
}

// write_enable: the devices whose strobe is a write enable (28C, AT29C), powered
// with the strobe released and addressed with the 32 KB rule.
void read_into_buffer(bool write_enable) {
  buffer_clear();
  offset_prompt();
  progress_open(Phase::Read, ps.device_size);
  if (write_enable) {
    power_up_strobe_off();
    control_write(chip_strobe, false);
    shift_address(0);
  } else {
    power_up();
    release_pgm_if_pin27();
    shift_address_fast(0);
  }
  Progress progress = progress_start();
  for (uint32_t i = 0; i < ps.device_size; ++i) {
    shift_address_fast(write_enable ? device_address_we(i) : device_address(i));
    buffer_put_byte(i, read_data_byte());
    progress_step(progress);
    if (abort_key()) break;
  }
  routine_beep();
  ps.work_addr = ps.device_size;
  close_pane(Pane::Progress);
  power_off();
  write_control();
  ps.buffer_state_text = "Chip Dump";
  status_refresh();
}

}  // namespace

void chip_read() { read_into_buffer(false); }

void chip_read_we() { read_into_buffer(true); }

namespace {

// The checking loops: byte_ok(i) checks buffer address i and, when it fails, has
// reported the error; the loop then stops. After each good byte: progress and the
// abort key. Every way out ends the same.
template <class Check>
void check_bytes(uint32_t count, Check byte_ok) {
  Progress progress = progress_start();
  for (uint32_t i = 0; i < count; ++i) {
    if (!byte_ok(i)) break;
    progress_step(progress);
    if (abort_key()) break;
  }
  routine_end(Pane::Progress);
}

}  // namespace

void chip_blank_check() {
  if (ps.pic_mode) return;
  offset_prompt();
  progress_open(Phase::BlankCheck, ps.device_size);
  power_up();
  release_pgm_if_pin27();
  check_bytes(ps.device_size, [](uint32_t i) {
    shift_address_fast(device_address(i));
    const uint8_t got = read_data_byte_fast();
    if (got == 0xFF) return true;
    error_stop_at(Fault::NotBlank, "", device_address(i), got, std::nullopt);
    return false;
  });
}

void chip_compare() {
  offset_prompt();
  progress_open(Phase::Compare, work_extent());
  power_up();
  release_pgm_if_pin27();
  const uint32_t extent = clamp_work_addr();
  control_write(data_drive, false);
  pit_delay(5);
  check_bytes(extent, [](uint32_t i) {
    shift_address(device_address(i));
    const uint8_t got = read_data_byte_fast();
    const uint8_t wanted = buffer_get_byte(i);
    if (got == wanted) return true;
    error_stop_at(Fault::Mismatch, "", device_address(i), got, wanted);
    return false;
  });
}

void chip_compare_we() {
  offset_prompt();
  progress_open(Phase::Compare, work_extent(), Unit::Bytes, Look::WriteEnable);
  power_up_strobe_off();
  pit_delay(30000);
  control_write(chip_strobe, false);
  const uint32_t extent = clamp_work_addr();
  check_bytes(extent, [](uint32_t i) {
    const uint32_t address = device_address_we(i);
    const uint8_t wanted = buffer_get_byte(i);
    uint8_t got = 0;
    for (int attempt = 1; attempt <= kCompareReads; ++attempt) {
      shift_address(address);
      got = read_data_byte();
      if (got == wanted) return true;
    }
    char text[kFailureTextSize];
    std::snprintf(text, sizeof text, " Error at 0x%lX g = 0x%X buf = 0x%X",
                  static_cast<unsigned long>(device_address(i)), unsigned{got}, unsigned{wanted});
    error_stop(failure(Fault::Mismatch, text, device_address(i), got, wanted));
    return false;
  });
}
