// Programs assembled by gpasm, with their configuration words (and, on the 16F84, data
// EEPROM bytes), programmed into the simulated PICs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "buffer/files.h"
#include "buffer/pic_config.h"
#include "chips/serial/i2c.h"
#include "chips/serial/microwire.h"
#include "chips/serial/pic.h"
#include "serial_support.h"
#include "sim/pic.h"

using namespace serial_test;

namespace {

// Takes small programs from gpasm source to a simulated PIC and back, so that word addresses and
// configuration bits are checked against an independent assembler. Each test assembles in its own
// temporary directory and parses the HEX file with a small reader of its own. The 16F84 test
// copies those words into pic_image, programs and reads back; the 12C508 test goes through the
// program's HEX load and save instead. Both are skipped when gpasm is not installed.
constexpr const char* kSource = R"(        processor 16f84
        __config 0x3FF1
        org 0
start   movlw 0x55
        movwf 0x0C
        bsf 0x03, 5
        clrf 0x06
        goto start
        org 0x0123
        retlw 0x3F
        org 0x2100
        de 0x12, 0x34, 0xAB, 0x00, 0xFF, 0x5A
        end
)";

// Words of an Intel HEX file (INHX8M: little-endian words at byte address / 2).
std::map<uint32_t, uint16_t> hex_words(const std::string& path) {
  std::map<uint32_t, uint16_t> words;
  std::ifstream in(path);
  std::string line;
  uint32_t upper = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != ':') continue;
    // Byte i of a record is the two hex digits after the colon at 1 + 2 * i: the count is byte 0,
    // the address bytes 1 and 2, the type byte 3, and data starts at byte 4.
    auto byte = [&](size_t i) { return static_cast<uint8_t>(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16)); };
    const uint8_t n = byte(0), type = byte(3);
    const uint32_t address = upper + (byte(1) << 8 | byte(2));
    // A type 4 record gives the upper 16 address bits for the records after it; the address
    // computed just above still used the old value.
    if (type == 4) upper = (byte(4) << 8 | byte(5)) << 16;
    if (type != 0) continue;
    // Data bytes pair up low byte first: F1 3F at byte address 0x400E becomes word 0x2007 =
    // 0x3FF1. An odd last byte is left out.
    for (uint8_t i = 0; i + 1 < n; i += 2)
      words[(address + i) / 2] = static_cast<uint16_t>(byte(4 + i) | byte(5 + i) << 8);
  }
  return words;
}

TEST(GpasmInterop, ProgramWordsDataAndConfigurationArriveOnThe16F84) {
  if (std::system("gpasm --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "gpasm missing";
  // The process id keeps test processes running at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tarn_gpasm_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "prog.asm") << kSource;
  const std::string cmd = "cd '" + dir.string() + "' && gpasm -o prog.hex prog.asm > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const auto words = hex_words((dir / "prog.hex").string());
  std::filesystem::remove_all(dir);
  // Without these checks, a HEX file lacking the configuration word or the second org block would
  // go unnoticed by the loops over words.
  ASSERT_TRUE(words.count(kPicConfigIndex));
  ASSERT_TRUE(words.count(0x123));

  Rig rig;
  sim::PicChip* chip = insert_pic(rig, "16F84");
  // The image as a loader leaves it: erased where the file has nothing.
  for (int i = 0; i < kPicImageWords; ++i) pic_image[i] = 0x3FFF;
  for (int k = 0; k < kPicDataBytes; ++k) pic_image[kPicDataIndex + k] = 0xFF;
  // Word addresses of the file serve directly as image indexes, so the data EEPROM bytes from org
  // 0x2100 land in the data area.
  for (const auto& [index, word] : words) pic_image[index] = word;

  pic_program();
  EXPECT_EQ(rig.vp.key_reads, 0) << rig.screen();
  EXPECT_EQ(chip->violations(), 0);
  EXPECT_EQ(chip->word(kPicConfigIndex), 0x3FF1);
  // In 0x3FF1 bits 4 to 13 are all ones, which leaves code protection off; otherwise the read
  // below could not return the program.
  EXPECT_FALSE(chip->code_protected());

  // Clears what was programmed, so the words compared below must have come from the chip.
  for (int i = 0; i < kPicImageWords; ++i) pic_image[i] = 0;
  pic_read();
  for (const auto& [index, word] : words) EXPECT_EQ(pic_image[index], word) << std::hex << index;
  EXPECT_EQ(pic_image[0x2100 + 2], 0xAB);
  EXPECT_EQ(pic_image[1], 0x008C);  // movwf 0x0C
  // The bsf opcode 0x1400 plus bit 5 shifted left by 7 (0x280) plus register 3 gives 0x1683.
  EXPECT_EQ(pic_image[2], 0x1683);  // bsf STATUS, RP0
  // The word after the retlw at 0x123 is not in the file and must read as erased.
  EXPECT_EQ(pic_image[0x124], 0x3FFF);
}

// A 12C508 program with __config: gpasm puts the word at byte address 0x1FFE. The
// HEX load takes it, the part is burnt with it, and the HEX save puts it back there.
constexpr const char* kSource12 = R"(        processor 12c508
        __config 0x0FEA
        org 0
start   movlw 0x55
        tris 6
        goto start
        end
)";

TEST(GpasmInterop, The12C508ConfigurationWordOfTheFileIsProgrammed) {
  if (std::system("gpasm --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "gpasm missing";
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tarn_gpasm12_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "prog.asm") << kSource12;
  const std::string cmd = "cd '" + dir.string() + "' && gpasm -o prog.hex prog.asm > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string hex = (dir / "prog.hex").string();
  // Byte address 0x1FFE halves to word 0xFFF; this confirms where gpasm put the word before the
  // loader is tried.
  ASSERT_EQ(hex_words(hex).at(0xFFF), 0x0FEA);

  Rig rig;
  sim::PicChip* chip = insert_pic(rig, "12C508");
  FILE* in = std::fopen(hex.c_str(), "r");
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(hex_load_from(in, "prog.hex"), 1);
  std::fclose(in);
  EXPECT_EQ(ps.pic_config, 0x0FEA);
  // The low two bits of 0x0FEA are 10, the internal RC oscillator, and the load itself puts them
  // on the screen.
  EXPECT_NE(rig.screen().find("OscillatorTyp: iRC"), std::string::npos);

  pic12_program();
  EXPECT_EQ(rig.vp.key_reads, 0) << rig.screen();
  EXPECT_EQ(chip->violations(), 0);
  EXPECT_EQ(chip->word(0xFFF), 0x0FEA);
  EXPECT_FALSE(chip->code_protected());
  EXPECT_EQ(chip->word(0), 0x0C55);  // movlw 0x55
  // The program has three instructions, so word 3 is the first erased one, 12 bits wide.
  EXPECT_EQ(chip->word(3), 0x0FFF);

  FILE* out = std::fopen((dir / "saved.hex").c_str(), "w");
  ASSERT_NE(out, nullptr);
  hex_write_image(out);
  // Closing flushes the file, which must happen before hex_words opens it again.
  std::fclose(out);
  const auto saved = hex_words((dir / "saved.hex").string());
  std::filesystem::remove_all(dir);
  EXPECT_EQ(saved.at(0xFFF), 0x0FEA);
  // The image keeps the configuration word at kPicConfigIndex; the saved file must carry it only
  // at 0xFFF, where the assembler had it.
  EXPECT_EQ(saved.count(kPicConfigIndex), 0u);
  EXPECT_EQ(saved.at(0), 0x0C55);
}

}  // namespace
