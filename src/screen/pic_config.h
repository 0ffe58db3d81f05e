// The "PIC conf status" window: the option fields of the configuration word
// (buffer/pic_config.h takes them from the word and puts them back).
#pragma once

#include "core/front.h"  // PicConfigLayout

// The four lines of conf_window from pic_cp_bits, pic_pwrt_bits, pic_wdt_bits and
// pic_osc, the window opened when it is not on the screen yet, then cleared (the
// screen front's part).
void pic_config_window_show(PicConfigLayout layout);
