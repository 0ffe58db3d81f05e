// The Progsettings commands: programming method, burn time, address offset, 24Cxx pin 7
// and the fast 28F erase; and the port of the Options menu. Each changes ProgramState (number and text together) and
// redraws the status panel; none of them touches the device.
#pragma once
#include <cstdint>

void method_express();
void method_normal();
void burn_time_dialog();
void pin7_toggle();
void fast_erase_toggle();

// Options/Lpt1 and lpt2: the port the board is on (data register address, name).
void select_port(uint16_t data_addr, const char* name);
