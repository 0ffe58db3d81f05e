/*
 * Computes the CRC-32 and SHA-1 of an image in a single pass over its bytes and formats both as
 * fixed-width hexadecimal text.
 */
#include "app/batch/digest.h"

#include <sha1.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace {

std::string hex_bytes(const uint8_t* bytes, size_t count) {
  std::string out;
  // Two digits and the terminator that snprintf writes.
  char two[3];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    out += two;
  }
  return out;
}

}  // namespace

ImageSums image_sums(std::span<const uint8_t> bytes) {
  // zlib takes the length as a uInt: long images go in pieces.
  uLong crc = crc32(0L, Z_NULL, 0);
  SHA1_CTX sha;
  SHA1Init(&sha);
  // An empty image skips the loop and gets the sums of no bytes, a CRC-32 of 00000000.
  for (size_t at = 0; at < bytes.size();) {
    const size_t piece = std::min<size_t>(bytes.size() - at, 1u << 30);
    crc = crc32(crc, bytes.data() + at, static_cast<uInt>(piece));
    SHA1Update(&sha, bytes.data() + at, piece);
    at += piece;
  }
  uint8_t digest[SHA1_DIGEST_LENGTH];
  SHA1Final(digest, &sha);
  char crc_text[9];
  // Padded to eight digits, so 0x1a2b prints as 00001a2b.
  std::snprintf(crc_text, sizeof crc_text, "%08lx", static_cast<unsigned long>(crc));
  return ImageSums{crc_text, hex_bytes(digest, sizeof digest)};
}

std::string sums_line(const ImageSums& sums) { return "crc32 " + sums.crc32 + "  sha1 " + sums.sha1; }
