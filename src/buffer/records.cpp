// The record level of the Intel HEX and S-record files: a record line read into its
// fields and checked, and a HEX record line formatted.
#include "buffer/records.h"

#include <cstdio>
#include <cstring>

namespace {

// The -1 for any other character, the terminator included, is what makes a record that is cut
// short fail instead of being read past its end.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool read_hex_byte(const char*& text, uint8_t& value) {
  int high = hex_digit(text[0]);
  if (high < 0) return false;
  // Looked at only after text[0] proved to be a digit, so text[1] is at worst the terminator.
  int low = hex_digit(text[1]);
  if (low < 0) return false;
  value = static_cast<uint8_t>(high << 4 | low);
  text += 2;
  return true;
}

RecordRead hex_read_record(const char* line, HexRecord& r) {
  // Anything before the colon is skipped, and anything after the checksum is not looked at.
  const char* p = std::strchr(line, ':');
  if (!p) return RecordRead::Malformed;
  ++p;
  uint8_t high, low, checksum;
  if (!read_hex_byte(p, r.count) || !read_hex_byte(p, high) || !read_hex_byte(p, low) ||
      !read_hex_byte(p, r.type))
    return RecordRead::Malformed;
  r.address = static_cast<uint16_t>(high << 8 | low);
  unsigned sum = r.count + high + low + r.type;
  for (int i = 0; i < r.count; ++i) {
    if (!read_hex_byte(p, r.data[i])) return RecordRead::Malformed;
    sum += r.data[i];
  }
  if (!read_hex_byte(p, checksum)) return RecordRead::Malformed;
  // The outer % 256 turns 256 into 0 when the sum is a multiple of 256. For ":00000001FF" the sum
  // is 1, giving 255, which is 0xFF.
  if (checksum != (256 - sum % 256) % 256) return RecordRead::BadChecksum;
  return RecordRead::Ok;
}

std::string hex_record_line(uint8_t count, uint16_t address, uint8_t type, const uint8_t* data) {
  char field[3];
  std::string line = ":";
  unsigned sum = 0;
  auto put = [&](unsigned byte) {
    std::snprintf(field, sizeof field, "%02X", byte & 0xFF);
    line += field;
    sum += byte & 0xFF;
  };
  put(count);
  put(address >> 8);
  put(address & 0xFF);
  put(type);
  for (int i = 0; i < count; ++i) put(data[i]);
  std::snprintf(field, sizeof field, "%02X", (256 - sum % 256) % 256);
  line += field;
  line += '\n';
  return line;
}

RecordRead srec_read_record(const char* line, int address_bytes, SRecord& r) {
  // Steps over "S" and the type digit unchecked, so the caller must have matched both.
  const char* p = line + 2;
  uint8_t count;
  // The count covers address, data and checksum; a smaller one would make data_count negative.
  // With 2 address bytes, count 0x13 (19) leaves 16 data bytes.
  if (!read_hex_byte(p, count) || count < address_bytes + 1) return RecordRead::Malformed;
  unsigned sum = count;
  r.address = 0;
  for (int i = 0; i < address_bytes; ++i) {
    uint8_t b;
    if (!read_hex_byte(p, b)) return RecordRead::Malformed;
    r.address = r.address << 8 | b;
    sum += b;
  }
  r.data_count = count - address_bytes - 1;
  for (int i = 0; i < r.data_count; ++i) {
    if (!read_hex_byte(p, r.data[i])) return RecordRead::Malformed;
    sum += r.data[i];
  }
  uint8_t checksum;
  if (!read_hex_byte(p, checksum)) return RecordRead::Malformed;
  if (checksum != (~sum & 0xFF)) return RecordRead::BadChecksum;
  return RecordRead::Ok;
}
