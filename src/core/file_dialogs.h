// The screen of the interactive file commands: the file lists and their pick menus,
// the boxes of one message, the name prompt of the saves and the paged viewer. The
// commands around them (buffer/) read and write the files. Declared here, beside the
// front, for the file commands that ask for them; the screen implements them
// (screen/file_dialogs.cpp).
#pragma once
#include <cstdint>
#include <string>

// The two lists, each built from the directory on its first use: "*.hex" (shared by
// the Intel HEX and S-record loads) and "*.bin".
enum class FileListKind : uint8_t { Hex, Bin };

// Builds the list on its first use and lets the user pick from it at column 22 of the
// given row. Returns the chosen name, or "" when nothing was chosen.
std::string file_list_pick(FileListKind kind, const char* extension, const char* title,
                           int16_t top);

// A box at column 17, row 3, of the given width: the title, the text, one key, closed.
void message_box(const char* title, const char* text, int16_t width);

// The window of a save's name prompt (info_window at column 17, row 5).
void name_dialog_open();
void name_dialog_close();
// In the name dialog: asks for a name with "filename:", appends the extension.
// False when the user pressed Esc.
bool file_name_prompt(const char* extension, std::string& name);

// The viewer: a full-screen window with the title, lines_per_page lines of
// line_bytes bytes each (line(address) gives the text of the line from address)
// a page, a key after each page; Esc or the end of extent closes it.
void page_view(const char* title, uint32_t extent, uint32_t line_bytes, uint32_t lines_per_page,
               std::string (*line)(uint32_t address));

// Program-start state (tests): lists not built, no name typed.
void file_dialogs_reset();
