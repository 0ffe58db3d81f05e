// The 16C84 family routines against the simulated PICs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

#include "buffer/pic_config.h"
#include "chips/serial/i2c.h"
#include "chips/serial/microwire.h"
#include "chips/serial/pic.h"
#include "platform/virtual_presenter.h"
#include "screen/windows.h"
#include "serial_support.h"
#include "sim/pic.h"

using namespace serial_test;

namespace {

// Runs the 14-bit PIC routines for programming, verifying, reading, erasing and showing the
// configuration, and compares chip, image and screen afterwards. Tests work through two globals:
// ps, which describes the selected device, and pic_image, which holds program words, data bytes
// and the configuration word at separate indexes. Inserting a chip comes before random_image,
// which relies on ps.device_size. Failures are provoked by stuck bits, an empty socket or an
// altered image, and are judged by the single screen captured when the routine stopped. The erase
// test also compares the exact bits sent.
constexpr uint16_t kErased = 0x3FFF;

struct Pic16Test : ::testing::Test {
  RoutineRig rig{/*record_writes=*/true};

  sim::PicChip* insert(std::string_view name) { return insert_pic(rig, name); }
  // An image of the erased device: what programs and verifies without a change.
  void erased_image() {
    for (int i = 0; i < kPicImageWords; ++i) pic_image[i] = kErased;
    for (int k = 0; k < kPicDataBytes; ++k) pic_image[kPicDataIndex + k] = 0xFF;
  }
  void random_image(uint32_t seed, uint16_t config) {
    std::mt19937 gen(seed);
    erased_image();
    for (uint32_t i = 0; i < ps.device_size; ++i) pic_image[i] = gen() & 0x3FFF;
    for (int k = 0; k < kPicDataBytes; ++k) pic_image[kPicDataIndex + k] = gen() & 0xFF;
    pic_image[kPicConfigIndex] = config;
  }
};

struct ProgramCase {
  const char* device;
  // Decides whether the data bytes are compared on the chip, and whether a read must fill their
  // image slots or leave them alone.
  bool data_eeprom;
  friend void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.device; }
};

class Pic16Program : public Pic16Test, public ::testing::WithParamInterface<ProgramCase> {};

// Assemblers set the configuration bits above bit 4 (0x3FF9 here): the word must still
// be accepted after programming, and these bits leave the parts unprotected.
TEST_P(Pic16Program, ProgramsVerifiesAndReadsBackTheWholeDevice) {
  const ProgramCase& c = GetParam();
  sim::PicChip* chip = insert(c.device);
  ASSERT_NE(chip, nullptr);
  random_image(7, 0x3FF9);
  // The expected values for both directions: pic_image itself is wiped before the read.
  std::vector<uint16_t> image(pic_image, pic_image + kPicImageWords);

  pic_program();
  EXPECT_TRUE(rig.screens.empty()) << rig.screens.front();
  EXPECT_EQ(rig.vp.beeps, 0);
  EXPECT_TRUE(rig.socket_unpowered());
  EXPECT_EQ(chip->violations(), 0);
  EXPECT_EQ(progress_window.is_open, 0);
  for (uint32_t i = 0; i < ps.device_size; ++i) ASSERT_EQ(chip->word(i), image[i]) << i;
  if (c.data_eeprom) {
    for (uint16_t k = 0; k < kPicDataBytes; ++k)
      ASSERT_EQ(chip->data_byte(k), image[kPicDataIndex + k]) << k;
  }
  EXPECT_EQ(chip->word(kPicConfigIndex), 0x3FF9);
  EXPECT_EQ(ps.pic_config, 0x3FF9);

  pic_verify();
  EXPECT_TRUE(rig.screens.empty());

  for (int i = 0; i < kPicImageWords; ++i) pic_image[i] = 0;
  // A value other than 0x3FF9, so the check after the read proves that pic_read stored the word it
  // found.
  ps.pic_config = 1;
  pic_read();
  for (uint32_t i = 0; i < ps.device_size; ++i) ASSERT_EQ(pic_image[i], image[i]) << i;
  for (uint16_t k = 0; k < kPicDataBytes; ++k)
    EXPECT_EQ(pic_image[kPicDataIndex + k], c.data_eeprom ? image[kPicDataIndex + k] : 0) << k;
  EXPECT_EQ(pic_image[kPicConfigIndex], 0x3FF9);  // the whole word as read
  EXPECT_EQ(ps.pic_config, 0x3FF9);
  EXPECT_EQ(ps.buffer_state_text, "PicDump");
  EXPECT_EQ(ps.pic_conf_shown, 1);
  EXPECT_TRUE(rig.socket_unpowered());
  EXPECT_EQ(chip->violations(), 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, Pic16Program,
                         ::testing::Values(ProgramCase{"16C84", true}, ProgramCase{"16F84", true},
                                           ProgramCase{"16C620", false},
                                           ProgramCase{"16C622", false}),
                         [](const auto& info) { return std::string(info.param.device); });

struct CopyCase {
  const char* device;
  uint16_t config;
  // Whether config is expected to protect this device; the same bits mean different things on
  // different parts.
  bool protect;
  friend void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.device << " " << c.config; }
};

class Pic16Copy : public Pic16Test, public ::testing::WithParamInterface<CopyCase> {};

// Read a chip, program a second one from the image, read that: the configuration
// word arrives whole, so the copy is protected exactly when the original is.
TEST_P(Pic16Copy, ReadThenProgramKeepsTheConfigurationWord) {
  const CopyCase& c = GetParam();
  sim::PicChip* first = insert(c.device);
  random_image(9, c.config);
  pic_program();
  ASSERT_TRUE(rig.screens.empty()) << rig.screens.front();
  ASSERT_EQ(first->word(kPicConfigIndex), c.config);
  ASSERT_EQ(first->code_protected(), c.protect);
  // Taken before the first read replaces the image, so the second chip is compared with what was
  // first programmed and not with what was read.
  const std::vector<uint16_t> original(pic_image, pic_image + ps.device_size);

  std::fill(pic_image, pic_image + kPicImageWords, 0);
  pic_read();
  EXPECT_EQ(pic_image[kPicConfigIndex], c.config);
  EXPECT_NE(rig.screen().find(c.protect ? "CodeProtect: YES" : "CodeProtect: NO"),
            std::string::npos);

  // The second chip is programmed straight from the image read out of the first, with nothing set
  // in between.
  sim::PicChip* second = insert(c.device);
  pic_program();
  EXPECT_TRUE(rig.screens.empty()) << rig.screens.front();
  EXPECT_EQ(second->word(kPicConfigIndex), c.config);
  EXPECT_EQ(second->code_protected(), c.protect);
  EXPECT_EQ(second->violations(), 0);
  // A protected part does not give out its program words, so the image read from it cannot be
  // expected to equal the original. For such a part the copy is judged by its configuration word
  // and its protection.
  if (!c.protect) {
    for (uint32_t i = 0; i < ps.device_size; ++i) ASSERT_EQ(second->word(i), original[i]) << i;
  }

  std::fill(pic_image, pic_image + kPicImageWords, 0);
  pic_read();
  EXPECT_EQ(pic_image[kPicConfigIndex], c.config);
  EXPECT_EQ(ps.pic_config, c.config);
}

// Each device has an open and a protected word. On the 16C84 bit 4 alone decides: it is set in
// 0x3FFB and clear in 0x3FE9, whose higher bits are all set. The 16F84 pair has bits 13-4 all set
// in 0x3FF1 and all clear in 0x000D.
INSTANTIATE_TEST_SUITE_P(
    Devices, Pic16Copy,
    ::testing::Values(CopyCase{"16F84", 0x3FF1, false}, CopyCase{"16F84", 0x000D, true},
                      CopyCase{"16C84", 0x3FFB, false}, CopyCase{"16C84", 0x3FE9, true},
                      // bits 13-8 and 5-4 protect; bit 6 (brown-out reset) off in both
                      CopyCase{"16C621", 0x3FB1, false}, CopyCase{"16C621", 0x008D, true}),
    [](const auto& info) {
      // Each device occurs twice, and test names within a suite must be unique, hence the suffix.
      return std::string(info.param.device) + (info.param.protect ? "_protected" : "_open");
    });

TEST_F(Pic16Test, ProgramAreaFailureStopsBeforeTheNextWord) {
  sim::PicChip* chip = insert("16F84");
  chip->faults().stuck.push_back({3, 0, 0x0001});  // bit 0 of word 3 reads 0
  random_image(1, 0x3FF9);
  pic_image[3] |= 1;
  pic_program();
  rig.expect_one_error("programming PIC program area", "error");
  EXPECT_EQ(chip->word(4), kErased);
  EXPECT_EQ(chip->word(kPicConfigIndex), kErased);
}

TEST_F(Pic16Test, DataAreaFailure) {
  select_device("16C84");  // an empty socket: every word reads as all ones
  erased_image();
  pic_image[kPicDataIndex + 5] = 0x12;
  pic_program();
  rig.expect_one_error("programming PIC data area", "error");
}

struct VerifyCase {
  // An index into pic_image, so one field can point at a program word or at a data byte.
  uint16_t index, value;
  const char* title;
  const char* text;
  friend void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.title << " " << c.text; }
};

class Pic16Verify : public Pic16Test, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(Pic16Verify, MismatchIsReportedWithItsText) {
  const VerifyCase& c = GetParam();
  insert("16C84");
  erased_image();
  pic_image[c.index] = c.value;
  EXPECT_EQ(pic_verify_check(), 0);
  rig.expect_one_error(c.title, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pic16Verify,
    ::testing::Values(VerifyCase{7, 0x0000, "verifying PIC program area", "error"},
                      // differs from the erased chip only in bits 8-13
                      VerifyCase{7, 0x00FF, "verifying PIC program area", "error"},
                      VerifyCase{kPicDataIndex + 63, 0x00, "verifying PIC data area", "Error at 0x3F"},
                      VerifyCase{kPicDataIndex, 0x00, "verifying PIC data area", "Error at 0x0"},
                      VerifyCase{kPicDataIndex + 0x25, 0x00, "verifying PIC data area",
                                 "Error at 0x25"}));

TEST_F(Pic16Test, ConfigurationThatDoesNotReadBackIsReported) {
  sim::PicChip* chip = insert("16F84");
  chip->faults().stuck.push_back({kPicConfigIndex, 0, 0x0004});  // watchdog bit reads 0
  random_image(3, 0x3FFD);
  pic_program();
  rig.expect_one_error("programming PIC config area", "error");
}

// Faults only a later read or the right bits show: a program word that fades only in
// bits 8-13, the last data EEPROM byte fading, a configuration cell whose bit 4 (code
// protection of the 16C84) will not clear.
TEST_F(Pic16Test, TheProgrammingVerifyChecksEveryBitAndTheLastDataByte) {
  const struct {
    const char* name;
    const char* device;
    uint16_t config;
    std::function<void(sim::PicChip*)> fault;
    const char* title;
  } cases[] = {
      {"high bits of a word", "16F84", 0x3FF9,
       [](sim::PicChip* c) { c->faults().fading.push_back({0x10, 0x3F00}); }, "verifying PIC program area"},
      {"last data byte", "16C84", 0x3FF9,
       [](sim::PicChip* c) { c->faults().fading.push_back({0x2100 + 63, 0x01}); }, "verifying PIC data area"},
      {"code-protect bit", "16C84", 0x3FE9,
       [](sim::PicChip* c) { c->faults().stuck.push_back({kPicConfigIndex, 0x0010, 0}); },
       "programming PIC config area"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RoutineRig fresh{true};
    sim::PicChip* chip = insert_pic(fresh, c.device);
    ASSERT_NE(chip, nullptr);
    c.fault(chip);
    random_image(9, c.config);
    pic_program();
    ASSERT_FALSE(fresh.screens.empty());
    EXPECT_NE(fresh.screens.back().find(c.title), std::string::npos) << fresh.screens.back();
    EXPECT_TRUE(fresh.socket_unpowered());
  }
}

// A code-protected part takes no word until it is erased: programming one erases it
// first and then programs, verifies and configures it whole.
TEST_F(Pic16Test, ProgrammingACodeProtectedPartErasesItFirst) {
  for (const char* device : {"16C84", "16F84"}) {
    SCOPED_TRACE(device);
    RoutineRig fresh{true};
    sim::PicChip* chip = insert_pic(fresh, device);
    ASSERT_NE(chip, nullptr);
    random_image(11, 0x0009);  // protected on both parts
    pic_program();
    ASSERT_TRUE(chip->code_protected());
    random_image(12, 0x3FF9);
    pic_program();
    EXPECT_TRUE(fresh.screens.empty()) << fresh.screens.front();
    EXPECT_FALSE(chip->code_protected());
    for (int i = 0; i < 0x400; ++i) ASSERT_EQ(chip->word(i), pic_image[i]) << i;
    for (int k = 0; k < kPicDataBytes; ++k) ASSERT_EQ(chip->data_byte(k), pic_image[kPicDataIndex + k]) << k;
    EXPECT_EQ(chip->violations(), 0);
  }
}

TEST_F(Pic16Test, EraseClearsAProtectedPartAndShowsNothing) {
  sim::PicChip* chip = insert("16F84");
  random_image(5, 0x0001);  // code protected
  pic_program();
  ASSERT_TRUE(chip->code_protected());
  select_device("27C64");  // whatever is selected, the PIC sequence goes out
  const std::string before = rig.screen();
  // Recording starts after the part was programmed, so the bits compared at the end belong to the
  // erase alone.
  rig.board.set_recording(true);
  rig.clear_writes();
  pic_erase();
  EXPECT_EQ(rig.screen(), before);
  EXPECT_FALSE(chip->code_protected());
  EXPECT_EQ(chip->word(0), kErased);
  EXPECT_EQ(chip->data_byte(0), 0xFF);
  EXPECT_TRUE(rig.socket_unpowered());
  EXPECT_EQ(chip->violations(), 0);

  // The load command carries 14 data bits between a 0 start bit and a 0 stop bit, 22 bits with its
  // code. Seven increments then move from the first configuration address to the configuration
  // word. With the five closing commands that makes 22 + 42 + 30 = 94 bits, and one bit more or
  // less fails the comparison.
  std::string expected = lsb_first(kPicLoadConfig, 6) + "0" + lsb_first(0x3FFF, 14) + "0";
  for (int i = 0; i < 7; ++i) expected += lsb_first(kPicIncrement, 6);
  for (uint16_t code : {1, 7, 8, 1, 7}) expected += lsb_first(code, 6);
  EXPECT_EQ(clocked_bits(data_writes(rig), line_d1, line_d0, false), expected);
}

TEST_F(Pic16Test, ConfigurationWindow) {
  const struct {
    uint16_t config;
    // Selects how the word is read. 0x17 appears with both settings: without the flag it is
    // unprotected with the timer off, with the flag it is protected with the timer on.
    bool f84;
    const char* lines[4];
    // Holds 8 when the timer is shown as on, not the raw bit: on the 16F84 bit 3 works inverted,
    // so 0x3FF7, with bit 3 clear, gives 8 and 0x0A, with it set, gives 0.
    uint16_t pwrt_bits;
  } cases[] = {
      {0x1F, false, {"  CodeProtect: NO", " PowerUpTimer: YES", "WatchDogTimer: YES", "OscillatorTyp: RS"}, 8},
      {0x17, false, {"  CodeProtect: NO", " PowerUpTimer: NO", "WatchDogTimer: YES", "OscillatorTyp: RS"}, 0},
      {0x3FF7, true, {"  CodeProtect: NO", " PowerUpTimer: YES", "WatchDogTimer: YES", "OscillatorTyp: RS"}, 8},
      // A 16F84 word with bit 4 set and bits 13-5 clear protects the part.
      {0x0017, true, {"  CodeProtect: YES", " PowerUpTimer: YES", "WatchDogTimer: YES", "OscillatorTyp: RS"}, 8},
      {0x01, false, {"  CodeProtect: YES", " PowerUpTimer: NO", "WatchDogTimer: NO", "OscillatorTyp: XT"}, 0},
      {0x0A, true, {"  CodeProtect: YES", " PowerUpTimer: NO", "WatchDogTimer: NO", "OscillatorTyp: HS"}, 0},
  };
  // The order of the cases matters: the timer goes from YES to NO between the first two, which is
  // what the leftover "S" check below needs.
  for (const auto& c : cases) {
    ps.pic16f84 = c.f84;
    ps.pic_config = c.config;
    pic_show_config();  // the second and later calls reuse the open window
    EXPECT_NE(platform::screen_row(17).find("PIC conf status"), std::string::npos);
    for (int i = 0; i < 4; ++i) {
      const std::string row = platform::screen_row(18 + i);
      EXPECT_NE(row.find(c.lines[i]), std::string::npos) << c.config << ": " << row;
      // Cleared first: a "NO" over a "YES" must not leave the "S".
      EXPECT_EQ(row.find(std::string(c.lines[i]) + "S"), std::string::npos) << row;
    }
    EXPECT_EQ(ps.pic_pwrt_bits, c.pwrt_bits);
    // The low two bits pick the oscillator: 0x1F gives 3 (RS), 0x0A gives 2 (HS) and 0x01 gives 1
    // (XT).
    EXPECT_EQ(ps.pic_osc, c.config & 3);
  }
  EXPECT_EQ(conf_window.left, 54);
  EXPECT_EQ(conf_window.top, 17);
}

// Programming and verifying mark every 19th word, whatever the size of the part: a
// stop at word 400 shows the marks after words 19, 38, ..., 399 (a mark every
// device_size / 52 words would give 44 on the 16C620 and 10 on the 16C622).
struct MarksCase {
  const char* device;
  bool program;  // else the verify
  friend void PrintTo(const MarksCase& c, std::ostream* os) {
    *os << c.device << (c.program ? " program" : " verify");
  }
};

class Pic16Marks : public Pic16Test, public ::testing::WithParamInterface<MarksCase> {};

TEST_P(Pic16Marks, ProgramAndVerifyMarkEvery19thWord) {
  const MarksCase& c = GetParam();
  sim::PicChip* chip = insert(c.device);
  erased_image();
  // The stop lies one past a multiple of 19, so the mark after word 399 must already be there.
  // Both parts have to reach it with the same count.
  constexpr uint16_t kStop = 400;
  if (c.program) {
    chip->faults().stuck.push_back({kStop, 0, 0x0001});  // reads back 0x3FFE
    pic_program();
  } else {
    // The chip is still blank and reads 0x3FFF, so a zero in the image stops the verify at this
    // word.
    pic_image[kStop] = 0;
    pic_verify();
  }
  ASSERT_EQ(rig.screens.size(), 1u);
  const std::string& screen = rig.screens[0];
  const std::string mark = "\u25A0";
  int marks = 0;
  // The mark takes several bytes in UTF-8, but a search resumed one byte later cannot match inside
  // a character, so each mark counts once.
  for (size_t at = screen.find(mark); at != std::string::npos; at = screen.find(mark, at + 1))
    ++marks;
  // Integer division: 399 / 19 = 21 marks, whichever device and routine.
  EXPECT_EQ(marks, (kStop - 1) / 19) << screen;
  EXPECT_TRUE(rig.socket_unpowered());
}

INSTANTIATE_TEST_SUITE_P(Cases, Pic16Marks,
                         ::testing::Values(MarksCase{"16C620", true}, MarksCase{"16C622", true},
                                           MarksCase{"16C620", false}, MarksCase{"16C622", false}),
                         [](const auto& info) {
                           // The text from PrintTo contains a space, which a test name may not, so
                           // the name is built with an underscore.
                           return std::string(info.param.device) +
                                  (info.param.program ? "_program" : "_verify");
                         });

}  // namespace
