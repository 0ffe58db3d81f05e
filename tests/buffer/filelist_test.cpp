// The file lists and the load commands that pick from them.
#include "buffer_fixture.h"
#include "platform/dir.h"

namespace {

class FileListTest : public BufferTest {
 protected:
  // The next key wait chooses the highlighted (first) name.
  void choose_first() { enters_next = 1; }
};

// One data byte, 0x42 at address 0, and the end record. The bytes 01 and 42 add up to 43, which
// makes the checksum BD.
const std::string kRecord = ":0100000042BD\n:00000001FF\n";

TEST_F(FileListTest, RegularFilesByExtensionAnyCaseInNameOrder) {
  // The part from the last dot decides, so c.hex.txt and hex stay out of the .hex list. A
  // directory and a link to one are left out too, but a link to a regular file is listed.
  for (const char* name : {"b.HEX", "a.hex", "c.hex.txt", "hex", "d.Hex", "e.bin"})
    write_file(name, "x");
  std::filesystem::create_directory("dir.hex");
  std::filesystem::create_symlink("a.hex", "link.hex");
  std::filesystem::create_symlink("dir.hex", "dirlink.hex");
  EXPECT_EQ(platform::list_files(".hex"),
            (std::vector<std::string>{"a.hex", "b.HEX", "d.Hex", "link.hex"}));
  EXPECT_EQ(platform::list_files(".bin"), (std::vector<std::string>{"e.bin"}));
}

TEST_F(FileListTest, HexLoadFromTheList) {
  write_file("b.hex", ":0100000011EE\n");
  write_file("a.hex", kRecord);
  // This has to come before hex_load, because the key wait it answers happens inside that call.
  choose_first();
  hex_load();
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_NE(waits[0].find("hex files"), std::string::npos);
  EXPECT_LT(waits[0].find("a.hex"), waits[0].find("b.hex"));
  EXPECT_EQ(buffer_get_byte(0), 0x42);
  EXPECT_EQ(ps.buffer_state_text, "a.hex");
  EXPECT_EQ(ps.work_addr, 1u);
}

TEST_F(FileListTest, EscChoosesNothing) {
  write_file("a.hex", kRecord);
  buffer_put_byte(0, 0x99);
  hex_load();  // Esc
  EXPECT_EQ(buffer_get_byte(0), 0x99);
  EXPECT_EQ(ps.buffer_state_text, "empty");
}

TEST_F(FileListTest, AnEmptyListHasOneBlankEntryThatDoesNothing) {
  buffer_put_byte(0, 0x99);
  choose_first();
  bin_load();
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_NE(waits[0].find("bin files"), std::string::npos);
  // The load clears the buffer before it stores, so the surviving 0x99 shows that no load was
  // started.
  EXPECT_EQ(buffer_get_byte(0), 0x99);  // the buffer is not touched
  EXPECT_EQ(ps.buffer_state_text, "empty");
}

TEST_F(FileListTest, TwentyNamesAtMostAndNoneTooWideForTheScreen) {
  // The long name sorts first, f100 to f118 take the other 19 places, and f119 is the first name
  // cut off.
  for (int i = 0; i < 25; ++i) write_file("f" + std::to_string(100 + i) + ".bin", "x");
  write_file("a" + std::string(20, 'l') + ".bin", "x");  // longer than 12: shown whole
  bin_load();                                            // Esc
  ASSERT_EQ(waits.size(), 1u);
  const std::string& s = waits[0];
  EXPECT_NE(s.find("a" + std::string(20, 'l') + ".bin"), std::string::npos);
  EXPECT_NE(s.find("f118.bin"), std::string::npos);
  EXPECT_EQ(s.find("f119.bin"), std::string::npos);  // the first 20 in name order
}

TEST_F(FileListTest, AWideNameIsShownWholeAndOneTooWideLeftOut) {
  std::string wide = std::string(51, 'w') + ".hex";      // 55 characters: fits at column 22
  std::string too_wide = std::string(52, 'v') + ".hex";  // 56: would pass the screen edge
  write_file(wide, kRecord);
  // This name sorts before the wide one. If it were listed, choose_first would pick it and the
  // state text below would differ.
  write_file(too_wide, kRecord);
  choose_first();
  hex_load();
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_NE(waits[0].find(wide), std::string::npos);
  EXPECT_EQ(ps.buffer_state_text, wide);
}

TEST_F(FileListTest, TheListIsBuiltOnceAndSharedWithTheSrecLoad) {
  write_file("a.hex", "S104000042B9\n");
  ps.srec_s3 = 0;
  choose_first();
  srec_load();
  EXPECT_EQ(buffer_get_byte(0), 0x42);
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_NE(waits[0].find("hex files S3"), std::string::npos);
  // The name would sort ahead of a.hex, so its absence from the second screen shows the list was
  // kept and not read again from the directory.
  write_file("0new.hex", kRecord);  // made later: not listed in this run
  waits.clear();
  hex_load();  // Esc
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_NE(waits[0].find("hex files S3"), std::string::npos);
  EXPECT_EQ(waits[0].find("0new.hex"), std::string::npos);
}

TEST_F(FileListTest, BinLoadFromTheList) {
  write_file("img.bin", std::string("\x01\x02\x03", 3));
  choose_first();
  bin_load();
  // The explicit lengths keep zero bytes in the strings. The fourth byte lies just past the file
  // and must read 0, while work_addr stops at 3.
  EXPECT_EQ(image(4), std::string("\x01\x02\x03\x00", 4));
  EXPECT_EQ(ps.work_addr, 3u);
  EXPECT_EQ(ps.buffer_state_text, "img.bin");
}

}  // namespace
