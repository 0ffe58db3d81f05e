// Routines not written yet: they do nothing.
#include "chips/parallel/parallel.h"

// The five chip_ routines here also have full bodies in read_compare.cpp, so a program can link
// only one set.
void chip_read() {}
void chip_read_we() {}
void chip_blank_check() {}
void chip_compare() {}
void chip_compare_we() {}
void eprom_program(uint16_t) {}
void eeprom28_program() {}
void flash28_program() {}
void flash28_erase() {}
void flash29_program() {}
void flash29_erase() {}
void at29_program() {}
void at29_read_id() {}
void at29_erase() {}
