/*
 * Ends chip routines, failed or finished, with the socket off, and bounds their data.
 */
#include "chips/steps.h"

#include <cstdio>

#include "core/state.h"
#include "hw/port.h"

// Power goes off before the key wait, so the chip is not left powered meanwhile.
void error_stop(const Message& message) {
  say(Pane::Progress, message);
  power_off();
  routine_beep();
  wait_key(Wait::Failure);
}

void error_at_text(char* text, const char* indent, uint32_t address) {
  std::snprintf(text, kFailureTextSize, "%sError at 0x%lX", indent,
                static_cast<unsigned long>(address));
}

void error_stop_at(Fault fault, const char* indent, uint32_t address, std::optional<uint16_t> chip,
                   std::optional<uint16_t> file) {
  // Message holds only a pointer, so this buffer must last until error_stop returns.
  char text[kFailureTextSize];
  error_at_text(text, indent, address);
  error_stop(failure(fault, text, address, chip, file));
}

void routine_end(Pane first, Pane second) {
  routine_beep();
  close_pane(second);
  close_pane(first);
  power_off();
}

// Stores the result: work_addr 0x3000 with device_size 0x2000 stays 0x2000 afterwards.
uint32_t clamp_work_addr() {
  if (ps.work_addr > ps.device_size) ps.work_addr = ps.device_size;
  return ps.work_addr;
}
