// File commands: Intel HEX, S-record, binary; viewer and checksum.
#pragma once
#include <cstdint>
#include <cstdio>

void hex_load();
void hex_save();
void srec_load();
void bin_load();
void bin_save();
void buffer_view();
void buffer_checksum();

// The loads and saves behind the commands, on a file already chosen. A load returns
// 1 when the file was loaded (work_addr, buffer_state_text and the status panel then
// tell so), 0 when it was refused; the errors are reported as the commands report them.
uint16_t hex_load_from(FILE* file, const char* name);
uint16_t srec_load_from(FILE* file, const char* name);
uint16_t bin_load_from(FILE* file, const char* name);
void hex_write_image(FILE* file);
void bin_write_image(FILE* file);

// One line of a record file: 1 = accepted (stored or passed over), 0 = error
// reported, the load stops.
uint16_t hex_parse_record(const char* line);
uint16_t hex_parse_pic_record(const char* line);
uint16_t srec_parse_s1(const char* line);
uint16_t srec_parse_s3(const char* line);

// Record writers of the HEX save.
void hex_write_records(FILE* file, uint32_t byte_count);
void hex_write_pic_records(FILE* file, uint32_t first_word, uint32_t word_address,
                           uint32_t word_count);

// Reads one line of at most 79 characters into line (room for 80); the line end, LF or
// CR LF (or a lone CR), is not stored. A longer line is split: its rest is read as the
// next line. Returns 0 at the end of the file.
uint16_t read_record_line(FILE* file, char* line);
