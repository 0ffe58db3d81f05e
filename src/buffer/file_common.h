// Pieces the file commands share: the load from a list, the error box, the high-water
// mark of the record loads, the save dialog and the line reader.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/file_dialogs.h"

constexpr int kLineBufferSize = 80;  // a line of at most 79 characters and its terminator

constexpr const char* kReadError = " Error reading Hexfile";
constexpr const char* kChecksumError = " Checksum Error reading Hexfile";
constexpr int16_t kReadErrorWidth = 30;
constexpr int16_t kChecksumErrorWidth = 40;

extern uint32_t hex_high_water;

// A load command: the user picks a file from the list (see file_list_pick); a regular
// file that opens is given to load, one that does not ends the command without a
// message, and a name that is not a regular file (any more) is reported and not read.
void file_load_command(FileListKind list, const char* extension, const char* title, int16_t top,
                       uint16_t (*load)(FILE* file, const char* name));

// The record loads: every line of the file goes to parse until one is refused, or the
// file cannot be read on; false then (reported, by parse or as a read error).
bool record_lines_accepted(FILE* file, uint16_t (*parse)(const char* line));
// After the reads of a load: true, reported, when one of them failed (an error, not
// the end of the file).
bool file_read_failed(FILE* file);
// The end of a record load that succeeded: work_addr takes the high-water mark, which
// starts again from 0, and the status panel shows the file name.
void record_load_finish(const char* name);

// The "ERROR" box of the file loads, width 30 or 40: the message, one key, closed.
void hex_error(const char* message, int16_t width);
// A file that could not be read or written: a beep and the "ERROR" box with what failed
// and, for an errno value other than 0, why; as wide as the text needs.
void file_failure(const char* what, int error = 0);

// Opens the name dialog for a save and runs the prompt until a file of the name can be
// created, which write_image then fills, or the user presses Esc. beep_on_failure: a
// name that cannot be created is answered with a beep before the next prompt. The file
// replaces one of the name only once it is whole (see save_begin); a write that fails
// is reported, and the save ends.
void save_dialog(const char* extension, bool beep_on_failure, void (*write_image)(FILE* file));

// Stores one byte of a record load in DataBuffer and raises the high-water mark.
// Addresses at or beyond device_size are dropped and do not count.
void record_store_byte(uint32_t address, uint8_t byte);

// After a load in PIC mode: the configuration word, shown in its window.
void pic_show_loaded_config();

void files_reset();
