// Is a powered board on the selected port? Drive line_d0 high and low with the board
// powered and watch serial_in follow it through the board's loop-back.
#include "hw/hardware_test.h"

#include "app/state.h"
#include "hw/port.h"
#include "platform/pit.h"
#include "ui/window.h"

namespace {

// Status bit 7 after line_d0 was set to level and given time to settle.
uint16_t loop_back(bool level) {
  data_write(line_d0, level);
  pit_delay(1000);
  return (read_status() & serial_in) ? 1 : 0;
}

}  // namespace

uint16_t hardware_test(uint16_t quiet) {
  win_open(info_window, 12, 13, 37, 6, nullptr, make_attr(15, 9), make_attr(4, 7), make_attr(3, 1), 1);
  power_up_strobe_off();
  control_write(chip_strobe, false);
  control_write(data_drive, true);
  control_write(vcc_on, true);
  pit_delay(15000);

  const uint16_t h = loop_back(true);   // line high: the status bit reads 0
  const uint16_t l = loop_back(false);  // line low: the status bit reads 1
  uint16_t result;
  if (l == 1 && h == 0) {
    power_off();
    win_printf(info_window, "\n     Hardware present ");
    if (quiet == 0) read_key();
    result = 0;
  } else {
    power_off();
    routine_beep();
    win_printf(info_window, "\n hardware error :  Check Power and\n connections");
    read_key();
    result = 1;
  }
  win_close(info_window);
  power_off();
  control_write(data_drive, false);
  return result;
}
