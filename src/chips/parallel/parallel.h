// Parallel chip routines.
#pragma once
#include <cstdint>

void chip_read();
void chip_read_we();
void chip_blank_check();
void chip_compare();
void chip_compare_we();
void eprom_program(uint16_t cmos);
void eeprom28_program();
void flash28_program();
void flash28_erase();
void flash29_program();
void flash29_erase();
void at29_program();
void at29_read_id();
void at29_erase();

// The manufacturer and device codes of a 28F (command 90 with Vpp on) or a 29F (the
// autoselect sequence), read with the socket powered for the read only. These report
// nothing themselves: the caller shows the codes or checks them.
struct ChipId {
  uint8_t manufacturer;
  uint8_t device;
};
ChipId flash28_read_id();
ChipId flash29_read_id();
