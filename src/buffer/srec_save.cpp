// Motorola S-record output. The address form is chosen once for the whole file from its
// highest address, so every data record and the terminator agree, as tools expect.
#include "buffer/srec_save.h"

#include <algorithm>
#include <vector>

#include "buffer/buffer.h"

namespace {

constexpr size_t kHeaderMax = 64;

struct Form {
  char data_type, end_type;
  int address_bytes;
};

Form form_for(uint32_t highest) {
  if (highest <= 0xFFFF) return {'1', '9', 2};
  if (highest <= 0xFFFFFF) return {'2', '8', 3};
  return {'3', '7', 4};
}

void put_byte(std::string& out, uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += kDigits[b >> 4];
  out += kDigits[b & 0x0F];
}

// One record: type, count (address, data and checksum bytes), address, data, checksum
// (ones' complement of the low byte of the sum of count, address and data bytes).
void put_record(std::string& out, char type, int address_bytes, uint32_t address,
                std::span<const uint8_t> data) {
  const auto count = static_cast<uint8_t>(address_bytes + data.size() + 1);
  unsigned sum = count;
  out += 'S';
  out += type;
  put_byte(out, count);
  for (int i = address_bytes - 1; i >= 0; --i) {
    const auto b = static_cast<uint8_t>(address >> (8 * i));
    put_byte(out, b);
    sum += b;
  }
  for (uint8_t b : data) {
    put_byte(out, b);
    sum += b;
  }
  put_byte(out, static_cast<uint8_t>(~sum));
  out += '\n';
}

}  // namespace

std::string srec_text(std::span<const ImageSegment> segments, const SrecOptions& options) {
  const size_t per_record = options.bytes_per_record == 16 ? 16 : 32;
  uint32_t highest = 0;
  for (const ImageSegment& s : segments)
    if (!s.bytes.empty())
      highest = std::max<uint32_t>(highest, s.address + static_cast<uint32_t>(s.bytes.size() - 1));
  const Form form = form_for(highest);

  std::string out;
  const std::string_view header = options.header.substr(0, kHeaderMax);
  put_record(out, '0', 2, 0,
             {reinterpret_cast<const uint8_t*>(header.data()), header.size()});
  uint32_t records = 0;
  for (const ImageSegment& s : segments) {
    for (size_t at = 0; at < s.bytes.size(); at += per_record) {
      const size_t n = std::min(per_record, s.bytes.size() - at);
      put_record(out, form.data_type, form.address_bytes, s.address + static_cast<uint32_t>(at),
                 s.bytes.subspan(at, n));
      ++records;
    }
  }
  // The count record holds the count in its address field; a count above 24 bits has
  // no record and is left out.
  if (records <= 0xFFFF)
    put_record(out, '5', 2, records, {});
  else if (records <= 0xFFFFFF)
    put_record(out, '6', 3, records, {});
  put_record(out, form.end_type, form.address_bytes, 0, {});
  return out;
}

std::string srec_buffer_text(uint32_t byte_count, const SrecOptions& options) {
  std::vector<uint8_t> image(byte_count);
  for (uint32_t a = 0; a < byte_count; ++a) image[a] = buffer_get_byte(a);
  const ImageSegment segment{0, image};
  return srec_text({&segment, 1}, options);
}
