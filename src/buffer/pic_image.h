// PicImage: the PIC word image, where its areas sit and what an erased PIC holds.
#pragma once
#include <cstdint>

constexpr int kPicImageWords = 10000;
constexpr uint32_t kPicImageBytes = 2 * kPicImageWords;  // PicImage as bytes, low byte first

// Program words run from 0 and never reach the configuration area (0x2000 up),
// whatever device_size a selection left behind.
constexpr uint32_t kPicProgramWordsMax = 0x2000;
constexpr uint16_t kPicConfigIndex = 0x2007;  // the configuration word
constexpr uint16_t kPicDataIndex = 0x2100;    // data EEPROM, one byte a word
constexpr uint16_t kPicDataBytes = 64;
constexpr uint16_t kPicDataEnd = kPicDataIndex + kPicDataBytes;  // 0x2140

// Erased cells: program and configuration words 0x3FFF (0x0FFF for the 12-bit
// 12C50x), data EEPROM words 0x00FF.
constexpr uint16_t kPicErasedWord = 0x3FFF;
constexpr uint16_t kPic12ErasedWord = 0x0FFF;
constexpr uint16_t kPicErasedData = 0x00FF;
constexpr uint16_t pic_erased_word(bool twelve_bit) {
  return twelve_bit ? kPic12ErasedWord : kPicErasedWord;
}

extern uint16_t pic_image[kPicImageWords];

// PicImage as a PIC leaves erasure (the 12-bit form for the 12C50x).
void pic_image_erase();
