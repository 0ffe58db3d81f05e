// Commands not written yet: they do nothing.
#include "buffer/buffer.h"
#include "buffer/files.h"

uint8_t data_window[kWindowSize];
uint16_t pic_image[kPicImageWords];

uint16_t buffer_resize(uint32_t) { return 1; }
// The address wraps modulo kWindowSize, so the index stays inside data_window and addresses a
// multiple of kWindowSize apart share one byte. The second argument, 0 from a get and 1 from a
// put, is ignored.
uint32_t buffer_map(uint32_t address, uint16_t) { return address % kWindowSize; }
uint8_t buffer_get_byte(uint32_t address) { return data_window[buffer_map(address, 0)]; }
void buffer_put_byte(uint32_t address, uint8_t byte) { data_window[buffer_map(address, 1)] = byte; }
void buffer_clear() {}
void buffer_release() {}
void buffer_reset() {}
void hex_load() {}
void hex_save() {}
void srec_load() {}
void bin_load() {}
void bin_save() {}
void buffer_view() {}
void buffer_checksum() {}
