// One-line text input inside an open window.
#pragma once
#include <cstdint>

#include "ui/window.h"

struct EditRequest {
  uint8_t max_length = 0;
  uint8_t result_length = 0;  // accepted length, or 0xFF for cancelled
  char text[132] = {};
};

extern int16_t insert_mode;

// text: the caller's string, with room for maxlen + 1 characters; result: accepted
// length, or -1 for Esc.
uint16_t input_line(Window& w, int16_t maxlen, char* text, int16_t& result);
char* line_edit(EditRequest& request);
