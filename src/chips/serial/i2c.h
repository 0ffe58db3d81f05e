// 24Cxx I2C serial EEPROM routines and the I2C bit level.
#pragma once
#include <cstdint>
#include <optional>

#include "core/front.h"

// Menu actions (the main loop calls these).
void i2c_read_small();
void i2c_read_large();
void i2c_program_small();
void i2c_program_large();
void i2c_verify_small();
void i2c_verify_large();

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
// The error stop of the I2C routines: "error", the board check, the socket off, a
// key. The message carries the byte address that failed and, for a compare, the chip's
// and the buffer's bytes, and what failed.
void i2c_fail(Fault fault, std::optional<uint32_t> address = std::nullopt,
              std::optional<uint16_t> chip = std::nullopt, std::optional<uint16_t> file = std::nullopt);
