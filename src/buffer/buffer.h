// The chip image (DataBuffer: a 16 KB window paged to extended memory for larger
// devices) and the PIC word image.
#pragma once
#include <cstdint>

constexpr uint32_t kWindowSize = 16384;
constexpr int kPicImageWords = 10000;
constexpr uint32_t kPicImageBytes = 2 * kPicImageWords;  // PicImage as bytes, low byte first

// Window-sized pages that hold this many bytes.
constexpr uint32_t pages_for(uint32_t bytes) {
  return bytes / kWindowSize + (bytes % kWindowSize ? 1 : 0);
}

extern uint8_t data_window[kWindowSize];
extern uint16_t pic_image[kPicImageWords];

uint16_t buffer_resize(uint32_t new_size);  // 1 done, 0 refused
uint32_t buffer_map(uint32_t address, uint16_t write);
uint8_t buffer_get_byte(uint32_t address);
void buffer_put_byte(uint32_t address, uint8_t byte);
void buffer_clear();
void buffer_release();
void buffer_reset();  // program-start state (tests)

// Whole-page access for the file commands: the window holding the page that starts at
// page_start (a multiple of kWindowSize below device_size), or null when the buffer
// cannot hold that page (paging was ended by a driver failure).
uint8_t* buffer_page(uint32_t page_start, uint16_t write);

// True while the pages above the window live in extended memory.
bool buffer_paging();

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

// The "Memory Error" box: the message, one key, closed again.
void memory_error_box(const char* message);
