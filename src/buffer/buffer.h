// The chip image (DataBuffer: a 16 KB window paged to extended memory for larger
// devices) and the PIC word image.
#pragma once
#include <cstdint>

constexpr uint32_t kWindowSize = 16384;
constexpr int kPicImageWords = 10000;

extern uint8_t data_window[kWindowSize];
extern uint16_t pic_image[kPicImageWords];

uint16_t buffer_resize(uint32_t new_size);  // 1 done, 0 refused
uint32_t buffer_map(uint32_t address, uint16_t write);
uint8_t buffer_get_byte(uint32_t address);
void buffer_put_byte(uint32_t address, uint8_t byte);
void buffer_clear();
void buffer_release();
void buffer_reset();  // program-start state (tests)
