// Files made by objcopy, srec_cat and gpasm load as the image they hold, and the files
// this program saves are read back by those tools as the buffer was.
#include <cstdlib>

#include "buffer_fixture.h"

namespace {

// Sends images through outside tools and this program's loaders and writers, and compares what
// comes back. Generated images start as img.bin or block.bin: either a tool turns them into HEX or
// S-records for a loader, or bin_load_from fills the buffer and the writers' files go to the
// tools. The PIC test starts from assembler source and checks single words of pic_image instead.
// Steps pass files by name in the current directory, so their order matters, and the buffer size
// or PIC state is set before loading.
class InteropTest : public BufferTest {
 protected:
  // Runs a shell command in the test directory; its output goes to tool.log.
  static bool run(const std::string& command) {
    // The redirect binds to the last command of a chain joined with &&, and appending keeps the
    // output of earlier runs in tool.log.
    return std::system((command + " >>tool.log 2>&1").c_str()) == 0;
  }
  static bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
  }
  void require(std::initializer_list<const char*> tools) {
    for (const char* tool : tools)
      if (!have(tool)) GTEST_SKIP() << tool << " is not installed (scripts/deps installs it)";
  }
  uint16_t load_file(uint16_t (*loader)(FILE*, const char*), const std::string& name) {
    FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return 0;
    uint16_t r = loader(f, name.c_str());
    std::fclose(f);
    return r;
  }
  static void save_file(const std::string& name, void (*writer)(FILE*)) {
    FILE* f = std::fopen(name.c_str(), "wb");
    writer(f);
    std::fclose(f);
  }
};

// The seed is the size, so one size gives the same bytes on each run. The top byte of the state is
// used because the low bits of such a generator repeat quickly; for 1024 the first state is
// 2718377823 and the first byte 0xA2.
std::string random_image(uint32_t size) {
  std::string out(size, '\0');
  uint32_t seed = size;
  for (char& c : out) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return out;
}

const uint32_t kSizes[] = {1024, 32768, 131072, 524288};

TEST_F(InteropTest, ToolMadeFilesLoadAsTheImage) {
  require({"objcopy", "srec_cat"});
  struct Conversion {
    const char* command;  // img.bin to out
    bool srec;
    uint16_t s3_mode;  // for S-records; 2 = the S1 mode up to 64 KB, else the S3 mode
  };
  // Two commands appear in both modes because the S3 mode has to take S1 and S2 records as well.
  // The forced S3 file is loaded in the S3 mode alone, as the S1 mode passes S3 records over.
  const Conversion conversions[] = {
      {"objcopy -I binary -O ihex img.bin out", false, 0},
      {"srec_cat img.bin -binary -o out -intel", false, 0},
      {"objcopy -I binary -O srec img.bin out", true, 2},
      {"objcopy -I binary -O srec img.bin out", true, 1},
      {"objcopy -I binary -O srec --srec-forceS3 img.bin out", true, 1},
      {"srec_cat img.bin -binary -o out -motorola", true, 2},
      {"srec_cat img.bin -binary -o out -motorola", true, 1},
  };
  for (uint32_t size : kSizes) {
    std::string img = random_image(size);
    write_file("img.bin", img);
    for (const Conversion& c : conversions) {
      uint16_t mode = c.s3_mode == 2 ? (size <= 65536 ? 0 : 1) : c.s3_mode;
      SCOPED_TRACE(testing::Message() << size << ": " << c.command << " (S" << (mode ? 3 : 1)
                                      << " mode)");
      state_reset();
      buffer_reset();
      resize(size);
      // Removing out first keeps the file of the previous conversion from being loaded when a tool
      // writes nothing.
      ASSERT_TRUE(run(std::string("rm -f out && ") + c.command)) << read_file("tool.log");
      ps.srec_s3 = mode;
      ASSERT_EQ(load_file(c.srec ? srec_load_from : hex_load_from, "out"), 1);
      EXPECT_TRUE(waits.empty()) << (waits.empty() ? "" : waits[0]);
      EXPECT_EQ(ps.work_addr, size);
      // Comparing inside EXPECT_TRUE keeps a failure from printing up to 512 KB of bytes.
      EXPECT_TRUE(image(size) == img) << "the loaded image differs";
    }
  }
}

TEST_F(InteropTest, BlockAcrossSixtyFourKilobytesLoadsWhereTheToolPutIt) {
  require({"srec_cat"});
  resize(131072);
  const std::string block = random_image(32);
  write_file("block.bin", block);
  ASSERT_TRUE(run("srec_cat block.bin -binary -offset 0xFFF0 -o block.hex -motorola"))
      << read_file("tool.log");
  // The tool keeps the block in one S1 record although it ends above 0xFFFF.
  ASSERT_NE(read_file("block.hex").find("\nS123FFF0"), std::string::npos) << read_file("block.hex");
  // In the S1 mode the address would wrap at 64 KB and the last 16 of the 32 bytes would land at
  // 0; here they go to 0x10000 through 0x1000F.
  ps.srec_s3 = 1;
  ASSERT_EQ(load_file(srec_load_from, "block.hex"), 1);
  EXPECT_EQ(ps.work_addr, 0x10010u);
  const std::string loaded = image(0x10010);
  EXPECT_TRUE(loaded.substr(0xFFF0) == block) << "the block is not where the file puts it";
  EXPECT_EQ(loaded.substr(0, 0xFFF0), std::string(0xFFF0, '\0'));
}

TEST_F(InteropTest, SavedFilesReadBackAsTheBuffer) {
  require({"objcopy", "srec_cat"});
  for (uint32_t size : kSizes) {
    SCOPED_TRACE(size);
    state_reset();
    buffer_reset();
    resize(size);
    std::string img = random_image(size);
    write_file("img.bin", img);
    ASSERT_EQ(load_file(bin_load_from, "img.bin"), 1);
    save_file("saved.hex", hex_write_image);
    save_file("saved.bin", bin_write_image);
    // The image starts at address 0, so objcopy's binary output, which begins at the lowest
    // address, needs no offset.
    ASSERT_TRUE(run("objcopy -I ihex -O binary saved.hex back.bin")) << read_file("tool.log");
    EXPECT_TRUE(read_file("back.bin") == img) << "objcopy reads another image from the HEX file";
    ASSERT_TRUE(run("srec_cat saved.hex -intel -o back2.bin -binary")) << read_file("tool.log");
    EXPECT_TRUE(read_file("back2.bin") == img) << "srec_cat reads another image";
    ASSERT_TRUE(run("objcopy -I binary -O binary saved.bin back3.bin")) << read_file("tool.log");
    EXPECT_TRUE(read_file("back3.bin") == img) << "the binary file differs";
  }
}

TEST_F(InteropTest, AssembledPicProgramLoadsAndSavesAtTheRightWords) {
  require({"gpasm", "srec_cat"});
  write_file("prog.asm",
             "        list p=16f84\n"
             "        __config 0x3FF1\n"
             "        org 0\n"
             "        movlw 0x55\n"
             "        movwf 0x0C\n"
             "        goto 0\n"
             "        org 0x10\n"
             "        retlw 0xA5\n"
             "        org 0x2100\n"
             "        de 1, 2, 3, 0xAB\n"
             "        end\n");
  ASSERT_TRUE(run("gpasm -p 16f84 prog.asm -o prog.hex")) << read_file("tool.log");
  ps.pic_mode = 1;
  ps.pic16f84 = 1;
  ps.device_size = 1024;
  ASSERT_EQ(load_file(hex_load_from, "prog.hex"), 1);
  EXPECT_TRUE(waits.empty()) << (waits.empty() ? "" : waits[0]);
  EXPECT_EQ(pic_image[0], 0x3055);  // movlw 0x55
  EXPECT_EQ(pic_image[1], 0x008C);  // movwf 0x0C
  EXPECT_EQ(pic_image[2], 0x2800);  // goto 0
  EXPECT_EQ(pic_image[3], 0x3FFF);
  EXPECT_EQ(pic_image[0x10], 0x34A5);  // retlw 0xA5
  EXPECT_EQ(pic_image[0x2007], 0x3FF1);
  EXPECT_EQ(ps.pic_config, 0x3FF1);
  EXPECT_EQ(pic_image[0x2100], 0x0001);
  EXPECT_EQ(pic_image[0x2103], 0x00AB);
  EXPECT_EQ(pic_image[0x2104], 0x00FF);

  save_file("saved.hex", hex_write_image);
  // The crop keeps just the addresses gpasm wrote, so further words in saved.hex do not count,
  // while a missing or changed one still shows up in the dump.
  ASSERT_TRUE(run("srec_cat saved.hex -intel -crop -within prog.hex -intel -o ours.txt -hex-dump"))
      << read_file("tool.log");
  ASSERT_TRUE(run("srec_cat prog.hex -intel -o theirs.txt -hex-dump")) << read_file("tool.log");
  EXPECT_EQ(read_file("ours.txt"), read_file("theirs.txt"));
  // Two empty dumps would also be equal; finding retlw 0xA5 with its low byte first rules that
  // out.
  EXPECT_NE(read_file("theirs.txt").find("A5 34"), std::string::npos);
}

}  // namespace
