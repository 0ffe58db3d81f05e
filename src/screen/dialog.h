// The look the program's boxes share: one frame colour, the text in a colour of the
// caller's on grey, the title in the dialog title colour unless given.
#pragma once
#include <cstdint>

#include "ui/window.h"

inline uint8_t dialog_title_attr() { return make_attr(3, 1); }

// Opens w with the dialog frame and the given text colour on grey.
inline uint16_t dialog_open(Window& w, int16_t left, int16_t top, int16_t width, int16_t height,
                            const char* title, uint16_t text_colour,
                            uint8_t title_attr = dialog_title_attr(), uint8_t frame_style = 1) {
  return win_open(w, left, top, width, height, title, make_attr(15, 9), make_attr(text_colour, 7),
                  title_attr, frame_style);
}
