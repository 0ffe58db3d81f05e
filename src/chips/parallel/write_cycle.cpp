#include "chips/parallel/write_cycle.h"

#include "chips/parallel/load_window.h"
#include "hw/port.h"
#include "platform/pit.h"

namespace {

void shift(AddressShift form, uint32_t address) {
  switch (form) {
    case AddressShift::none: return;
    case AddressShift::paused: shift_address(address); return;
    case AddressShift::fast: shift_address_fast(address); return;
    case AddressShift::keep_d1: shift_address_keep_d1(address); return;
  }
}

}  // namespace

void write_cycle(uint32_t address, uint8_t byte, const CycleForm& form) {
  if (form.release_strobe) control_write(chip_strobe, false);
  if (form.clear_drive) control_write(data_drive, false);
  pit_delay(form.wait_a);
  shift(form.shift, address);
  pit_delay(form.wait_d);
  if (form.set_drive) control_write(data_drive, true);
  pit_delay(form.wait_b);
  write_data_byte(byte);
  pit_delay(form.wait_c);
  control_write(chip_strobe, true);
  // A load that must hold together reads the clock here, inside the strobe.
  if (g_strobe_times) g_strobe_times->strobe();
  pit_delay(form.strobe);
  control_write(chip_strobe, false);
}

void power_on_at_once(bool clear_drive) {
  control_write(chip_strobe, false);
  // Held back until write_control, so the supply bits change together, after the strobe is already
  // inactive.
  control_set(vcc_on | vpp_off, true);
  if (clear_drive) control_set(data_drive, false);
  write_control();
}

void restore_data_lines() {
  // Only staged; the data_write below sends all three lines.
  data_set(line_d0 | line_d1, false);
  data_write(line_d2, true);
}
