// Intel HEX load into DataBuffer or PicImage, and save from both.
//
// Besides data (00) and end (01) records the load honours the extended segment (02,
// base = value << 4) and extended linear (04, base = value << 16) address records that
// images above 64 KB carry; start-address records (03, 05) store nothing. The save
// writes extended linear records only where an address above 0xFFFF is needed, so an
// image of up to 64 KB keeps the plain 16-bit form.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "buffer/buffer.h"
#include "buffer/file_common.h"
#include "buffer/files.h"
#include "buffer/records.h"
#include "core/state.h"

namespace {

enum RecordType : uint8_t {
  Data = 0,
  End = 1,
  ExtendedSegment = 2,
  ExtendedLinear = 4,
};

// The base that extended address records set; 0 at the start of every load.
uint32_t extended_base = 0;

// The PicImage word of a file's word address: with a 12C50x selected, the
// configuration word of the file goes to the image's configuration word.
uint32_t pic_image_index(uint32_t word_address) {
  return ps.pic12c50x == 1 && word_address == kPicFileConfig12 ? kPicConfigIndex : word_address;
}

// Reads the record and acts on what all record kinds share: errors are reported,
// address records set the base. True when the line is accepted; data records are left
// to the caller.
bool take_record(const char* line, HexRecord& r) {
  switch (hex_read_record(line, r)) {
    case RecordRead::Malformed:
      hex_error(kReadError, kReadErrorWidth);
      return false;
    case RecordRead::BadChecksum:
      hex_error(kChecksumError, kChecksumErrorWidth);
      return false;
    case RecordRead::Ok:
      break;
  }
  if (r.type == ExtendedSegment || r.type == ExtendedLinear) {
    if (r.count != 2) {
      hex_error(kReadError, kReadErrorWidth);
      return false;
    }
    uint32_t value = static_cast<uint32_t>(r.data[0]) << 8 | r.data[1];
    extended_base = r.type == ExtendedSegment ? value << 4 : value << 16;
  }
  return true;
}

void write_record(FILE* file, uint8_t count, uint16_t address, uint8_t type,
                  const uint8_t* data) {
  std::fputs(hex_record_line(count, address, type, data).c_str(), file);
}

void write_end_record(FILE* file) { write_record(file, 0, 0, End, nullptr); }

}  // namespace

uint16_t hex_parse_record(const char* line) {
  HexRecord r;
  if (!take_record(line, r)) return 0;
  if (r.type == Data)
    for (int i = 0; i < r.count; ++i) record_store_byte(extended_base + r.address + i, r.data[i]);
  return 1;
}

uint16_t hex_parse_pic_record(const char* line) {
  HexRecord r;
  if (!take_record(line, r)) return 0;
  if (r.type != Data) return 1;
  // Byte address = 2 x word address; each word low byte first. An odd last byte is
  // checked but not stored; words beyond PicImage are dropped.
  uint32_t word_address = (extended_base + r.address) / 2;
  for (int i = 0; i < r.count / 2; ++i) {
    uint32_t w = pic_image_index(word_address + i);
    if (w >= static_cast<uint32_t>(kPicImageWords)) break;
    pic_image[w] = static_cast<uint16_t>(r.data[2 * i] | r.data[2 * i + 1] << 8);
    if (w + 1 > hex_high_water) hex_high_water = w + 1;
  }
  return 1;
}

uint16_t hex_load_from(FILE* file, const char* name) {
  // A failed load before this one may have left its mark: every load starts afresh.
  hex_high_water = 0;
  extended_base = 0;
  buffer_clear();
  if (ps.pic_mode == 1) pic_image_erase();
  if (!record_lines_accepted(file, ps.pic_mode == 1 ? hex_parse_pic_record : hex_parse_record))
    return 0;
  record_load_finish(name);
  if (ps.pic_mode == 1) pic_show_loaded_config();
  return 1;
}

void hex_load() { file_load_command(FileListKind::Hex, ".hex", "hex files", 4, hex_load_from); }

void hex_write_records(FILE* file, uint32_t byte_count) {
  uint8_t data[16];
  uint32_t upper = 0;  // the upper 16 address bits the file has last been given
  for (uint32_t a = 0; byte_count > 0; a += 16) {
    if (a >> 16 != upper) {
      upper = a >> 16;
      const uint8_t base[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
      write_record(file, 2, 0, ExtendedLinear, base);
    }
    uint32_t k = std::min<uint32_t>(byte_count, 16);
    for (uint32_t i = 0; i < k; ++i) data[i] = buffer_get_byte(a + i);
    write_record(file, static_cast<uint8_t>(k), static_cast<uint16_t>(a), Data, data);
    byte_count -= k;
  }
}

void hex_write_pic_records(FILE* file, uint32_t first_word, uint32_t word_address,
                           uint32_t word_count) {
  uint8_t data[16];
  while (word_count > 0 && first_word < static_cast<uint32_t>(kPicImageWords)) {
    uint32_t k = std::min<uint32_t>({word_count, 8, kPicImageWords - first_word});
    for (uint32_t i = 0; i < k; ++i) {
      data[2 * i] = static_cast<uint8_t>(pic_image[first_word + i]);
      data[2 * i + 1] = static_cast<uint8_t>(pic_image[first_word + i] >> 8);
    }
    write_record(file, static_cast<uint8_t>(2 * k), static_cast<uint16_t>(2 * word_address), Data,
                 data);
    word_address += 8;
    first_word += 8;
    word_count -= k;
  }
}

void hex_write_image(FILE* file) {
  if (ps.pic_mode == 1) {
    // The program area of the selected part: a 16C622 has 2048 words. The 12C50x
    // keep the 1024 words that cover either part, calibration word included.
    const uint32_t words =
        ps.pic12c50x == 1 ? 1024 : std::min(ps.device_size, kPicProgramWordsMax);
    hex_write_pic_records(file, 0, 0, words);
    // The configuration word where the tools for the part expect it.
    hex_write_pic_records(file, kPicConfigIndex,
                          ps.pic12c50x == 1 ? kPicFileConfig12 : kPicConfigIndex, 1);
    hex_write_pic_records(file, kPicDataIndex, kPicDataIndex, kPicDataBytes);
  } else {
    hex_write_records(file, std::min(ps.work_addr, ps.device_size));
  }
  write_end_record(file);
}

void hex_save() { save_dialog(".hex", true, hex_write_image); }
