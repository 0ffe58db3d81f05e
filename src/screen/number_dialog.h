// The number dialogs of the Progsettings commands (burn time, address offset): a
// prompt and an edit field in info_window at column 38, row 3.
#pragma once
#include <cstdint>

// Opens the dialog of the given width with the prompt and the field holding text
// (its edit text is shared by the dialogs and emptied after each use). When the edit
// ends with Enter, accept gets the edited text while the dialog is still open.
void number_dialog(int16_t width, const char* prompt, const char* text,
                   void (*accept)(const char* edited));

// The address offset dialog; also run by the chip routines before they start when an
// offset is set (offset_prompt).
void offset_dialog();
