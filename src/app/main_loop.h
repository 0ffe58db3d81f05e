// The program's spine: start-up, the menu loop and its dispatch, the routing of the
// chip actions, the quit confirmation and the File/Exit sequence.
#pragma once
#include <cstdint>
#include <string>

#include "ui/menu.h"
#include "ui/window.h"

extern Window background_window;
extern Window about_window;
extern MenuBar menu_bar;
extern PickMenu file_menu, device_menu, progsettings_menu, action_menu, options_menu;

// The texts of the background banner, 25 characters each.
std::string banner_title_text();
std::string banner_release_text();

// Start-up: board idle, screen, menus, banner, status panel.
void app_startup();
// The menu loop; returns the exit status when the program ends by either path.
int app_main_loop();
// The whole program on the installed presenter and port: start-up, then the loop.
int tarn_run();

// Runs the command of entry `item` of pull-down `menu` (both from 1, as the menu bar
// gives them); a pair without an entry does nothing.
void dispatch(int16_t menu, int16_t item);
// Set by the exit sequence: the loop ends after the command.
extern bool exit_done;

// The four routed chip actions; the routine for the selected device, nullptr for none.
enum class ChipAction : uint8_t { Read, Program, Checkempty, CoMpare };
using ChipRoutine = void (*)();
ChipRoutine route_chip_action(ChipAction action);
void eprom_program_cmos();  // eprom_program(1)
void eprom_program_nmos();  // eprom_program(0)

// Options/Lpt1 and lpt2: the port the board is on (data register address, name).
void select_port(uint16_t data_addr, const char* name);

// True when the user confirmed; the program is then taken down.
bool quit_confirmation();
void exit_sequence();
void about_box();

// Closes every window and menu the shell holds (tests end sessions with it).
void app_teardown();
