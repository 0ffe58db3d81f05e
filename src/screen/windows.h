// The windows that the commands share (each opened by its user at its own place).
#pragma once
#include "ui/window.h"

extern Window info_window;
extern Window progress_window;
extern Window conf_window;
