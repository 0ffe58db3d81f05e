// Motorola S-record output of a chip image: an S0 header, data records of the
// narrowest address form that holds the highest address (S1 up to 0xFFFF, S2 up to
// 0xFFFFFF, else S3), an S5 record with the count of data records (S6 when the count
// needs 24 bits) and the terminator that matches the data records (S9, S8, S7).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// A run of bytes at an address of the file.
struct ImageSegment {
  uint32_t address;
  std::span<const uint8_t> bytes;
};

struct SrecOptions {
  int bytes_per_record = 32;  // data bytes a record holds: 16 or 32
  std::string_view header;    // text of the S0 record (at most 64 characters are kept)
};

// The whole file: every segment in order, each cut into records; lines end in "\n".
std::string srec_text(std::span<const ImageSegment> segments, const SrecOptions& options = {});

// The first byte_count bytes of DataBuffer (the chip image) from address 0.
std::string srec_buffer_text(uint32_t byte_count, const SrecOptions& options = {});
