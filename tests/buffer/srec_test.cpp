// Motorola S-record load in S1 and S3 mode.
#include "buffer_fixture.h"

namespace {

// Feeds S-record text to srec_load_from and checks the stored byte, the end address or the
// message. The S1 mode takes S1 records and wraps their addresses at 64 KB; the S3 mode takes S1,
// S2 and S3 records and counts on past 0xFFFF. The helpers build correct records, and a table runs
// each text on a fresh buffer of the given size. A last test follows a load that fails partway and
// the good load after it.
class SrecTest : public BufferTest {};

// "S" type, count, address of address_bytes, data, checksum (ones' complement).
std::string srec(char type, int address_bytes, uint32_t address, const std::string& data) {
  // The count covers the address, the data and the checksum byte: an S1 record with 16 bytes has 2
  // + 16 + 1 = 0x13. It must stay within 0xFF, or it takes more than two digits.
  unsigned count = address_bytes + data.size() + 1;
  unsigned sum = count;
  char buf[8];
  std::string out = std::string("S") + type;
  std::snprintf(buf, sizeof buf, "%02X", count);
  out += buf;
  for (int i = address_bytes - 1; i >= 0; --i) {
    uint8_t b = static_cast<uint8_t>(address >> (8 * i));
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
    sum += b;
  }
  // Going through unsigned char keeps bytes from 0x80 up from being sign-extended and printed with
  // eight digits.
  for (unsigned char b : data) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
    sum += b;
  }
  // For s1(0x10, "z") the sum is 04 + 00 + 10 + 7A = 8E, so the checksum is 71.
  std::snprintf(buf, sizeof buf, "%02X", ~sum & 0xFF);
  return out + buf + "\n";
}

std::string s1(uint16_t a, const std::string& d) { return srec('1', 2, a, d); }
std::string s2(uint32_t a, const std::string& d) { return srec('2', 3, a, d); }
std::string s3(uint32_t a, const std::string& d) { return srec('3', 4, a, d); }

const std::string kHeader = "S00F000068656C6C6F202020202000003C\n";

struct Case {
  const char* what;
  uint16_t s3_mode;
  uint32_t device_size;
  std::string text;
  const char* message;  // nullptr: loads
  uint32_t address;     // a byte stored (when loaded)
  uint8_t value;
  // One past the highest address stored, not the last one written: when "uv" at 0xFFFF wraps, 'v'
  // goes to 0 and this is still 0x10000.
  uint32_t work_addr;
};

TEST_F(SrecTest, LinesAndWhatBecomesOfThem) {
  const std::string sixteen = "0123456789ABCDEF";
  // Malformed records are written out because srec() makes correct ones. The bytes 41 42 at 0010
  // need checksum 67, so 68 is refused; the count in S102FFFF covers the address but leaves no
  // checksum byte.
  const Case cases[] = {
      {"S1 with sixteen bytes", 0, 8192, kHeader + s1(0x1000, sixteen) + "S9030000FC\n", nullptr,
       0x100F, 'F', 0x1010},
      {"other types and empty lines passed over", 0, 8192,
       "\n" + kHeader + s3(0x20, "x") + s2(0x30, "y") + "S5030001FB\n" + s1(0x10, "z") +
           "S9030000FC\n\n",
       nullptr, 0x10, 'z', 0x11},
      {"S3 at 65536 in a 27C010", 1, 131072, s3(65536, "ab") + "S70500000000FA\n", nullptr,
       65537, 'b', 65538},
      {"S2 taken in the S3 mode", 1, 131072, s2(0x1FFFE, "cd"), nullptr, 0x1FFFF, 'd', 0x20000},
      {"S1 and S2 mixed, as tools write images above 64 KB, in the S3 mode", 1, 131072,
       s1(0xFFFF, "z") + s2(0x10000, "q"), nullptr, 0xFFFF, 'z', 0x10001},
      {"S3 passed over in the S1 mode", 0, 8192, s1(0x10, "z") + s3(0x20, "q"), nullptr, 0x20, 0,
       0x11},
      {"S1 addresses wrap at 64 KB", 0, 131072, s1(0xFFFF, "uv"), nullptr, 0, 'v', 0x10000},
      {"an S1 record across 0xFFFF goes on above it in the S3 mode", 1, 131072,
       s1(0xFFFF, "uv"), nullptr, 0x10000, 'v', 0x10001},
      {"CR LF line ends", 0, 8192, "S1050010414267\r\nS9030000FC\r\n", nullptr, 0x11, 'B', 0x12},
      {"data beyond the device dropped", 0, 8192, s1(0x1FFF, "ab"), nullptr, 0x1FFF, 'a',
       0x2000},
      {"lower-case type only", 0, 8192, "s1050010414263\n", " No S1 records in file", 0, 0, 0},
      {"S2 only in the S1 mode", 0, 131072, s2(0x10000, "ab"), " No S1 records in file", 0, 0,
       0},
      {"header only, S3 mode", 1, 8192, kHeader + "S9030000FC\n", " No S3 records in file", 0, 0,
       0},
      {"checksum", 0, 8192, "S1050010414268\n", " Checksum Error reading Hexfile", 0, 0, 0},
      {"short record", 0, 8192, "S10500104142\n", " Error reading Hexfile", 0, 0, 0},
      {"non-hex digit", 0, 8192, "S105001041X263\n", " Error reading Hexfile", 0, 0, 0},
      {"count too small for the address", 0, 8192, "S102FFFF\n", " Error reading Hexfile", 0, 0,
       0},
      {"type not at the start of the line", 0, 8192, " S1050010414267\n",
       " Error reading Hexfile", 0, 0, 0},
      {"S3 count too small", 1, 8192, "S30400000000FB\n", " Error reading Hexfile", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_reset();
    buffer_reset();
    waits.clear();
    resize(c.device_size);
    ps.srec_s3 = c.s3_mode;
    ps.buffer_state_text = "before";
    expect_record_load(load(srec_load_from, c.text, "img.hex"), c.message, c.address, c.value,
                       c.work_addr, "img.hex");
  }
}

TEST_F(SrecTest, RecordsBeforeABadLineStayInTheClearedBuffer) {
  buffer_put_byte(0x50, 0x99);
  EXPECT_EQ(load(srec_load_from, s1(0x10, "ok") + "S1050010414268\n"), 0);
  EXPECT_EQ(buffer_get_byte(0x10), 'o');
  // The 0x99 is gone although the load failed, so the buffer is cleared before the records are
  // stored.
  EXPECT_EQ(buffer_get_byte(0x50), 0);
  // The mark of the failed load does not reach the next one.
  ASSERT_EQ(load(srec_load_from, s1(0, "a")), 1);
  EXPECT_EQ(ps.work_addr, 1u);
}

}  // namespace
