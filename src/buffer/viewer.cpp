// The buffer viewer (a paged hex-and-ASCII dump) and the buffer checksum. Both show
// DataBuffer, or PicImage as bytes (each word low byte first) in PIC mode.
#include <cstdio>

#include <string>

#include "buffer/buffer.h"
#include "buffer/files.h"
#include "core/file_dialogs.h"
#include "core/state.h"

namespace {

constexpr uint32_t kLinesPerPage = 21;

// The extent shown, also left in work_addr.
uint32_t view_extent() { return ps.pic_mode == 1 ? kPicImageBytes : ps.device_size; }

uint8_t view_byte(uint32_t address) {
  if (ps.pic_mode != 1) return buffer_get_byte(address);
  if (address >= kPicImageBytes) return 0;
  uint16_t word = pic_image[address / 2];
  return static_cast<uint8_t>(address % 2 ? word >> 8 : word);
}

std::string view_line(uint32_t address) {
  char hex[3 * 16 + 1];
  char ascii[16 + 1];
  for (uint32_t j = 0; j < 16; ++j) {
    uint8_t b = view_byte(address + j);
    std::snprintf(hex + 3 * j, 4, " %02X", b);
    // Blanks and 0x21-0x27 show as "." as well: the ASCII text never holds a "%".
    ascii[j] = b >= 0x28 && b <= 0x7E ? static_cast<char>(b) : '.';
  }
  ascii[16] = '\0';
  char line[96];
  std::snprintf(line, sizeof line, "%08lX:%s |%s\n", static_cast<unsigned long>(address), hex,
                ascii);
  return line;
}

}  // namespace

void buffer_view() {
  uint32_t extent = view_extent();
  ps.work_addr = extent;
  page_view(ps.buffer_state_text.c_str(), extent, 16, kLinesPerPage, view_line);
}

void buffer_checksum() {
  uint32_t extent = view_extent();
  ps.work_addr = extent;
  uint16_t sum = 0;
  for (uint32_t a = 0; a < extent; ++a) sum = static_cast<uint16_t>(sum + view_byte(a));
  char text[32];
  std::snprintf(text, sizeof text, " Checksum: %04X", sum);
  message_box("Buffer Checksum", text, 40);
}
