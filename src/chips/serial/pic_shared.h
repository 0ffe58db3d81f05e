// What the 16C84-family and the 12C508/509 routines share.
#pragma once
#include <algorithm>
#include <cstdint>

#include "chips/serial/pic.h"
#include "chips/steps.h"

namespace pic_shared {

// After programming, a configuration word is checked on its option bits 0-4 only:
// bits above them that a part does not implement read back as the part has them, not
// as they were written.
constexpr uint16_t kConfigBits = 0x1F;
constexpr uint16_t kWordMask = 0x3FFF;

inline bool config_matches(uint16_t read_back, uint16_t config) {
  return (read_back & kConfigBits) == (config & kConfigBits);
}

// Program words a routine covers: the selected size, kept out of the configuration
// area of PicImage.
inline uint32_t program_words(uint32_t words) { return std::min(words, kPicProgramWordsMax); }

// The program-word walks from the device's current address, one word a step: Read
// Data and its frame, Increment Address, a progress mark.
// read_words stores each word (14 bits) into PicImage.
void read_words(uint32_t words, Progress& bar);
// verify_words compares each word with PicImage, waiting read_pause ticks between the
// command and its frame. The first that differs is reported in progress_window
// ("error", or "error at 0x<word address>" when name_address) with a beep and a key
// wait; then programming mode is left, the window closed, and the result is false.
bool verify_words(uint32_t words, Progress& bar, uint16_t read_pause, bool name_address);

}  // namespace pic_shared
