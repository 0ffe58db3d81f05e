// Binary load and save, DataBuffer and PicImage.
#include "buffer_fixture.h"

namespace {

class BinTest : public BufferTest {
 protected:
  uint16_t load_bin(const std::string& bytes) { return load(bin_load_from, bytes, "img.bin"); }
};

// The same seed gives the same bytes, so a failure can be repeated. Bits 16 to 23 are taken
// because the low byte of this generator repeats every 256 steps, which could hide data landing at
// the wrong address.
std::string random_bytes(size_t n, uint32_t seed) {
  std::string out(n, '\0');
  for (char& c : out) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return out;
}

TEST_F(BinTest, ShortAndLongFilesAndTheExtentTheyLeave) {
  struct Case {
    uint32_t device_size;
    size_t file_size;
    uint32_t work_addr;
  };
  // The extent left in work_addr is the smaller of file and device size: 100 bytes in 8192 leave
  // 100, 20000 bytes leave 8192. Sizes one below 16384 and 131072 test an image that ends just
  // short of a round boundary.
  for (Case c : {Case{8192, 100, 100}, Case{8192, 8192, 8192}, Case{8192, 20000, 8192},
                 Case{16383, 16384, 16383}, Case{131072, 131072, 131072},
                 Case{131071, 140000, 131071}, Case{131072, 40000, 40000}}) {
    SCOPED_TRACE(testing::Message() << c.device_size << " " << c.file_size);
    state_reset();
    buffer_reset();
    resize(c.device_size);
    std::string file = random_bytes(c.file_size, c.file_size);
    ps.buffer_state_text = "before";
    ASSERT_EQ(load_bin(file), 1);
    EXPECT_EQ(ps.work_addr, c.work_addr);
    EXPECT_EQ(ps.buffer_state_text, "img.bin");
    std::string expected = file.substr(0, c.device_size);
    expected.resize(c.device_size, '\0');  // the rest of the image is cleared
    EXPECT_EQ(image(c.device_size), expected);
  }
}

TEST_F(BinTest, SaveWritesTheDeviceSize) {
  for (uint32_t size : {16383u, 8192u, 131071u, 524288u}) {
    SCOPED_TRACE(size);
    resize(size);
    std::string file = random_bytes(size, size);
    ASSERT_EQ(load_bin(file), 1);
    EXPECT_EQ(written(bin_write_image), file);
  }
}

TEST_F(BinTest, PicImageAsBytesLowByteFirst) {
  ps.pic_mode = 1;
  ps.device_size = 1024;
  pic_image[10] = 0x1234;  // from an earlier image
  // The odd third byte fills only the low half of word 1, so 0x8C becomes 0x3F8C.
  ASSERT_EQ(load_bin(std::string("\x55\x30\x8C", 3)), 1);
  EXPECT_EQ(pic_image[0], 0x3055);
  EXPECT_EQ(pic_image[1], 0x3F8C);  // high byte as erased
  EXPECT_EQ(pic_image[10], 0x3FFF);
  EXPECT_EQ(pic_image[0x2100], 0x00FF);
  EXPECT_EQ(ps.work_addr, 3u);

  // 20000 bytes fill words 0 to 9999, which include the configuration word at 0x2007 (8199). The
  // seven surplus bytes are dropped, and work_addr stops at the device size although the save
  // writes all 20000 bytes.
  std::string whole = random_bytes(20000, 7);
  ASSERT_EQ(load_bin(whole + "surplus"), 1);
  EXPECT_EQ(pic_image[9999], static_cast<uint8_t>(whole[19998]) | static_cast<uint8_t>(whole[19999]) << 8);
  EXPECT_EQ(ps.pic_config, pic_image[0x2007]);
  EXPECT_EQ(ps.work_addr, 1024u);
  EXPECT_EQ(written(bin_write_image), whole);
}

TEST_F(BinTest, APageTheBufferLostReadsAsZeros) {
  resize(32768);
  platform::xms_stand_in().fail_moves_from_block = true;
  // The load still reports success; the loss shows only as zeros in the upper 16384 bytes of a
  // full-length save.
  ASSERT_EQ(load_bin(std::string(32768, '\x77')), 1);
  EXPECT_LE(ps.work_addr, 32768u);
  std::string saved = written(bin_write_image);
  ASSERT_EQ(saved.size(), 32768u);
  EXPECT_EQ(saved.substr(16384), std::string(16384, '\0'));
}

TEST_F(BinTest, SaveDialogAppendsTheExtensionAndAsksAgainWithoutABeep) {
  buffer_put_byte(0, 0xA1);
  // The first name points into a directory that does not exist, so the prompt returns and takes
  // the second.
  answer_prompts({"no/such", "img.bin"});
  bin_save();
  EXPECT_EQ(rig.vp.beeps, 0);
  std::string saved = read_file("img.bin.bin");
  ASSERT_EQ(saved.size(), 8192u);
  EXPECT_EQ(static_cast<uint8_t>(saved[0]), 0xA1);
}

}  // namespace
