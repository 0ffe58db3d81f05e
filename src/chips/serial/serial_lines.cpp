// The clocked read shared by the two-wire and three-wire serial EEPROMs.
#include "chips/serial/serial_lines.h"
#include "hw/port.h"
#include "platform/backend.h"
#include "platform/pit.h"

// The serial links set no longest time between clock pulses: the trace's writer may be
// waited for before one.
uint16_t clock_sample(uint16_t pause) {
  platform::trace_safe_point();
  pit_delay(pause);
  data_write(line_d1, true);
  pit_delay(pause);
  const uint16_t bit = serial_line();
  pit_delay(pause);
  data_write(line_d1, false);
  return bit;
}
