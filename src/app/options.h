// The Progsettings commands: programming method, burn time, address offset, 24Cxx pin 7
// and the fast 28F erase. Each changes ProgramState (number and text together) and
// redraws the status panel; none of them touches the device.
#pragma once
#include "shell/number_dialog.h"  // offset_dialog

void method_express();
void method_normal();
void burn_time_dialog();
void pin7_toggle();
void fast_erase_toggle();
