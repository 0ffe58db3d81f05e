// The status panel and the DIP-switch diagram.
#pragma once
#include "ui/window.h"

void status_redraw();
extern Window status_window;
