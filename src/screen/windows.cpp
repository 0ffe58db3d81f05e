/*
 * Defines the one instance of each window the commands share.
 */
#include "screen/windows.h"

Window info_window;
Window progress_window;
Window conf_window;
