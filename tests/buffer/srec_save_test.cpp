// The S-record writer: the address form follows the highest address, every line is a
// well-formed record, and objcopy and srec_cat read the file back as the image.
#include "buffer/srec_save.h"

#include <sstream>
#include <vector>

#include "buffer/records.h"
#include "buffer_fixture.h"
#include "tool_run.h"

namespace {

class SrecSaveTest : public BufferTest {};

std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> out(size);
  uint32_t seed = static_cast<uint32_t>(size);
  for (uint8_t& b : out) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

int address_bytes(char type) {
  switch (type) {
    case '2': case '6': case '8': return 3;
    case '3': case '7': return 4;
    default: return 2;
  }
}

struct Shape {
  std::string types;     // the record type of every line, in order, run-length free
  uint32_t data_records = 0;
  uint32_t count_field = 0;  // the S5/S6 record's count
  std::string header;
  size_t longest_data = 0;
};

// Reads every line back with the loader's own record parser.
Shape shape_of(const std::string& text) {
  Shape s;
  for (const std::string& line : lines_of(text)) {
    EXPECT_GE(line.size(), 2u);
    EXPECT_EQ(line[0], 'S') << line;
    const char type = line[1];
    SRecord r;
    EXPECT_EQ(srec_read_record(line.c_str(), address_bytes(type), r), RecordRead::Ok) << line;
    if (s.types.empty() || s.types.back() != type) s.types += type;
    if (type >= '1' && type <= '3') {
      ++s.data_records;
      s.longest_data = std::max<size_t>(s.longest_data, r.data_count);
    }
    if (type == '5' || type == '6') s.count_field = r.address;
    if (type == '0') s.header.assign(r.data, r.data + r.data_count);
  }
  return s;
}

TEST_F(SrecSaveTest, TheHighestAddressChoosesTheFormAndTheTerminator) {
  struct Case {
    uint32_t address;
    size_t size;
    const char* types;
  };
  const Case cases[] = {
      {0, 0, "059"},                 // nothing but header, count and terminator
      {0, 0x10000, "0159"},          // last byte at 0xFFFF: still 16-bit
      {0, 0x10001, "0258"},          // one byte more needs 24 bits
      {0, 0x80000, "0258"},          // a 27C040
      {0xFFFFF0, 16, "0258"},        // the top of 24 bits
      {0xFFFFF0, 17, "0357"},        // one beyond
      {0x12345678, 40, "0357"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.address << " +" << c.size);
    const std::vector<uint8_t> bytes = pattern(c.size);
    const ImageSegment segment{c.address, bytes};
    const Shape s = shape_of(srec_text({&segment, 1}));
    EXPECT_EQ(s.types, c.types);
    EXPECT_EQ(s.data_records, (c.size + 31) / 32);
    EXPECT_EQ(s.count_field, s.data_records);
  }
}

TEST_F(SrecSaveTest, RecordSizeHeaderAndTheCountBeyondSixteenBits) {
  const std::vector<uint8_t> bytes = pattern(0x100000);  // 65536 records of 16 bytes
  const ImageSegment segment{0, bytes};
  Shape s = shape_of(srec_text({&segment, 1}, {16, "tarn image"}));
  EXPECT_EQ(s.header, "tarn image");
  EXPECT_EQ(s.longest_data, 16u);
  EXPECT_EQ(s.types, "0268");  // the count needs 24 bits
  EXPECT_EQ(s.count_field, 65536u);
  s = shape_of(srec_text({&segment, 1}));
  EXPECT_EQ(s.longest_data, 32u);
  EXPECT_EQ(s.types, "0258");
}

TEST_F(SrecSaveTest, ObjcopyAndSrecCatReadTheImageBack) {
  REQUIRE_TOOLS("objcopy", "srec_cat");
  struct Case {
    uint32_t address;
    size_t size;
    int per_record;
  };
  const Case cases[] = {
      {0, 8192, 32},          // S1
      {0, 65536, 16},         // S1, the whole 16-bit space
      {0, 524288, 32},        // S2
      {0, 0x100000, 16},      // S2 with an S6 count record
      {0x1000000, 4099, 32},  // S3, an odd length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.address << " +" << c.size);
    const std::vector<uint8_t> bytes = pattern(c.size);
    const ImageSegment segment{c.address, bytes};
    write_file("ours.srec", srec_text({&segment, 1}, {c.per_record, "hdr"}));
    const std::string expected(bytes.begin(), bytes.end());
    ASSERT_TRUE(tool_run("objcopy -I srec -O binary ours.srec objcopy.bin")) << read_file("tool.log");
    EXPECT_TRUE(read_file("objcopy.bin") == expected) << "objcopy reads another image";
    char offset[32];
    std::snprintf(offset, sizeof offset, "-offset -0x%X", c.address);
    ASSERT_TRUE(tool_run(std::string("srec_cat ours.srec -motorola ") + offset +
                         " -o srec_cat.bin -binary"))
        << read_file("tool.log");
    EXPECT_TRUE(read_file("srec_cat.bin") == expected) << "srec_cat reads another image";
  }
}

TEST_F(SrecSaveTest, TheBufferTextHoldsTheChipImage) {
  resize(131072);
  const std::vector<uint8_t> bytes = pattern(131072);
  for (uint32_t a = 0; a < bytes.size(); ++a) buffer_put_byte(a, bytes[a]);
  const ImageSegment segment{0, std::span(bytes).first(100000)};
  EXPECT_EQ(srec_buffer_text(100000), srec_text({&segment, 1}));
}

}  // namespace
