// The chip image (DataBuffer: a 16 KB window paged to extended memory for larger
// devices) and the PIC word image.
#pragma once
#include <cstdint>

#include "buffer/pic_image.h"

constexpr uint32_t kWindowSize = 16384;

// Window-sized pages that hold this many bytes.
constexpr uint32_t pages_for(uint32_t bytes) {
  return bytes / kWindowSize + (bytes % kWindowSize ? 1 : 0);
}

extern uint8_t data_window[kWindowSize];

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

// The "Memory Error" box: the message, one key, closed again.
void memory_error_box(const char* message);
