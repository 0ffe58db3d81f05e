// Intel HEX load into DataBuffer and PicImage, and the HEX save.
#include <sstream>

#include "buffer_fixture.h"
#include "screen/windows.h"

namespace {

class HexTest : public BufferTest {
 protected:
  // Returns 1 for a load and 0 for a refusal. The default name "test.hex" of load() is the one
  // that must show up in ps.buffer_state_text afterwards.
  uint16_t load_hex(const std::string& text) { return load(hex_load_from, text); }
};

// ":" count address type data checksum, with the checksum computed.
std::string record(uint8_t type, uint16_t address, const std::string& data) {
  // The head takes nine characters and the terminator as long as the data fit the two-digit count,
  // at most 255 bytes.
  char head[16];
  std::snprintf(head, sizeof head, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address,
                type);
  // The checksum covers the count, both address bytes taken separately, and the type; the loop
  // below adds the data.
  unsigned sum = data.size() + (address >> 8) + (address & 0xFF) + type;
  std::string out = head;
  // The bytes must be read as unsigned: a negative char such as 0xAB would be widened with its
  // sign, which spoils both the two digits and the sum.
  for (unsigned char b : data) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", b);
    out += digits;
    sum += b;
  }
  char check[3];
  // The checksum brings the sum of the whole record to 0 modulo 256. One byte 0x01 at address 0
  // sums to 2, so the check is FE. The outer modulo turns 256 into 00 when the sum is already a
  // multiple of 256.
  std::snprintf(check, sizeof check, "%02X", (256 - sum % 256) % 256);
  return out + check + "\n";
}

// Builds data with zero bytes in them; a plain literal turned into a std::string would end at the
// first zero.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

const std::string kEnd = ":00000001FF\n";

// The line feed that ends the text adds no empty line, so the size of the result is the number of
// records.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(HexTest, SixteenBytesAtZero) {
  ps.buffer_state_text = "empty";
  ASSERT_EQ(load_hex(":10000000000102030405060708090A0B0C0D0E0F78\n" + kEnd), 1);
  // The length is given because the data begin with a zero byte. The 17th byte lies just past the
  // record and must still be clear.
  EXPECT_EQ(image(17), std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x00", 17));
  // work_addr is one past the highest byte stored: the last byte is at 15, so it is 16.
  EXPECT_EQ(ps.work_addr, 16u);
  EXPECT_EQ(ps.buffer_state_text, "test.hex");
  EXPECT_TRUE(waits.empty());
}

TEST_F(HexTest, LoadClearsTheBufferFirst) {
  buffer_put_byte(100, 0x77);
  ASSERT_EQ(load_hex(record(0, 0, "\x01") + kEnd), 1);
  // Outside PIC mode a load clears to 0, not to the 0xFF of an erased chip.
  EXPECT_EQ(buffer_get_byte(100), 0);
}

// Each case: the file, whether it loads, the message shown, and a byte it stores.
struct LoadCase {
  const char* what;
  uint32_t device_size;
  std::string text;
  const char* message;  // nullptr: loads without a message
  uint32_t address;     // a byte the load stores (checked when loaded)
  uint8_t value;
  // One past the highest byte stored, 0 if none was. Like address and value, it is not looked at
  // when a message is expected.
  uint32_t work_addr;
};

TEST_F(HexTest, LinesAndWhatBecomesOfThem) {
  // Some numbers behind the rows: 34 data bytes make 9 + 68 + 2 = 79 characters, which fit, and 35
  // make 81, which do not. Linear base 0001 is shifted left by 16 and segment base 1000 by 4, so
  // both give 0x10000, and offset 0x10 lands at 0x10010. Linear base 0002 is 0x20000, the first
  // address past 131072 bytes, so its data are dropped without an error.
  const LoadCase cases[] = {
      {"lower-case digits", 8192, ":02001000abcd76\n" + kEnd, nullptr, 0x11, 0xCD, 0x12},
      {"CR LF line ends", 8192, ":02001000ABCD76\r\n:00000001FF\r\n", nullptr, 0x10, 0xAB, 0x12},
      {"text before the colon", 8192, "xx:02001000ABCD76\n", nullptr, 0x10, 0xAB, 0x12},
      {"no end record", 8192, ":02001000ABCD76\n", nullptr, 0x10, 0xAB, 0x12},
      {"empty line after the end record", 8192, ":02001000ABCD76\n" + kEnd + "\n",
       " Error reading Hexfile", 0, 0, 0},
      {"CR LF empty line after the end", 8192, ":00000001FF\r\n\r\n", " Error reading Hexfile",
       0, 0, 0},
      {"no colon", 8192, "10000000\n", " Error reading Hexfile", 0, 0, 0},
      {"checksum", 8192, ":02001000ABCD77\n", " Checksum Error reading Hexfile", 0, 0, 0},
      {"non-hex digit in the data", 8192, ":02001000ABCG76\n", " Error reading Hexfile", 0, 0, 0},
      {"non-hex digit in the count", 8192, ":0G001000ABCD76\n", " Error reading Hexfile", 0, 0, 0},
      {"fewer data digits than the count", 8192, ":10001000ABCD76\n", " Error reading Hexfile",
       0, 0, 0},
      {"record cut after the type", 8192, ":020010\n", " Error reading Hexfile", 0, 0, 0},
      {"missing checksum", 8192, ":02001000ABCD\n", " Error reading Hexfile", 0, 0, 0},
      {"line over 79 characters is split", 8192, record(0, 0, std::string(35, '\x11')),
       " Error reading Hexfile", 0, 0, 0},
      {"79 characters fit", 8192, record(0, 0, std::string(34, '\x11')), nullptr, 33, 0x11, 34},
      {"data beyond the device are dropped", 8192, record(0, 0x2000, "\xAA\xBB"), nullptr, 0, 0,
       0},
      {"a record over the device end keeps its first part", 8192, record(0, 0x1FFF, "\xAA\xBB"),
       nullptr, 0x1FFF, 0xAA, 0x2000},
      {"start address records store nothing", 8192,
       record(3, 0, bytes({0, 0, 0x12, 0x34})) + record(5, 0, bytes({0, 0, 0x12, 0x34})), nullptr, 0, 0, 0},
      {"linear base", 131072, record(4, 0, bytes({0, 1})) + record(0, 0x10, "\x5A"), nullptr,
       0x10010, 0x5A, 0x10011},
      {"segment base", 131072, record(2, 0, bytes({0x10, 0})) + record(0, 0x10, "\x5A"), nullptr,
       0x10010, 0x5A, 0x10011},
      {"linear base beyond the device", 131072,
       record(4, 0, bytes({0, 2})) + record(0, 0x10, "\x5A"), nullptr, 0x10, 0, 0},
      {"address record of the wrong size", 131072, record(4, 0, "\x01"),
       " Error reading Hexfile", 0, 0, 0},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from fresh state, and waits is emptied because expect_record_load counts
    // the boxes of this load alone. The text "before" is what it looks for after a refusal.
    state_reset();
    buffer_reset();
    waits.clear();
    resize(c.device_size);
    ps.buffer_state_text = "before";
    expect_record_load(load_hex(c.text), c.message, c.address, c.value, c.work_addr,
                       "test.hex");
  }
}

TEST_F(HexTest, ChecksumBoxIsWiderThanTheReadErrorBox) {
  // The first text has no colon. The second has a checksum of 77 where its bytes require 76.
  load_hex("nothing\n");
  load_hex(":02001000ABCD77\n");
  ASSERT_EQ(waits.size(), 2u);
  // Box at column 17, 30 or 40 columns wide: the right edge of its message row.
  auto edge = [](const std::string& screen) {
    std::istringstream in(screen);
    std::string row;
    // Each getline overwrites row, so the fourth screen line is the one returned.
    for (int i = 0; i < 4; ++i) std::getline(in, row);
    return row;
  };
  // The message is padded to 28 columns here and to 38 in the next check; with the two borders
  // that makes boxes of 30 and 40.
  EXPECT_NE(edge(waits[0]).find("│ Error reading Hexfile      │"), std::string::npos);
  EXPECT_NE(edge(waits[1]).find("│ Checksum Error reading Hexfile       │"), std::string::npos);
}

TEST_F(HexTest, AFailedLoadDoesNotInflateTheNextOne) {
  // The first record is valid and reaches up to 0x1010 before the garbage line fails the load. If
  // that mark survived, the next load would report 4112 instead of 16.
  EXPECT_EQ(load_hex(record(0, 0x1000, std::string(16, '\x01')) + "garbage\n"), 0);
  ASSERT_EQ(load_hex(record(0, 0, std::string(16, '\x02'))), 1);
  EXPECT_EQ(ps.work_addr, 16u);
}

TEST_F(HexTest, PicRecordsGoToWords) {
  // HEX addresses count bytes and pic_image counts words, low byte first: 55 30 at address 0
  // becomes word 0x3055. Address 0x400E is word 0x2007, and 0x4E1E is word 9999, the last one
  // kept.
  ps.pic_mode = 1;
  ps.device_size = 1024;
  pic_image[5] = 0x1234;  // left from an earlier image
  pic_image[0x2100] = 0x0012;
  std::string text = record(0, 0, bytes({0x55, 0x30, 0x8C, 0x00, 0x07})) +  // two words and an odd byte
                     ":02400E00FF3F72\n" + record(0, 0x4E1E, "\x01\x02\x03\x04") + kEnd;
  ASSERT_EQ(load_hex(text), 1);
  EXPECT_EQ(pic_image[0], 0x3055);
  EXPECT_EQ(pic_image[1], 0x008C);
  EXPECT_EQ(pic_image[2], 0x3FFF);  // the odd byte is not stored
  EXPECT_EQ(pic_image[0x2007], 0x3FFF);
  EXPECT_EQ(ps.pic_config, 0x3FFF);
  EXPECT_EQ(pic_image[9999], 0x0201);  // the word at 10,000 is dropped
  EXPECT_EQ(pic_image[5], 0x3FFF);     // erased, not the earlier image
  // The load also erases the words from 0x2100, but to 0x00FF, where the words below get 0x3FFF.
  EXPECT_EQ(pic_image[0x2100], 0x00FF);
  EXPECT_EQ(ps.work_addr, 10000u);  // the high-water mark counts words
}

TEST_F(HexTest, SaveOfAnEmptyBufferIsTheEndRecord) {
  EXPECT_EQ(written(hex_write_image), kEnd);
}

TEST_F(HexTest, SaveWritesSixteenByteRecords) {
  resize(32768);
  // The exclusive or with the high address byte makes each 256-byte page differ, so a block loaded
  // to the wrong page would show.
  for (uint32_t a = 0; a < 32768; ++a) buffer_put_byte(a, static_cast<uint8_t>(a ^ (a >> 8)));
  ps.work_addr = 32768;
  std::string text = written(hex_write_image);
  auto lines = lines_of(text);
  // 32768 / 16 = 2048 data records and the end record.
  ASSERT_EQ(lines.size(), 2049u);
  EXPECT_EQ(lines[0].substr(0, 9), ":10000000");
  EXPECT_EQ(lines[2047].substr(0, 9), ":107FF000");
  EXPECT_EQ(lines[2048], ":00000001FF");
  EXPECT_EQ(text.find(":02000004"), std::string::npos);
  // It loads back as it was.
  std::string saved = image(32768);
  ASSERT_EQ(load_hex(text), 1);
  EXPECT_EQ(image(32768), saved);
  EXPECT_EQ(ps.work_addr, 32768u);
}

TEST_F(HexTest, SaveOfAShortTailAndOfTooLargeAWorkAddr) {
  buffer_put_byte(16, 0xAB);
  // 17 bytes make one full record and a tail of one byte at 0x0010. Its sum is 01 + 10 + AB = BC,
  // so the checksum is 44.
  ps.work_addr = 17;
  EXPECT_EQ(lines_of(written(hex_write_image))[1], ":01001000AB44");
  ps.work_addr = 100000;  // more than the device holds
  // The save stops at the device size: 8192 / 16 = 512 data records and the end record.
  EXPECT_EQ(lines_of(written(hex_write_image)).size(), 8192u / 16 + 1);
}

TEST_F(HexTest, ImagesAbove64KGetLinearBaseRecords) {
  resize(131072);
  for (uint32_t a = 0; a < 131072; ++a) buffer_put_byte(a, static_cast<uint8_t>(a * 31 >> 3));
  ps.work_addr = 131072;
  std::string text = written(hex_write_image);
  auto lines = lines_of(text);
  // The extra record is the base, which stands after the 4096 records of the first 64K. The 16-bit
  // addresses then start again at 0000.
  ASSERT_EQ(lines.size(), 8192u + 1 + 1);
  EXPECT_EQ(lines[4096], ":020000040001F9");
  EXPECT_EQ(lines[4097].substr(0, 9), ":10000000");
  std::string saved = image(131072);
  ASSERT_EQ(load_hex(text), 1);
  EXPECT_EQ(image(131072), saved);
  EXPECT_EQ(ps.work_addr, 131072u);
}

TEST_F(HexTest, PicSaveWritesTheThreeAreas) {
  ps.pic_mode = 1;
  ps.device_size = 1024;
  // The whole image is set because a PIC save writes its areas in full, whatever work_addr says.
  for (uint16_t& w : pic_image) w = 0x3FFF;
  pic_image[0] = 0x3055;
  pic_image[0x2100] = 0x00AB;
  auto lines = lines_of(written(hex_write_image));
  // 1024 words at eight to a record give 128 records, then come the configuration word, eight
  // records for the 64 words from 0x2100, and the end record.
  ASSERT_EQ(lines.size(), 128u + 1 + 8 + 1);
  std::string first = bytes({0x55, 0x30});
  for (int i = 0; i < 7; ++i) first += bytes({0xFF, 0x3F});
  // lines_of has taken off the line feed that record() adds, so it is put back to compare the two.
  EXPECT_EQ(lines[0] + "\n", record(0, 0, first));
  EXPECT_EQ(lines[127].substr(0, 9), ":1007F000");
  EXPECT_EQ(lines[128], ":02400E00FF3F72");
  EXPECT_EQ(lines[129].substr(0, 17), ":10420000AB00FF3F");
  EXPECT_EQ(lines[136].substr(0, 9), ":10427000");
  EXPECT_EQ(lines[137], ":00000001FF");
}

TEST_F(HexTest, PicSaveCoversTheProgramWordsOfTheSelectedPart) {
  struct Case {
    uint32_t device_size;
    uint16_t pic12c50x;
    size_t program_records;
  };
  // The first two rows expect device_size / 8 records. The 12C50x row expects 128, which is 1024
  // words, although its device_size is 511.
  for (Case c : {Case{2048, 0, 256}, Case{512, 0, 64}, Case{511, 1, 128}}) {
    SCOPED_TRACE(c.device_size);
    ps.pic_mode = 1;
    ps.pic12c50x = c.pic12c50x;
    ps.device_size = c.device_size;
    auto lines = lines_of(written(hex_write_image));
    ASSERT_EQ(lines.size(), c.program_records + 1 + 8 + 1);
    // The 12C50x configuration word goes where the 12-bit tools put it, word 0xFFF.
    EXPECT_EQ(lines[c.program_records].substr(0, 9), c.pic12c50x ? ":021FFE00" : ":02400E00");
    if (c.device_size == 2048) {
      EXPECT_EQ(lines[255].substr(0, 9), ":100FF000");
    }
  }
}

TEST_F(HexTest, PicLoadErasesTwelveBitWordsForThe12C50x) {
  ps.pic_mode = 1;
  ps.pic12c50x = 1;
  ps.device_size = 511;
  pic_image[7] = 0x0123;
  ASSERT_EQ(load_hex(record(0, 0, bytes({0x25, 0x0A})) + kEnd), 1);
  EXPECT_EQ(pic_image[0], 0x0A25);
  // A word the file does not name is erased to twelve set bits here, against 0x3FFF on the 14-bit
  // parts.
  EXPECT_EQ(pic_image[7], 0x0FFF);
}

// The 12-bit tools put the 12C50x configuration word at word 0xFFF; files saved with
// it at 0x2007 still load. The 14-bit parts take it from 0x2007 only.
TEST_F(HexTest, PicConfigurationWordAddresses) {
  const struct {
    uint16_t pic12c50x;
    uint16_t address;
    uint16_t config;
  } cases[] = {{1, 0x1FFE, 0x0FEA}, {1, 0x400E, 0x0FEA}, {0, 0x1FFE, 0x3FFF}};
  // Byte address 0x1FFE is word 0xFFF and 0x400E is word 0x2007. On the 12C50x both end up in
  // pic_image[0x2007] and ps.pic_config. With the flag off, a word at 0x1FFE leaves the
  // configuration erased, 0x3FFF, which also shows that nothing stays from the pass before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    ps.pic_mode = 1;
    ps.pic12c50x = c.pic12c50x;
    ps.device_size = c.pic12c50x ? 511 : 1024;
    ASSERT_EQ(load_hex(record(0, c.address, bytes({0xEA, 0x0F})) + kEnd), 1);
    EXPECT_EQ(pic_image[0x2007], c.config);
    EXPECT_EQ(ps.pic_config, c.config);
  }
}

TEST_F(HexTest, SaveDialogAppendsTheExtension) {
  answer_prompts({"out.hex"});
  buffer_put_byte(0, 0x01);
  ps.work_addr = 1;
  hex_save();
  // The extension is added even to a name that already has it.
  EXPECT_EQ(read_file("out.hex.hex"), ":0100000001FE\n" + kEnd);
  EXPECT_EQ(info_window.is_open, 0);
}

TEST_F(HexTest, SaveDialogBeepsAndAsksAgainWhenTheFileCannotBeMade) {
  // The directory "no" does not exist, so the first name costs one beep and the prompt takes the
  // second. The empty waits show that no error box came up and no further key was asked for.
  answer_prompts({"no/such", "good"});
  hex_save();
  EXPECT_EQ(rig.vp.beeps, 1);
  EXPECT_EQ(read_file("good.hex"), kEnd);
  EXPECT_TRUE(waits.empty());
}

TEST_F(HexTest, EscEndsTheSaveDialog) {
  std::string before = platform::screen_text();
  hex_save();  // the first key wait is answered by Esc
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_NE(waits[0].find("filename:"), std::string::npos);
  // Leaving the prompt must put back the screen beneath it and create no file.
  EXPECT_EQ(platform::screen_text(), before);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

}  // namespace
