// Is a powered board on the selected port? Drive line_d0 high and low with the board
// powered and watch serial_in follow it through the board's loop-back.
#include "hw/hardware_test.h"

#include "core/routine.h"
#include "hw/port.h"
#include "platform/pit.h"

namespace {

// Status bit 7 after line_d0 was set to level and given time to settle.
uint16_t loop_back(bool level) {
  data_write(line_d0, level);
  pit_delay(1000);
  return (read_status() & serial_in) ? 1 : 0;
}

}  // namespace

uint16_t hardware_test(uint16_t quiet) {
  front().info_open(InfoPane::BoardCheck);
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
    say(Pane::Info, {Said::Done, "\n     Hardware present "});
    if (quiet == 0) wait_key(Wait::Done);
    result = 0;
  } else {
    power_off();
    routine_beep();
    say(Pane::Info, failure(Fault::NoBoard, "\n hardware error :  Check Power and\n connections"));
    wait_key(Wait::Failure);
    result = 1;
  }
  close_pane(Pane::Info);
  power_off();
  control_write(data_drive, false);
  return result;
}
