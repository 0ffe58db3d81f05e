// The record level of the Intel HEX and S-record files, with nothing stored and nothing
// shown: one line in, the fields of its record out, and one HEX record formatted. The
// interactive loads and saves and the command-line file reader share them, so a line is
// checked and written the same way by both.
#pragma once
#include <cstdint>
#include <string>

enum class RecordRead { Ok, Malformed, BadChecksum };

// Reads the pair of hexadecimal digits (either case) at text and moves past them;
// false, with text unchanged, when either is not a digit. Stops at the terminator.
bool read_hex_byte(const char*& text, uint8_t& value);

struct HexRecord {
  uint8_t count;
  uint16_t address;
  uint8_t type;
  uint8_t data[255];
};

// The Intel HEX record from the first ":" of the line; every field is read within the
// line (up to its terminator).
RecordRead hex_read_record(const char* line, HexRecord& r);

// One Intel HEX record line: ":", count, address, type, data, checksum as uppercase
// pairs of hexadecimal digits, then "\n".
std::string hex_record_line(uint8_t count, uint16_t address, uint8_t type, const uint8_t* data);

struct SRecord {
  uint32_t address;
  int data_count;
  uint8_t data[255];
};

// The S-record whose type ("S" and a digit) starts the line: byte count, address of
// address_bytes bytes (high byte first), data, checksum (the ones' complement of the
// low byte of the sum of the count, address and data bytes).
RecordRead srec_read_record(const char* line, int address_bytes, SRecord& r);
