// Binary load and save: a plain byte image of the chip from address 0, page by page
// through the window, or PicImage as bytes (each word low byte first) in PIC mode.
#include <algorithm>
#include <cstdio>

#include "buffer/buffer.h"
#include "buffer/file_common.h"
#include "buffer/files.h"
#include "core/routine.h"
#include "core/state.h"

uint16_t bin_load_from(FILE* file, const char* name) {
  // The extent counts from 0; a read that fails leaves it, the name shown and the
  // panel as they were, as a refused line does in the record loads.
  uint32_t work_addr = 0;
  buffer_clear();
  if (ps.pic_mode == 1) {
    // The words the file does not reach stay as a PIC leaves erasure, not as the
    // previous image had them.
    pic_image_erase();
    uint8_t bytes[kPicImageBytes];
    size_t n = std::fread(bytes, 1, kPicImageBytes, file);
    if (file_read_failed(file)) return 0;
    for (size_t i = 0; i < n; ++i) {
      uint16_t& word = pic_image[i / 2];
      word = i % 2 ? static_cast<uint16_t>((word & 0x00FF) | bytes[i] << 8)
                   : static_cast<uint16_t>((word & 0xFF00) | bytes[i]);
    }
    work_addr = static_cast<uint32_t>(n);
  } else {
    // Each page read fills the window from its start; for a device below 16 KB the
    // whole window is offered, but only device_size bytes count.
    for (uint32_t page = 0; page < pages_for(ps.device_size); ++page) {
      uint8_t* window = buffer_page(page * kWindowSize, 1);
      if (!window) break;
      size_t n = std::fread(window, 1, kWindowSize, file);
      if (file_read_failed(file)) return 0;
      if (n == 0) break;
      work_addr += static_cast<uint32_t>(n);
    }
  }
  ps.work_addr = std::min(work_addr, ps.device_size);
  ps.buffer_state_text = name;
  status_refresh();
  if (ps.pic_mode == 1) pic_show_loaded_config();
  return 1;
}

void bin_load() {
  file_load_command(FileListKind::Bin, ".bin", "bin files", 3, bin_load_from);
}

void bin_write_image(FILE* file) {
  if (ps.pic_mode == 1) {
    // All of PicImage, so that a saved PIC image loads back whole (program words,
    // configuration word and data EEPROM).
    uint8_t bytes[kPicImageBytes];
    for (uint32_t i = 0; i < kPicImageBytes; ++i)
      bytes[i] = static_cast<uint8_t>(i % 2 ? pic_image[i / 2] >> 8 : pic_image[i / 2]);
    std::fwrite(bytes, 1, kPicImageBytes, file);
    return;
  }
  static const uint8_t zero_page[kWindowSize] = {};
  for (uint32_t page = 0; page < pages_for(ps.device_size); ++page) {
    uint32_t start = page * kWindowSize;
    uint32_t length = std::min(kWindowSize, ps.device_size - start);
    // A page the buffer cannot hold any more (paging ended by a driver failure)
    // reads as zeros, as its bytes do one by one.
    const uint8_t* window = buffer_page(start, 0);
    std::fwrite(window ? window : zero_page, 1, length, file);
  }
}

void bin_save() { save_dialog(".bin", false, bin_write_image); }
