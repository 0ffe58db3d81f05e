// Chip-image files of the command line: the format by content and by name, every line
// checked with a message that names it, the erased image, the PIC layout of gpasm's
// files, files written whole, and what the outside tools make of our output.
#include "buffer/image_file.h"

#include <sys/stat.h>

#include "buffer/records.h"
#include "buffer_fixture.h"
#include "tool_run.h"

using namespace std::string_literals;

namespace {

// Runs chip-image content through parsing, loading and saving, and compares the outcome with known
// bytes and error texts. The builders below make Intel HEX lines and S-records with right
// checksums, so a test can spoil just the one thing it is about. The file tests use relative names
// in the current directory and let objcopy, srec_cat and gpasm judge or supply the files. A byte
// image is judged by its bytes, format and extent, which is one past the highest address loaded.
// PIC images follow the same path in 16-bit words, with the configuration at word 0x2007 and data
// from word 0x2100.
class ImageFileTest : public BufferTest {};

// The length is cast to a one-byte count, so data may be at most 255 bytes long; 256 would become
// 0. The type comes first here but third in hex_record_line.
std::string hex(uint8_t type, uint16_t address, const std::string& data) {
  return hex_record_line(static_cast<uint8_t>(data.size()), address, type,
                         reinterpret_cast<const uint8_t*>(data.data()));
}
std::string hex_data(uint16_t address, const std::string& data) { return hex(0, address, data); }
const std::string kHexEnd = ":00000001FF\n";
// A record without its line end.
std::string line(std::string record) {
  // Removes exactly one character, so the record must not be empty and must end in a plain
  // newline. The line-end cases then add their own CR or CR LF.
  record.pop_back();
  return record;
}

// Puts the record together digit by digit, so that the reader's idea of a checksum is compared
// with a separate one. For example, type 1, address 0 and data ab give S1, count 05, address 0000,
// data 6162 and checksum 37.
std::string srec(int type, uint32_t address, const std::string& data) {
  const int address_bytes = type == 2 || type == 6 || type == 8 ? 3 : type == 3 || type == 7 ? 4 : 2;
  // The count covers the address, the data and the checksum byte: 2 + 2 + 1 = 5 for ab behind a
  // two-byte address. The sum starts from it because the checksum includes the count. It goes out
  // as one byte, which limits the data to 252 bytes with a two-byte address.
  unsigned count = address_bytes + data.size() + 1, sum = count;
  char field[4];
  std::string out = "S" + std::to_string(type);
  auto put = [&](uint8_t b) {
    std::snprintf(field, sizeof field, "%02X", b);
    out += field;
  };
  put(static_cast<uint8_t>(count));
  // The high byte goes first, so 0x10000 in an S2 record becomes 01 00 00. Address bits above the
  // width of the type are dropped.
  for (int i = address_bytes - 1; i >= 0; --i) {
    put(static_cast<uint8_t>(address >> (8 * i)));
    sum += (address >> (8 * i)) & 0xFF;
  }
  for (unsigned char b : data) {
    put(b);
    sum += b;
  }
  // The checksum is the one's complement of the sum's low byte: 05 + 61 + 62 is C8 in hex, which
  // leaves 37. Intel HEX takes the two's complement instead, so the two builders cannot share this
  // step.
  put(static_cast<uint8_t>(~sum));
  return out + "\n";
}

TEST_F(ImageFileTest, FormatByNameAndByContent) {
  // The extension counts without regard to case and is taken from the last path component alone,
  // so dir.hex/image is binary. A name that is nothing but an extension, such as .hex, has none
  // and is binary too.
  const std::pair<const char*, FileFormat> names[] = {
      {"a.hex", FileFormat::IntelHex},  {"dir.x/A.IHEX", FileFormat::IntelHex},
      {"a.srec", FileFormat::SRecord},  {"a.s19", FileFormat::SRecord},
      {"a.S28", FileFormat::SRecord},   {"a.s37", FileFormat::SRecord},
      {"a.mot", FileFormat::SRecord},   {"a.bin", FileFormat::Binary},
      {"hex", FileFormat::Binary},      {"dir.hex/image", FileFormat::Binary},
      {"-", FileFormat::Binary},        {".hex", FileFormat::Binary},
  };
  for (const auto& [name, format] : names) EXPECT_EQ(file_format_for_name(name), format) << name;
  EXPECT_EQ(file_format_named("SREC"), FileFormat::SRecord);
  EXPECT_EQ(file_format_named("ihex"), FileFormat::IntelHex);
  EXPECT_EQ(file_format_named("binary"), FileFormat::Binary);
  EXPECT_EQ(file_format_named("elf"), std::nullopt);

  // A leading colon or S1 is not enough to be taken for a record file: what follows must fit as
  // well, or the content is binary. The last entry passes its length because the null inside would
  // otherwise end the string after two bytes.
  const std::pair<std::string, FileFormat> contents[] = {
      {"\r\n  " + hex_data(0, "ab") + kHexEnd, FileFormat::IntelHex},
      {srec(0, 0, "h") + srec(1, 0, "ab") + srec(9, 0, ""), FileFormat::SRecord},
      {":not hex\n", FileFormat::Binary},
      {"S1 is a binary that starts with text", FileFormat::Binary},
      {std::string("\x3A\x31\x00\xFF", 4), FileFormat::Binary},
  };
  for (const auto& [content, format] : contents) {
    ByteImage image;
    parse_byte_image(content, FileFormat::Auto, 1024, "f", image);
    EXPECT_EQ(image.format, format) << content;
  }
}

// One row of the table for parse_byte_image. When error is set, the last three fields are not
// looked at and stand at 0.
struct LoadCase {
  const char* what;
  std::string content;
  uint32_t size;
  const char* error;  // nullptr: loads; else a part of the message
  uint32_t address;   // when loaded: a byte to look at, its value, the extent
  uint8_t value;
  uint32_t extent;
};

TEST_F(ImageFileTest, RecordsAreCheckedLineByLine) {
  const std::string sixteen = "0123456789ABCDEF";
  const std::string long_record = hex_data(0x100, std::string(255, 'L'));  // 521 characters
  std::string bad_sum = hex_data(0x10, "xy");
  // The character before the newline is the last checksum digit. Flipping its low bit turns FD
  // into FE, still two hex digits, so the line fails by its sum and not by its form. The S-record
  // below goes from F9 to F8 in the same way.
  bad_sum[bad_sum.size() - 2] ^= 1;
  std::string bad_ssum = srec(1, 0x10, "xy");
  bad_ssum[bad_ssum.size() - 2] ^= 1;
  // The address cases are worth working out. Linear address 0x0001 is shifted by 16 bits and
  // segment 0x1000 by 4, so both put offset 0x20 at 0x10020. The S1 record at 0xFFFF puts its
  // second byte at 0, yet the extent is 0x10000. The cut-short line promises 4 data bytes but ends
  // after 11 characters, hence column 12. The S4 line has a right checksum, so its type alone is
  // refused. An empty line is an error in Intel HEX but passed over among S-records.
  const LoadCase cases[] = {
      {"HEX, the rest erased", hex_data(0, sixteen) + kHexEnd, 8192, nullptr, 16, 0xFF, 16},
      {"a long line", long_record + kHexEnd, 8192, nullptr, 0x1FE, 'L', 0x1FF},
      {"CR LF and a lone CR", line(hex_data(0, "a")) + "\r" + line(hex_data(1, "b")) + "\r\n" + kHexEnd, 8192,
       nullptr, 1, 'b', 2},
      {"extended linear address", hex(4, 0, "\x00\x01"s) + hex_data(0x20, "q") + kHexEnd, 131072,
       nullptr, 0x10020, 'q', 0x10021},
      {"extended segment address", hex(2, 0, "\x10\x00"s) + hex_data(0x20, "s") + kHexEnd, 131072,
       nullptr, 0x10020, 's', 0x10021},
      {"start address and lines after the end", hex(5, 0, "\0\0\0\0"s) + hex_data(3, "z") +
       kHexEnd + "junk\n", 8192, nullptr, 3, 'z', 4},
      {"checksum", hex_data(0, "a") + bad_sum + kHexEnd, 8192, "f:2: checksum error", 0, 0, 0},
      {"cut short", hex_data(0, "a") + ":0400000041\n" + kHexEnd, 8192, "f:2:12: the record is cut short", 0, 0, 0},
      {"no colon", hex_data(0, "a") + "\n" + kHexEnd, 8192, "f:2:1: not an Intel HEX record", 0, 0, 0},
      {"unknown type", hex(6, 0, "") + kHexEnd, 8192, "f:1: unknown record type 0x06", 0, 0, 0},
      {"address record length", hex(4, 0, "\0\0\0"s) + kHexEnd, 8192, "f:1: record type 0x04 with 3",
       0, 0, 0},
      {"end record length", hex(1, 0, "x"), 8192, "f:1: record type 0x01 with 1", 0, 0, 0},
      {"no end record", hex_data(0, "a"), 8192, "f: no end record", 0, 0, 0},
      {"outside the device", hex_data(0x1FFF, "ab") + kHexEnd, 8192,
       "f:1: data at 0x2000 lies outside the device (8192 bytes)", 0, 0, 0},

      {"S1, S2 and S3 with header and count", srec(0, 0, "hdr") + srec(1, 0x10, "a") +
       srec(2, 0x10000, "b") + srec(3, 0x1FFFF, "c") + srec(5, 3, "") + srec(7, 0, ""), 131072,
       nullptr, 0x1FFFF, 'c', 0x20000},
      {"S1 wraps at 64 KB", srec(1, 0xFFFF, "de") + srec(9, 0, ""), 131072, nullptr, 0, 'e', 0x10000},
      {"blank lines passed over", "\n" + srec(1, 4, "a") + "\n" + srec(9, 0, ""), 8192, nullptr, 4,
       'a', 5},
      {"S-record checksum", srec(1, 0, "a") + bad_ssum + srec(9, 0, ""), 8192, "f:2: checksum error",
       0, 0, 0},
      {"count record wrong", srec(1, 0, "a") + srec(5, 2, "") + srec(9, 0, ""), 8192,
       "f:2: the count record says 2 data records, 1 came before it", 0, 0, 0},
      {"S4", srec(1, 0, "a") + "S4030000FC\n", 8192, "f:2: unknown record type S4", 0, 0, 0},
      {"not a record", srec(1, 0, "a") + "s9030000FC\n", 8192, "f:2:1: not an S-record", 0, 0, 0},
      {"no terminator", srec(1, 0, "a"), 8192, "f: no termination or count record", 0, 0, 0},
      {"data after the count", srec(1, 0, "a") + srec(5, 1, "") + srec(1, 1, "b"), 8192,
       "f: no termination or count record", 0, 0, 0},
      {"a count record ends it, as srec_cat writes", srec(1, 0, "a") + srec(5, 1, ""), 8192,
       nullptr, 0, 'a', 1},
      {"S-record outside", srec(2, 0x20000, "a") + srec(8, 0, ""), 131072,
       "f:1: data at 0x20000 lies outside", 0, 0, 0},

      {"binary", std::string(100, 'b'), 8192, nullptr, 100, 0xFF, 100},
      {"binary of the whole chip", std::string(8192, 'w'), 8192, nullptr, 8191, 'w', 8192},
      {"binary too long", std::string(8193, 'w'), 8192,
       "f: 8193 bytes, more than the device holds (8192 bytes)", 0, 0, 0},
      {"empty", "", 8192, "f: the file is empty", 0, 0, 0},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    ByteImage image;
    const FileResult r = parse_byte_image(c.content, FileFormat::Auto, c.size, "f", image);
    if (c.error) {
      // A part of the message is enough, so a row can leave out the tail of a long text but still
      // pins the file name and line number.
      EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error;
    // The image has the size of the device however short the file is. This must stop the test on
    // failure, since the next line indexes the bytes.
    ASSERT_EQ(image.bytes.size(), c.size);
    EXPECT_EQ(image.bytes[c.address], c.value);
    EXPECT_EQ(image.extent, c.extent);
  }
}

// Naming a format turns detection off. The same Intel HEX text loads as 28 plain bytes when forced
// to binary, and fails at its first character when forced to S-records.
TEST_F(ImageFileTest, AForcedFormatReadsTheContentAsThatFormat) {
  const std::string text = hex_data(0, "ab") + kHexEnd;
  ByteImage image;
  ASSERT_TRUE(parse_byte_image(text, FileFormat::Binary, 8192, "f", image).ok());
  EXPECT_EQ(image.extent, text.size());
  EXPECT_EQ(image.bytes[0], ':');
  const FileResult r = parse_byte_image(text, FileFormat::SRecord, 8192, "f", image);
  EXPECT_NE(r.error.find("f:1:1: not an S-record"), std::string::npos) << r.error;
  EXPECT_FALSE(parse_byte_image("binary\n", FileFormat::IntelHex, 8192, "-", image).ok());
}

TEST_F(ImageFileTest, FilesAreReadAndWrittenWhole) {
  ASSERT_TRUE(write_whole_file("new.bin", "abc").ok());
  std::string content;
  ASSERT_TRUE(read_whole_file("new.bin", content).ok());
  EXPECT_EQ(content, "abc");
  struct stat st;
  ASSERT_EQ(stat("new.bin", &st), 0);
  // The umask can be read only by setting it, so it is set to 0 and put back at once; otherwise
  // the files made later would get wider permissions.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "a new file gets the permissions of the umask";

  // Mode 0640 differs from what the common umask 022 gives a new file (0644), so a replacement
  // that lost the old mode would show.
  ASSERT_EQ(chmod("new.bin", 0640), 0);
  ASSERT_TRUE(write_whole_file("new.bin", std::string(100000, 'x')).ok());
  ASSERT_EQ(stat("new.bin", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";
  EXPECT_EQ(read_file("new.bin"), std::string(100000, 'x'));

  // A device is written in place, never replaced.
  ASSERT_TRUE(write_whole_file("/dev/null", "x").ok());
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  FileResult r = write_whole_file("no/such/dir/out.hex", "x");
  EXPECT_NE(r.error.find("no/such/dir/out.hex"), std::string::npos) << r.error;
  r = read_whole_file("missing.hex", content);
  EXPECT_EQ(r.error, "cannot open missing.hex: No such file or directory");
  r = read_whole_file(".", content);
  EXPECT_NE(r.error.find("directory"), std::string::npos) << r.error;
  ASSERT_TRUE(std::filesystem::create_directory("d"));
  // Writing to a directory must fail and also leave the directory standing, which the next line
  // looks at.
  EXPECT_FALSE(write_whole_file("d", "x").ok());
  EXPECT_TRUE(std::filesystem::is_directory("d"));
  // A pipe is written as it is (opened by its name under /dev/fd).
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_TRUE(write_whole_file("/dev/fd/" + std::to_string(ends[1]), "piped").ok());
  close(ends[1]);
  char got[8] = {};
  // Five bytes fit into the pipe's own buffer, so the write above ends without a reader at work.
  // The zeroed array supplies the closing null for the string comparison.
  EXPECT_EQ(read(ends[0], got, sizeof got), 5);
  EXPECT_STREQ(got, "piped");
  close(ends[0]);
  // A FIFO nobody reads is refused at once, with the reason.
  ASSERT_EQ(mkfifo("fifo.bin", 0644), 0);
  // An ordinary open for writing would wait until a reader came and hang the test. The text
  // expected below is that of ENXIO, which a non-blocking open gives when there is no reader.
  r = write_whole_file("fifo.bin", "x");
  EXPECT_NE(r.error.find("cannot write fifo.bin: No such device or address"), std::string::npos) << r.error;
  // The FIFO has to go before the entries are counted below.
  ASSERT_EQ(unlink("fifo.bin"), 0);

  // Nothing is left beside the targets.
  int entries = 0;
  // Leaves out the directory made above, so new.bin is the one entry expected. A temporary file
  // left over from a write, failed or not, would raise the count.
  for (auto& e : std::filesystem::directory_iterator(".")) entries += e.path() != "./d";
  EXPECT_EQ(entries, 1);
}

TEST_F(ImageFileTest, OurFilesReadBackEqualInObjcopyAndSrecCat) {
  REQUIRE_TOOLS("objcopy", "srec_cat");
  for (uint32_t size : {8192u, 65536u, 131072u, 524288u}) {  // S1 and S2, 64 KB and above
    std::vector<uint8_t> bytes(size);
    // The factor 7 is odd, so 256 bytes in a row hold 256 different values, and the second term
    // shifts the pattern by one in each 512-byte block. Bytes 64 KB apart differ by 128, so data
    // that lost address bit 16 is noticed.
    for (uint32_t a = 0; a < size; ++a) bytes[a] = static_cast<uint8_t>(a * 7 + (a >> 9));
    const std::string expected(bytes.begin(), bytes.end());
    for (const char* name : {"out.hex", "out.s19", "out.mot"}) {
      SCOPED_TRACE(testing::Message() << size << " " << name);
      ASSERT_TRUE(save_byte_image(name, FileFormat::Auto, bytes).ok());
      const bool is_hex = file_format_for_name(name) == FileFormat::IntelHex;
      ASSERT_TRUE(tool_run(std::string("objcopy -I ") + (is_hex ? "ihex" : "srec") +
                           " -O binary " + name + " a.bin"))
          << read_file("tool.log");
      // Compared inside EXPECT_TRUE so that a failure does not print two images of up to 512 KB.
      EXPECT_TRUE(read_file("a.bin") == expected) << "objcopy";
      ASSERT_TRUE(tool_run(std::string("srec_cat ") + name + (is_hex ? " -intel" : " -motorola") +
                           " -o b.bin -binary"))
          << read_file("tool.log");
      EXPECT_TRUE(read_file("b.bin") == expected) << "srec_cat";
      ByteImage back;
      ASSERT_TRUE(load_byte_image(name, FileFormat::Auto, size, back).ok());
      EXPECT_TRUE(back.bytes == bytes);
      EXPECT_EQ(back.extent, size);
    }
  }
}

// The two layouts differ in all three fields, so the PIC tests run with both values of each flag.
constexpr PicLayout k16F84{1024, false, true};
constexpr PicLayout k12C508{512, true, false};

TEST_F(ImageFileTest, PicFilesAsGpasmWritesThem) {
  REQUIRE_TOOLS("gpasm", "srec_cat");
  write_file("p84.asm",
             "        list p=16f84\n"
             "        __config 0x3FF1\n"
             "        org 0\n"
             "        movlw 0x55\n"
             "        goto 0\n"
             "        org 0x2100\n"
             "        de 1, 2, 0xAB\n"
             "        end\n");
  write_file("p508.asm",
             "        list p=12c508\n"
             "        __config 0x0FEA\n"
             "        org 0\n"
             "        movlw 0x55\n"
             "        org 0x10\n"
             "        retlw 0xA5\n"
             "        end\n");
  ASSERT_TRUE(tool_run("gpasm -p 16f84 p84.asm -o p84.hex")) << read_file("tool.log");
  ASSERT_TRUE(tool_run("gpasm -p 12c508 p508.asm -o p508.hex")) << read_file("tool.log");
  // The same gpasm output as S-records, so the loop below can expect equal words from both
  // formats.
  ASSERT_TRUE(tool_run("srec_cat p508.hex -intel -o p508.s19 -motorola")) << read_file("tool.log");

  PicWords w;
  ASSERT_TRUE(load_pic_image("p84.hex", FileFormat::Auto, k16F84, w).ok());
  // These are the 14-bit opcodes of movlw 0x55 and goto 0. Word 2 was not assembled and must read
  // erased, with 14 bits set, while an erased data word such as 0x2103 has just 8.
  EXPECT_EQ(w.words[0], 0x3055);
  EXPECT_EQ(w.words[1], 0x2800);
  EXPECT_EQ(w.words[2], 0x3FFF);
  EXPECT_EQ(w.words[0x2007], 0x3FF1);
  EXPECT_EQ(w.words[0x2100], 0x0001);
  EXPECT_EQ(w.words[0x2102], 0x00AB);
  EXPECT_EQ(w.words[0x2103], 0x00FF);

  for (const char* name : {"p508.hex", "p508.s19"}) {
    SCOPED_TRACE(name);
    // The words still hold the previous image, so the erased values below also show that a load
    // starts afresh. For this chip erased means 12 bits set.
    const FileResult r = load_pic_image(name, FileFormat::Auto, k12C508, w);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(w.words[0], 0x0C55);
    EXPECT_EQ(w.words[1], 0x0FFF);
    EXPECT_EQ(w.words[0x10], 0x08A5);
    EXPECT_EQ(w.words[0x2007], 0x0FEA) << "the configuration word from word 0xFFF";
    // The configuration word is moved, not copied: its place in the file reads as erased
    // afterwards.
    EXPECT_EQ(w.words[0xFFF], 0x0FFF);
  }

  // What we write holds what gpasm wrote, at the same addresses, and reads back.
  struct Case {
    const char* source;
    PicLayout layout;
    const char* saved;
  };
  for (const Case& c : {Case{"p84.hex", k16F84, "s84.hex"}, Case{"p508.hex", k12C508, "s508.srec"}}) {
    SCOPED_TRACE(c.saved);
    ASSERT_TRUE(load_pic_image(c.source, FileFormat::Auto, c.layout, w).ok());
    ASSERT_TRUE(save_pic_image(c.saved, FileFormat::Auto, w.words, c.layout).ok());
    const std::string format = file_format_for_name(c.saved) == FileFormat::IntelHex ? " -intel" : " -motorola";
    // Cropping cuts our file down to the addresses that gpasm's file holds. Extra words of ours
    // then make no difference to the dump, but a missing, moved or changed one does.
    ASSERT_TRUE(tool_run(std::string("srec_cat ") + c.saved + format + " -crop -within " +
                         c.source + " -intel -o ours.txt -hex-dump"))
        << read_file("tool.log");
    ASSERT_TRUE(tool_run(std::string("srec_cat ") + c.source + " -intel -o theirs.txt -hex-dump"))
        << read_file("tool.log");
    EXPECT_EQ(read_file("ours.txt"), read_file("theirs.txt"));
    PicWords back;
    ASSERT_TRUE(load_pic_image(c.saved, FileFormat::Auto, c.layout, back).ok());
    // Covers the words that the cropping above took out of the comparison.
    EXPECT_TRUE(back.words == w.words);
  }
}

TEST_F(ImageFileTest, PicImagesAreErasedAndKeptInsideTheImage) {
  PicWords w;
  // Record addresses count bytes, low byte first, so address 2 with 34 12 is word 1 with 0x1234.
  // The value is kept although it is wider than 12 bits. The extent counts words, hence 2.
  ASSERT_TRUE(parse_pic_image(hex_data(2, "\x34\x12") + kHexEnd, FileFormat::Auto, k12C508, "f", w).ok());
  EXPECT_EQ(w.words[0], 0x0FFF);
  EXPECT_EQ(w.words[1], 0x1234);
  EXPECT_EQ(w.words[0x2007], 0x0FFF);
  EXPECT_EQ(w.words[0x2100], 0x00FF);
  EXPECT_EQ(w.extent, 2u);
  // Three bytes make one and a half words. The odd 03 becomes the low half of word 1 and the high
  // half stays 3F from the erased 0x3FFF.
  ASSERT_TRUE(parse_pic_image(std::string("\x01\x02\x03", 3), FileFormat::Auto, k16F84, "f", w).ok());
  EXPECT_EQ(w.words[0], 0x0201);
  EXPECT_EQ(w.words[1], 0x3F03) << "a half word keeps the erased other half";
  const std::string outside = hex(4, 0, "\x00\x01"s) + hex_data(0, "ab") + kHexEnd;
  EXPECT_NE(parse_pic_image(outside, FileFormat::Auto, k16F84, "f", w).error.find("f:2: data at 0x10000"),
            std::string::npos);
  // A binary PIC file is the image's words 0 to 0x213F, and reads back as it was.
  w.words[0x2007] = 0x3FF2;
  // This is the last word of the image, so a file that ends one word early would lose it. The full
  // length is 2 * 0x2140 = 17024 bytes.
  w.words[0x213F] = 0x0042;
  const std::string bin = pic_image_text(FileFormat::Binary, w.words, k16F84);
  EXPECT_EQ(bin.size(), 2u * 0x2140);
  PicWords back;
  ASSERT_TRUE(parse_pic_image(bin, FileFormat::Auto, k16F84, "f", back).ok());
  EXPECT_TRUE(back.words == w.words);
}

}  // namespace
