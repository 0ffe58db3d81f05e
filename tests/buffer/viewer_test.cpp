// The buffer viewer and the buffer checksum.
#include "buffer_fixture.h"

namespace {

// Checks the viewer and the checksum through the screens recorded in waits, one for each key wait.
// The viewer shows 336 bytes a page, 21 lines of 16; a key turns the page or, on the last one,
// closes it, and Esc leaves at once. The fixture answers with Esc unless page_on() is called
// first. In PIC mode both routines work on pic_image as bytes, low byte of each word first.
class ViewerTest : public BufferTest {
 protected:
  // Answers every key wait of the viewer with a key that is not Esc.
  void page_on() { enters_next = 1000; }
};

TEST_F(ViewerTest, ChecksumIsThePlainByteSum) {
  struct Case {
    const char* what;
    uint32_t size;
    uint8_t fill;
    const char* text;
  };
  // The sum is cut to 16 bits: 8192 * 0xFF is 0x1FE000 and shows as E000, and 131071 bytes of 0x01
  // add up to 0x1FFFF and show as FFFF.
  for (Case c : {Case{"cleared 27C64", 8192, 0x00, " Checksum: 0000"},
                 Case{"27C64 of 0xFF", 8192, 0xFF, " Checksum: E000"},
                 Case{"paged 28C010 of 0x01", 131071, 0x01, " Checksum: FFFF"},
                 Case{"24C02 of 0x80", 256, 0x80, " Checksum: 8000"}}) {
    SCOPED_TRACE(c.what);
    waits.clear();
    resize(c.size);
    buffer_clear();
    for (uint32_t a = 0; a < c.size; ++a) buffer_put_byte(a, c.fill);
    buffer_checksum();
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_NE(waits[0].find("Buffer Checksum"), std::string::npos);
    EXPECT_NE(waits[0].find(c.text), std::string::npos) << waits[0];
    EXPECT_EQ(ps.work_addr, c.size);
  }
}

TEST_F(ViewerTest, ChecksumOfAPicCoversAllOfPicImage) {
  ps.pic_mode = 1;
  ps.device_size = 1024;
  for (uint16_t& w : pic_image) w = 0x3FFF;
  buffer_checksum();
  ASSERT_EQ(waits.size(), 1u);
  char text[32];
  // Each of the 10000 words adds 0xFF + 0x3F = 318, whatever device_size says; 3180000 cut to 16
  // bits is 0x85E0.
  std::snprintf(text, sizeof text, " Checksum: %04X", (10000 * (0xFF + 0x3F)) & 0xFFFF);
  EXPECT_NE(waits[0].find(text), std::string::npos) << waits[0];
  EXPECT_EQ(ps.work_addr, 20000u);
}

TEST_F(ViewerTest, OnePageForA24C02) {
  resize(256);
  for (uint32_t a = 0; a < 256; ++a) buffer_put_byte(a, static_cast<uint8_t>(a));
  ps.buffer_state_text = "empty";
  std::string before = platform::screen_text();
  page_on();
  buffer_view();
  ASSERT_EQ(waits.size(), 1u);  // a key on the last page closes the viewer
  const std::string& s = waits[0];
  EXPECT_NE(s.find("empty"), std::string::npos);
  EXPECT_NE(s.find("00000000: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F |................"),
            std::string::npos);
  EXPECT_NE(s.find("00000020: 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F |........()*+,-./"),
            std::string::npos);
  EXPECT_NE(s.find("00000070: 70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F |pqrstuvwxyz{|}~."),
            std::string::npos);
  EXPECT_NE(s.find("000000F0:"), std::string::npos);
  EXPECT_EQ(s.find("00000100:"), std::string::npos);
  EXPECT_EQ(platform::screen_text(), before);
}

TEST_F(ViewerTest, PagesOf336BytesUpToTheLastLine) {
  resize(16383);
  buffer_clear();
  page_on();
  buffer_view();
  // Rounded up to whole pages: 48 full ones cover 16128 bytes and a 49th holds the last 255, so
  // its final line has 15 bytes.
  EXPECT_EQ(waits.size(), (16383u + 335) / 336);
  EXPECT_NE(waits[1].find("00000150:"), std::string::npos);  // the second page starts at 336
  EXPECT_NE(waits.back().find("00003FF0: 00 00"), std::string::npos);
  EXPECT_EQ(waits.back().find("00004000:"), std::string::npos);
  EXPECT_EQ(ps.work_addr, 16383u);
}

TEST_F(ViewerTest, EscLeavesAtOnce) {
  resize(131072);
  buffer_clear();
  buffer_view();  // the fixture answers with Esc
  EXPECT_EQ(waits.size(), 1u);
  EXPECT_NE(waits[0].find("00000140:"), std::string::npos);
  // The first page ends with the line at 0x140; 0x150 is 336, where the next page would start.
  EXPECT_EQ(waits[0].find("00000150:"), std::string::npos);
}

TEST_F(ViewerTest, PicImageAsBytes) {
  ps.pic_mode = 1;
  pic_image[0] = 0x2841;  // 'A' then '('
  pic_image[9999] = 0x7E25;
  buffer_view();
  ASSERT_EQ(waits.size(), 1u);
  // The words nothing filled are erased (0x3FFF).
  EXPECT_NE(waits[0].find("00000000: 41 28 FF 3F FF 3F FF 3F FF 3F FF 3F FF 3F FF 3F |A(.?.?.?.?.?.?.?"),
            std::string::npos);
  // The size of the whole image in bytes, although Esc closed the viewer on its first page.
  EXPECT_EQ(ps.work_addr, 20000u);
}

}  // namespace
