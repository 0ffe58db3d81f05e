// 93Cxx Microwire serial EEPROM routines and the Microwire bit level.
#pragma once
#include <cstdint>

// Menu actions (the main loop calls these).
void mw_read();
void mw_program();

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
