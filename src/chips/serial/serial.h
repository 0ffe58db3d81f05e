// Serial chip routines: PIC, I2C and Microwire.
#pragma once
#include <cstdint>

// Menu actions (the main loop calls these).
void pic_read();
void pic_program();
void pic_verify();
void pic_erase();
void pic_show_config();
void pic12_read();
void pic12_program();
void pic12_verify();
void pic12_show_config();
void i2c_read_small();
void i2c_read_large();
void i2c_program_small();
void i2c_program_large();
void i2c_verify_small();
void i2c_verify_large();
void mw_read();
void mw_program();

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

// Where the areas sit in PicImage.
constexpr uint16_t kPicConfigIndex = 0x2007;
constexpr uint16_t kPicDataIndex = 0x2100;
constexpr uint16_t kPicDataBytes = 64;
// Program words never reach the configuration area (0x2000 up), whatever device_size
// a selection left behind.
constexpr uint32_t kPicProgramWordsMax = 0x2000;

uint16_t pic_program_config();  // 1 = configuration word programmed and read back equal
void pic12_pulse(uint16_t index);  // one programming pulse with PicImage[index]

// One clock pulse that samples the serial line while the clock (line_d1) is high:
// a pause, clock up, a pause, the sample, a pause, clock down. The I2C and Microwire
// bit reads are built on it.
uint16_t clock_sample(uint16_t pause);

// I2C bit level: SDA on line_d0 (1 = released), SCL on line_d1, SDA back on serial_in.
void i2c_start();
void i2c_stop();
void i2c_send_bit(uint16_t bit);
uint16_t i2c_read_bit();
void i2c_send_byte(uint16_t byte);
uint16_t i2c_read_byte();
uint16_t i2c_send_acked(uint16_t byte);  // 1 = acknowledged
uint16_t i2c_select_write();
uint16_t i2c_select_read();
void i2c_fail();

// Microwire: CS on chip_strobe (0 = selected), SK on line_d1, DI on line_d0 inverted,
// DO on serial_in.
void mw_send_bit(uint16_t bit);
uint16_t mw_read_bit();
void mw_send_byte(uint16_t byte);
uint16_t mw_read_byte();
void mw_send_instruction(uint16_t value);
void mw_erase_all();

// Instruction frame of the selected 93Cxx variant.
struct MwFrame {
  uint16_t bits;         // frame width; 0 = no variant selected, nothing is sent
  uint16_t read;         // READ with address 0
  uint16_t write;        // WRITE with address 0
  uint16_t ewen;
  uint16_t eral;
  uint16_t word_bytes;   // buffer bytes per instruction: 1 (x8) or 2 (x16)
};
const MwFrame& mw_frame();
