// The chip actions of the Action menu and the command line, and the routine each one
// takes for the selected device.
#pragma once
#include <cstdint>

// The four routed chip actions; the routine for the selected device, nullptr for none.
enum class ChipAction : uint8_t { Read, Program, Checkempty, CoMpare };
using ChipRoutine = void (*)();
ChipRoutine route_chip_action(ChipAction action);
void eprom_program_cmos();  // eprom_program(1)
void eprom_program_nmos();  // eprom_program(0)
