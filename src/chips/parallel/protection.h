// Software data protection of the parallel EEPROMs that have it on record (28C65,
// 28C256, 28C010, 28C040): the command bytes sent as one page load, the disable and
// enable sequences, and the check whether a plain byte write takes. These routines
// report nothing themselves: the caller says what the result means.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "chips/parallel/write_cycle.h"

// The plain byte write of the 28C family: strobe released, address in with the data
// lines released, the byte on the bus, a 2-tick write strobe.
inline constexpr CycleForm kEeprom28ByteWrite{true, true, 0, AddressShift::fast, 0, true, 0, 0, 2};

// The two command addresses of a part: 5555/2AAA, 1555/0AAA on the 8 KB parts.
struct CommandAddresses {
  uint32_t first, second;
};
// The command addresses of a device (catalogue name); nullptr when the device has no
// protection facts on record.
const CommandAddresses* eeprom28_command_addresses(std::string_view device_name);

struct CommandByte {
  bool second_address;  // false: the first command address, true: the second
  uint8_t byte;
};
inline constexpr CommandByte kEnableSequence[] = {{false, 0xAA}, {true, 0x55}, {false, 0xA0}};
inline constexpr CommandByte kDisableSequence[] = {{false, 0xAA}, {true, 0x55}, {false, 0x80},
                                                   {false, 0xAA}, {true, 0x55}, {false, 0x20}};

// Sends the command bytes as one page load, each right after the one before (the chip
// takes them only within 150 us of each other), with the socket powered and the board
// driving the bus. Every protection command goes through here.
void send_command_load(std::span<const CommandByte> bytes, const CommandAddresses& at);

// A sequence sent as one load and timed: when the system cut it (a gap between two
// command bytes wider than the load window allows), it is sent again after the write
// cycle the chip started with its part, up to the reload limit. Waits the write cycle
// after the last load either way. Empty when the sequence held; else what was sent
// and the gaps: "the disable sequence AA>5555 ... 20>5555 cut 11 times, gaps 201-203 us".
std::string send_sequence(const char* name, std::span<const CommandByte> bytes, const CommandAddresses& at);

// One plain byte write with the socket powered: what the chip did with it.
struct PlainWrite {
  uint8_t before = 0, wanted = 0, after = 0;
  bool write_cycle = false;  // the chip answered with a write cycle (the toggle bit)
  bool took() const { return after == wanted; }
};
PlainWrite eeprom28_plain_write(uint32_t address, uint8_t value);

// tarn unprotect: the disable sequence, its write cycle, then the check that a plain
// write takes again (the byte at address 0 written with another value, read back, and
// its own value written back). The socket is off at the end.
struct UnprotectResult {
  std::string cut;        // the disable sequence never held (send_sequence); no check then
  PlainWrite check;       // the write of the other value
  bool restored = false;  // the byte holds its own value again
};
UnprotectResult eeprom28_unprotect();

// tarn protect: the enable sequence alone, which takes effect at the end of its write
// cycle; the contents stay as they were. The socket is off at the end. Empty, or the
// sequence never held (send_sequence).
std::string eeprom28_protect();

// Before a batch write: whether the chip takes a plain write of the file's first byte
// at its device address (another value if the chip holds that one already). The
// socket is off at the end.
PlainWrite eeprom28_write_probe(uint32_t address, uint8_t value);
