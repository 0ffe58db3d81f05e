// The write cycle of the EEPROM and flash routines: the address goes into the board
// with the data lines released, the byte is put on the bus, the strobe is pulsed.
// Each family has its own waits between these steps and its own strobe time; a
// family that strings cycles together may leave out the steps the previous cycle
// already did (releasing the strobe, clearing data_drive, the address shift).
#pragma once
#include <cstdint>

enum class AddressShift : uint8_t { none, paused, fast, keep_d1 };

struct CycleForm {
  bool release_strobe;   // chip_strobe := 0 and write control, first of all
  bool clear_drive;      // data_drive := 0 and write control, before the shift
  uint16_t wait_a;       // after clearing data_drive
  AddressShift shift;    // how the address reaches the address register
  uint16_t wait_d;       // after the shift
  bool set_drive;        // data_drive := 1 and write control
  uint16_t wait_b;       // after setting data_drive
  uint16_t wait_c;       // after the byte went to the data register
  uint16_t strobe;       // ticks the strobe stays asserted
};

void write_cycle(uint32_t address, uint8_t byte, const CycleForm& form);

// Socket on at once, without the power-up waits, as the write-enabled devices are
// switched on for programming: chip_strobe released (written on its own), then Vcc on
// and Vpp off (and data_drive cleared when asked) in one control write.
void power_on_at_once(bool clear_drive);

// Puts the data lines back to their resting state after a byte went straight to the
// data register: line_d0 = 0, line_d1 = 0, line_d2 = 1, and writes data.
void restore_data_lines();
