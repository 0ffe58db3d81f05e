// The programmer port: the three printer-port registers, the two shadows through
// which every line change goes, and the fixed sequences built on them.
#pragma once
#include <cstdint>

// The lines of the port: register, bit, connector pin, and whether the bit and the
// signal it stands for have opposite levels (the PC port inverts pins 1, 11, 14 and
// 17; the board inverts the read-back register's output onto pin 10).
enum class PortRegister : uint8_t { Data, Status, Control };
struct PortLine {
  PortRegister reg;
  uint8_t bit;
  uint8_t pin;
  bool inverted;
  const char* signal;
};
inline constexpr PortLine kPortLines[] = {
    {PortRegister::Data, 0x01, 2, false, "line_d0"},
    {PortRegister::Data, 0x02, 3, false, "line_d1"},
    {PortRegister::Data, 0x04, 4, false, "line_d2"},
    {PortRegister::Status, 0x40, 10, true, "read_line: device data bit 1 when it reads 0"},
    {PortRegister::Status, 0x80, 11, true, "serial_in: serial line 1 when it reads 0"},
    {PortRegister::Control, 0x01, 1, true, "vpp_off: 1 = Vpp removed"},
    {PortRegister::Control, 0x02, 14, true, "data_drive: 1 = board drives the data lines"},
    {PortRegister::Control, 0x04, 16, false, "vcc_on: 1 = socket powered"},
    {PortRegister::Control, 0x08, 17, true, "chip_strobe: 1 = strobe asserted"},
};

// The bit of the line on a pin (0 for a pin the port does not use).
constexpr uint8_t port_bit(uint8_t pin) {
  for (const PortLine& line : kPortLines)
    if (line.pin == pin) return line.bit;
  return 0;
}
// The bits of a register whose level is the opposite of their signal.
constexpr uint8_t inverted_bits(PortRegister reg) {
  uint8_t bits = 0;
  for (const PortLine& line : kPortLines)
    if (line.reg == reg && line.inverted) bits |= line.bit;
  return bits;
}

// Control register bits (control_shadow)
constexpr uint16_t vpp_off = port_bit(1);
constexpr uint16_t data_drive = port_bit(14);
constexpr uint16_t vcc_on = port_bit(16);
constexpr uint16_t chip_strobe = port_bit(17);
// Data register bits (data_shadow)
constexpr uint16_t line_d0 = port_bit(2);
constexpr uint16_t line_d1 = port_bit(3);
constexpr uint16_t line_d2 = port_bit(4);
// Status register bits
constexpr uint8_t read_line = port_bit(10);
constexpr uint8_t serial_in = port_bit(11);

// The level of the signal behind a status bit: 1 or 0.
constexpr uint16_t status_level(uint8_t status, uint8_t bit) {
  return ((status ^ inverted_bits(PortRegister::Status)) & bit) ? 1 : 0;
}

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
