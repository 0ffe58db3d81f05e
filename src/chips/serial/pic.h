// PIC routines (16C84 family and 12C508/509) and the PIC serial link.
#pragma once
#include <cstdint>

#include "buffer/pic_image.h"

// Menu actions (the main loop calls these). The configuration window is shown
// through the front (Front::pic_config_changed, core/front.h).
void pic_read();
void pic_program();
void pic_verify();
void pic_erase();
void pic12_read();
void pic12_program();
void pic12_verify();

// The verifies with their result, 1 = the device equals PicImage, 0 = a mismatch was
// reported. pic_verify and pic12_verify run these and drop the result.
uint16_t pic_verify_check();
uint16_t pic12_verify_check();

// PIC serial link: clock on line_d1, data on line_d0, data back on serial_in.
void pic_send_bit(uint16_t bit);
uint16_t pic_read_bit();
void pic_send_word(uint16_t word);  // 16 clocks: 0, bits 0-13, 0
uint16_t pic_read_word();           // 16 clocks; bits 0-13 of the 14 between
void pic_command(uint16_t code);    // 6-bit command, least significant bit first
void pic_begin();                   // data_drive on, then programming mode
void pic_end();                     // programming mode off, then data_drive off
void pic_goto_config(uint16_t word);  // load configuration, then seven increments

// PIC command codes (the only ones ever sent).
constexpr uint16_t kPicLoadConfig = 0;
constexpr uint16_t kPicEraseFirst = 1;
constexpr uint16_t kPicLoadProgram = 2;
constexpr uint16_t kPicLoadData = 3;
constexpr uint16_t kPicReadProgram = 4;
constexpr uint16_t kPicReadData = 5;
constexpr uint16_t kPicIncrement = 6;
constexpr uint16_t kPicEraseSecond = 7;
constexpr uint16_t kPicBeginProgramming = 8;
constexpr uint16_t kPicEndProgramming = 14;

uint16_t pic_program_config();  // 1 = configuration word programmed and read back equal
void pic12_pulse(uint16_t index);  // one programming pulse with PicImage[index]
