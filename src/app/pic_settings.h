// The PIC configuration word dialog (code protection, power-up timer or master clear,
// watchdog, oscillator).
#pragma once
#include "ui/pick_menu.h"

// Defined once at start-up; the 16C84 selection also leaves it drawn on the screen.
extern PickMenu pic_settings_menu;

void pic_settings_define();
void pic_settings_dialog();
