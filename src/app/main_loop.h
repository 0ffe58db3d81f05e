// The program's spine: start-up, the menu loop and its dispatch, the quit confirmation
// and the File/Exit sequence (the chip actions' routes are in chips/routes.h).
#pragma once
#include <cstdint>
#include <string>

#include "ui/menu_bar.h"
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

// True when the user confirmed; the program is then taken down.
bool quit_confirmation();
void exit_sequence();
void about_box();

// Closes every window and menu the program holds (tests end sessions with it).
void app_teardown();
