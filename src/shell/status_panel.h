// The status panel and the DIP-switch diagram.
#pragma once
#include <string>

#include "ui/window.h"

void status_redraw();
// The 26-character switch row of a pattern number (0 = blank pattern).
std::string dip_pattern_text(int pattern);
extern Window status_window;
