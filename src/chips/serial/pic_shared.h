// What the 16C84-family and the 12C508/509 routines share.
#pragma once
#include <algorithm>
#include <cstdint>

#include "chips/serial/serial.h"

namespace pic_shared {

// Only bits 0-4 of a configuration word are read back and shown. Assemblers set the
// unused bits above them (0x3FF1 and the like), so both sides are compared on bits 0-4.
constexpr uint16_t kConfigBits = 0x1F;
constexpr uint16_t kWordMask = 0x3FFF;

inline bool config_matches(uint16_t read_back, uint16_t config) {
  return (read_back & kConfigBits) == (config & kConfigBits);
}

// Program words a routine covers: the selected size, kept out of the configuration
// area of PicImage.
inline uint32_t program_words(uint32_t words) { return std::min(words, kPicProgramWordsMax); }

// Opens conf_window when it is not on the screen yet, and clears it.
void conf_window_begin();
inline const char* yes_no(bool yes) { return yes ? "YES\n" : "NO\n"; }

}  // namespace pic_shared
