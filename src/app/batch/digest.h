// The sums of a result: the CRC-32 (zlib's, the one of gzip, zip and crc32(1)) and the
// SHA-1 of an image's bytes, in lower-case hexadecimal as sha1sum prints them.
#pragma once
#include <cstdint>
#include <span>
#include <string>

struct ImageSums {
  std::string crc32;  // 8 digits
  std::string sha1;   // 40 digits
};

ImageSums image_sums(std::span<const uint8_t> bytes);

// The result line: "crc32 1a2b3c4d  sha1 ...".
std::string sums_line(const ImageSums& sums);
