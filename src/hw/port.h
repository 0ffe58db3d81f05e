// The programmer port: the three printer-port registers, the two shadows through
// which every line change goes, and the fixed sequences built on them.
#pragma once
#include <cstdint>

// Control register bits (control_shadow)
constexpr uint16_t vpp_off = 0x01;      // pin 1, inverted: 1 = Vpp removed
constexpr uint16_t data_drive = 0x02;   // pin 14, inverted: 1 = board drives the data lines
constexpr uint16_t vcc_on = 0x04;       // pin 16: 1 = socket powered
constexpr uint16_t chip_strobe = 0x08;  // pin 17, inverted: 1 = strobe asserted
// Data register bits (data_shadow)
constexpr uint16_t line_d0 = 0x01;
constexpr uint16_t line_d1 = 0x02;
constexpr uint16_t line_d2 = 0x04;
// Status register bits
constexpr uint8_t read_line = 0x40;  // device data bit is 1 when this reads 0
constexpr uint8_t serial_in = 0x80;  // line is 1 when this reads 0

// Set or clear bits in a shadow, and write a shadow to its register.
void control_set(uint16_t bits, bool on);
void data_set(uint16_t bits, bool on);
void write_control();
void write_data();
void write_data_byte(uint8_t byte);  // straight to the data register, shadow untouched
// One line change made and written at once.
void control_write(uint16_t bits, bool on);
void data_write(uint16_t bits, bool on);
uint8_t read_status();
// The logical level of the serial line: 1 when status bit 7 reads 0.
uint16_t serial_line();

void power_up();
void power_up_strobe_off();
void power_off();
void prog_mode_enter();
void prog_mode_exit();
void prog_mode_drop();
void shift_address(uint32_t address);
void shift_address_fast(uint32_t address);
void shift_address_keep_d1(uint32_t address);  // AT29C form: no pauses, line_d1 keeps the last bit
uint8_t read_data_byte();
uint8_t read_data_byte_fast();
