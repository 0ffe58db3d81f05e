/*
 * Gives routines formatted messages and a beep, both through front().
 */
#include "core/routine.h"

#include <cstdarg>
#include <cstdio>

#include "platform/pit.h"

// The text lasts only for this call.
void sayf(Pane pane, Said kind, const char* format, ...) {
  char text[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  say(pane, {kind, text});
}

void routine_beep() {
  pit_stop();
  front().beep();
  pit_start(0xB0);
}
