// Motorola S-record load into DataBuffer, in S1 mode (16-bit addresses) or S3 mode
// (32-bit addresses). Tools write the narrowest address that fits, so an image above
// 64 KB comes as S2 records (24-bit addresses), often after S1 records for its first
// 64 KB: the S3 mode takes S1, S2 and S3 records alike, the S1 mode S1 records only.
// Every other line is passed over; a record type that does not start its line, or a
// record that is cut short or holds something other than hexadecimal digits, stops the
// load. A file without any record of the mode is refused.
#include <cstdio>
#include <cstring>

#include "buffer/buffer.h"
#include "buffer/file_common.h"
#include "buffer/files.h"
#include "buffer/records.h"
#include "core/state.h"

namespace {

uint32_t data_records = 0;  // data records of the chosen mode in this load

uint16_t refuse_malformed() {
  hex_error(kReadError, kReadErrorWidth);
  return 0;
}

// The record that starts the line, stored. wrap_64k: the addresses of the record's
// bytes wrap at 64 KB, as the S1 mode keeps 16-bit addresses; where wider records are
// taken, an S1 record that crosses 0xFFFF (as tools write one for a block starting
// just below it) goes on above it.
uint16_t take_srecord(const char* line, int address_bytes, bool wrap_64k) {
  SRecord r;
  switch (srec_read_record(line, address_bytes, r)) {
    case RecordRead::Malformed:
      return refuse_malformed();
    case RecordRead::BadChecksum:
      hex_error(kChecksumError, kChecksumErrorWidth);
      return 0;
    case RecordRead::Ok:
      break;
  }
  ++data_records;
  for (int i = 0; i < r.data_count; ++i) {
    uint32_t a = r.address + i;
    if (wrap_64k) a &= 0xFFFF;
    record_store_byte(a, r.data[i]);
  }
  return 1;
}

bool starts_with(const char* line, const char* type) { return std::strncmp(line, type, 2) == 0; }

}  // namespace

uint16_t srec_parse_s1(const char* line) {
  if (starts_with(line, "S1")) return take_srecord(line, 2, true);
  if (std::strstr(line, "S1")) return refuse_malformed();
  return 1;
}

uint16_t srec_parse_s3(const char* line) {
  if (starts_with(line, "S3")) return take_srecord(line, 4, false);
  if (starts_with(line, "S2")) return take_srecord(line, 3, false);
  if (starts_with(line, "S1")) return take_srecord(line, 2, false);
  if (std::strstr(line, "S3") || std::strstr(line, "S2") || std::strstr(line, "S1"))
    return refuse_malformed();
  return 1;
}

uint16_t srec_load_from(FILE* file, const char* name) {
  hex_high_water = 0;
  data_records = 0;
  buffer_clear();
  if (!record_lines_accepted(file, ps.srec_s3 == 1 ? srec_parse_s3 : srec_parse_s1)) return 0;
  if (data_records == 0) {
    hex_error(ps.srec_s3 == 1 ? " No S3 records in file" : " No S1 records in file",
              kReadErrorWidth);
    return 0;
  }
  record_load_finish(name);
  return 1;
}

void srec_load() {
  file_load_command(FileListKind::Hex, ".hex", "hex files S3", 4, srec_load_from);
}
