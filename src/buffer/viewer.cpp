// The buffer viewer (a paged hex-and-ASCII dump) and the buffer checksum. Both show
// DataBuffer, or PicImage as bytes (each word low byte first) in PIC mode.
#include <cstdio>

#include "app/state.h"
#include "buffer/buffer.h"
#include "buffer/files.h"
#include "ui/window.h"

namespace {

constexpr uint32_t kLinesPerPage = 21;
constexpr uint32_t kPageBytes = kLinesPerPage * 16;
constexpr uint16_t kEsc = 27;

// The extent shown, also left in work_addr.
uint32_t view_extent() { return ps.pic_mode == 1 ? kPicImageBytes : ps.device_size; }

uint8_t view_byte(uint32_t address) {
  if (ps.pic_mode != 1) return buffer_get_byte(address);
  if (address >= kPicImageBytes) return 0;
  uint16_t word = pic_image[address / 2];
  return static_cast<uint8_t>(address % 2 ? word >> 8 : word);
}

void print_line(Window& w, uint32_t address) {
  char hex[3 * 16 + 1];
  char ascii[16 + 1];
  for (uint32_t j = 0; j < 16; ++j) {
    uint8_t b = view_byte(address + j);
    std::snprintf(hex + 3 * j, 4, " %02X", b);
    // Blanks and 0x21-0x27 show as "." as well: the ASCII text never holds a "%".
    ascii[j] = b >= 0x28 && b <= 0x7E ? static_cast<char>(b) : '.';
  }
  ascii[16] = '\0';
  win_printf(w, "%08lX:%s |%s\n", static_cast<unsigned long>(address), hex, ascii);
}

}  // namespace

void buffer_view() {
  Window w;
  win_open(w, 1, 1, 80, 25, ps.buffer_state_text.c_str(), make_attr(15, 9), make_attr(0, 7),
           make_attr(3, 1), 2);
  uint32_t extent = view_extent();
  ps.work_addr = extent;
  uint32_t page = 0;
  do {
    for (uint32_t a = page; a < page + kPageBytes && a < extent; a += 16) print_line(w, a);
    if ((read_key() & 0xFF) == kEsc) break;
    page += kPageBytes;
  } while (page < extent);
  win_close(w);
}

void buffer_checksum() {
  uint32_t extent = view_extent();
  ps.work_addr = extent;
  uint16_t sum = 0;
  for (uint32_t a = 0; a < extent; ++a) sum = static_cast<uint16_t>(sum + view_byte(a));
  Window w;
  win_open(w, 17, 3, 40, 3, "Buffer Checksum", make_attr(15, 9), make_attr(4, 7), make_attr(3, 1),
           1);
  win_clear(w);
  win_printf(w, " Checksum: %04X", sum);
  read_key();
  win_close(w);
}
