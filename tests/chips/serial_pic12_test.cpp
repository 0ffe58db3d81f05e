// The 12C508/509 routines against the simulated one-time-programmable PICs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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

// Erased cells read as ones and programming only clears them, so an image word of 0x0FFF matches a
// blank chip.
constexpr uint16_t kErased12 = 0x0FFF;
constexpr uint16_t kChipConfig = 0xFFF;  // where the part keeps its configuration word

// The helpers share ps and pic_image with the routines under test. Insert a chip before calling
// random_image, because selecting the device sets the ps.device_size that the image is built to.
struct Pic12Test : ::testing::Test {
  RoutineRig rig{/*record_writes=*/true};

  sim::PicChip* insert(std::string_view name) { return insert_pic(rig, name); }
  void erased_image() { std::fill(pic_image, pic_image + kPicImageWords, kErased12); }
  // Erasing first leaves everything from device_size up at 0x0FFF, the calibration slot included,
  // except the configuration word. The same seed gives the same image.
  void random_image(uint32_t seed, uint16_t config) {
    std::mt19937 gen(seed);
    erased_image();
    for (uint32_t i = 0; i < ps.device_size; ++i) pic_image[i] = gen() & 0x0FFF;
    pic_image[kPicConfigIndex] = config;
  }
  // The commands sent for program word i: from the increment that reached it to the
  // increment that leaves it.
  std::vector<int> commands_for_word(uint32_t i) {
    // The part takes data on the falling clock edge, hence false for rising.
    const std::vector<int> all =
        pic_commands(clocked_bits(data_writes(rig), line_d1, line_d0, false));
    std::vector<int> word;
    uint32_t increments = 0;
    for (int code : all) {
      if (code == kPicIncrement) {
        // The first increment reaches word 0, so word i lies between increments i + 1 and i + 2.
        // For word 2 the codes after the third increment are collected and the fourth ends the
        // loop.
        if (++increments > i + 1) break;
      } else if (increments == i + 1) {
        word.push_back(code);
      }
    }
    return word;
  }
};

class Pic12Program : public Pic12Test, public ::testing::WithParamInterface<const char*> {};

TEST_P(Pic12Program, ProgramsEveryWordButTheCalibrationAndTheConfiguration) {
  sim::PicChip* chip = insert(GetParam());
  ASSERT_NE(chip, nullptr);
  // An assembler's configuration word: bits above bit 4 set, not protected.
  random_image(11, 0x0FEE);
  // Kept apart because pic12_read later overwrites pic_image.
  std::vector<uint16_t> image(pic_image, pic_image + kPicImageWords);

  pic12_program();
  // The streamed front() is evaluated only when the check fails, so an empty list is never
  // dereferenced.
  EXPECT_TRUE(rig.screens.empty()) << rig.screens.front();
  EXPECT_TRUE(rig.socket_unpowered());
  EXPECT_EQ(chip->violations(), 0);
  EXPECT_EQ(progress_window.is_open, 0);
  for (uint32_t i = 0; i < ps.device_size; ++i) ASSERT_EQ(chip->word(i), image[i]) << i;
  // The image holds 0x0FFF here, yet the chip must keep its own calibration value.
  EXPECT_EQ(chip->word(ps.device_size), sim::PicChip::kCalibration);
  // Only the low five bits are compared: 0x0FEE & 0x1F is 0x0E.
  EXPECT_EQ(chip->word(kChipConfig) & 0x1F, 0x0E);

  // Zeroing proves that what follows comes from the chip, and that a slot still 0 was not read.
  std::fill(pic_image, pic_image + kPicImageWords, 0);
  pic12_read();
  for (uint32_t i = 0; i < ps.device_size; ++i) ASSERT_EQ(pic_image[i], image[i]) << i;
  EXPECT_EQ(pic_image[ps.device_size], sim::PicChip::kCalibration);
  EXPECT_EQ(pic_image[ps.device_size + 1], 0) << "one word above the device only";
  EXPECT_EQ(pic_image[kPicConfigIndex], 0x0FEE);  // the whole 12-bit word as read
  EXPECT_EQ(ps.pic_config, 0x0FEE);
  EXPECT_EQ(ps.buffer_state_text, "PicDump");
  EXPECT_TRUE(rig.socket_unpowered());
  EXPECT_EQ(chip->violations(), 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, Pic12Program, ::testing::Values("12C508", "12C509"));

TEST_F(Pic12Test, SlowWordsGetThreeExtraPulsesForEachFailedOne) {
  sim::PicChip* chip = insert("12C508");
  chip->set_cell_threshold(0, 1'000);    // programs at the first pulse
  chip->set_cell_threshold(1, 350'000);  // needs several
  random_image(2, 0x0FEE);
  pic_image[0] = pic_image[1] = 0x0000;  // every bit has to move
  rig.board.set_recording(true);
  // Dropping earlier writes makes the increment count start with this run.
  rig.clear_writes();
  pic12_program();
  EXPECT_TRUE(rig.screens.empty());

  for (uint32_t i : {0u, 1u}) {
    const std::vector<int> cmds = commands_for_word(i);
    const auto reads = std::count(cmds.begin(), cmds.end(), kPicReadProgram);
    const auto pulses = std::count(cmds.begin(), cmds.end(), kPicBeginProgramming);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), kPicEndProgramming), pulses);
    // Each read follows one pulse and all but the last read fail. Four reads would mean three
    // failures, so 4 + 3 * 3 = 13 pulses; one read means a single pulse.
    EXPECT_EQ(pulses, reads + 3 * (reads - 1)) << "word " << i;
    if (i == 0) {
      EXPECT_EQ(reads, 1);
    } else {
      EXPECT_GT(reads, 1);
    }
  }
}

TEST_F(Pic12Test, WordThatNeverProgramsGetsTwentySixPulses) {
  sim::PicChip* chip = insert("12C509");
  chip->faults().stuck.push_back({2, 0x0001, 0});  // bit 0 of word 2 stays 1
  random_image(4, 0x0FEE);
  // The random word might already want a 1 here, which the stuck bit would satisfy.
  pic_image[2] &= ~1;
  rig.board.set_recording(true);
  rig.clear_writes();
  pic12_program();
  rig.expect_one_error("programming PIC program area", "error");
  const std::vector<int> cmds = commands_for_word(2);
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), kPicBeginProgramming), 26);
  EXPECT_EQ(chip->word(3), kErased12) << "later words are not programmed";
  // The failure ends the run before the configuration word is written.
  EXPECT_EQ(chip->word(kChipConfig), kErased12);
}

TEST_F(Pic12Test, VerifyMismatchNamesTheWordAddress) {
  insert("12C508");
  erased_image();
  // All other image words match the blank chip, so this is the first difference the verify meets.
  pic_image[0xA2] = 0x0000;  // early enough for the text to fit beside the marks
  EXPECT_EQ(pic12_verify_check(), 0);
  rig.expect_one_error("verifying PIC program area", "error at 0xA2");
}

TEST_F(Pic12Test, ConfigurationThatDoesNotReadBackIsReported) {
  sim::PicChip* chip = insert("12C508");
  // Bit 2 always reads 0, while 0x0FEE has it set.
  chip->faults().stuck.push_back({kChipConfig, 0, 0x0004});
  random_image(6, 0x0FEE);
  pic12_program();
  rig.expect_one_error("programming PIC config area", "error");
}

TEST_F(Pic12Test, ConfigurationWindow) {
  const struct {
    uint16_t config;
    // Bit 4 clear means protected, bit 3 is master clear, bit 2 the watchdog and bits 1-0 the
    // oscillator. 0x06 is 0 0110: protected, no master clear, watchdog on, iRC.
    const char* lines[4];
  } cases[] = {
      {0x1B, {"  CodeProtect: NO", " Master Clear: YES", "WatchDogTimer: NO", "OscillatorTyp: eRC"}},
      {0x06, {"  CodeProtect: YES", " Master Clear: NO", "WatchDogTimer: YES", "OscillatorTyp: iRC"}},
      {0x00, {"  CodeProtect: YES", " Master Clear: NO", "WatchDogTimer: NO", "OscillatorTyp: LP"}},
  };
  for (const auto& c : cases) {
    ps.pic_config = c.config;
    pic12_show_config();
    for (int i = 0; i < 4; ++i)
      EXPECT_NE(platform::screen_row(18 + i).find(c.lines[i]), std::string::npos)
          << c.config << ": " << platform::screen_row(18 + i);
    // The bits are masked but not shifted, so 0x1B leaves 8 here and 0x10 below. On this part the
    // pic_pwrt_bits field carries the master clear bit.
    EXPECT_EQ(ps.pic_pwrt_bits, c.config & 8);
    EXPECT_EQ(ps.pic_cp_bits, c.config & 0x10);
  }
}

}  // namespace
