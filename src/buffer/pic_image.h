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
// Where the 12-bit PIC tools put the configuration word of a 12C508/509 in a file:
// word 0xFFF (byte address 0x1FFE). The 14-bit parts keep it at 0x2007.
constexpr uint16_t kPicFileConfig12 = 0xFFF;

// Erased cells: program and configuration words 0x3FFF (0x0FFF for the 12-bit
// 12C50x), data EEPROM words 0x00FF.
constexpr uint16_t kPicErasedWord = 0x3FFF;
constexpr uint16_t kPic12ErasedWord = 0x0FFF;
constexpr uint16_t kPicErasedData = 0x00FF;
constexpr uint16_t pic_erased_word(bool twelve_bit) {
  return twelve_bit ? kPic12ErasedWord : kPicErasedWord;
}

extern uint16_t pic_image[kPicImageWords];

// PicImage as the selected PIC leaves erasure: program and configuration words
// 0x3FFF (0x0FFF for the 12-bit 12C50x), data EEPROM words 0x00FF. The image starts
// so (for the 14-bit parts), and the loads fill it so before they store.
void pic_image_erase();
// pic_image_erase, with pic_config taken from the erased configuration word and its
// option fields, and the configuration window brought up to date when it is shown:
// programming such an image leaves the part blank and unprotected.
void pic_image_clear();
// A PIC was selected: an image that holds nothing but the erased words of the other
// word width is cleared for this part; the configuration fields follow the part.
void pic_image_part_selected();
// The image of an erased 14-bit part (program start, tests).
void pic_image_reset();
