// The serial routines against the faults and rules that only a later pass, a slow part
// or a measured pause shows: a PIC word that goes bad after its read-back, the 12C50x
// configuration train and window, the 12C50x verify pause, an I2C part as slow as its
// datasheet allows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/pic_config.h"
#include "chips/serial/i2c.h"
#include "chips/serial/microwire.h"
#include "chips/serial/pic.h"
#include "hw/port.h"
#include "platform/pit.h"
#include "serial_support.h"
#include "sim/i2c_eeprom.h"
#include "sim/microwire.h"
#include "sim/pic.h"

using namespace serial_test;

namespace {

uint16_t chip_config(const sim::PicChip& chip, uint32_t words) {
  const std::vector<uint8_t> c = chip.contents();
  return static_cast<uint16_t>(c[2 * words] | c[2 * words + 1] << 8);
}

// A word that read back right while programming and is wrong at the verify: the
// configuration word (with its code protection) must not be written.
TEST(SerialFaults, APicThatFailsItsVerifyGetsNoConfigurationWord) {
  RoutineRig rig;
  sim::PicChip* chip = insert_pic(rig, "16F84");
  for (int i = 0; i < kPicImageWords; ++i) pic_image[i] = 0x3FFF;
  for (uint32_t i = 0; i < ps.device_size; ++i) pic_image[i] = static_cast<uint16_t>(i * 7 & 0x3FFF);
  for (int k = 0; k < kPicDataBytes; ++k) pic_image[kPicDataIndex + k] = static_cast<uint16_t>(k);
  pic_image[kPicConfigIndex] = 0x000F;  // code protection on
  chip->faults().fading.push_back({5, 0x0001});
  pic_program();
  ASSERT_EQ(rig.screens.size(), 1u);
  EXPECT_NE(rig.screens[0].find("verifying PIC program area"), std::string::npos);
  EXPECT_NE(rig.screens[0].find("error"), std::string::npos);
  EXPECT_FALSE(rig.shown("blowing fuses"));
  EXPECT_EQ(chip_config(*chip, 1024), 0x3FFF);
  EXPECT_FALSE(chip->code_protected());
  EXPECT_TRUE(rig.socket_unpowered());
}

// The 12C50x keep code protection in bit 3 (0 protects) and master clear in bit 4 (1
// enables it): words where the two differ show which line is which.
TEST(SerialFaults, The12C50xWindowShowsCodeProtectionAndMasterClearFromTheirBits) {
  const struct {
    uint16_t config;
    const char* protect;
    const char* master_clear;
  } cases[] = {
      {0x0F, "CodeProtect: NO", "Master Clear: NO"},
      {0x17, "CodeProtect: YES", "Master Clear: YES"},
      {0x1F, "CodeProtect: NO", "Master Clear: YES"},
      {0x07, "CodeProtect: YES", "Master Clear: NO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    Rig rig;
    select_device("12C508");
    ps.pic_config = c.config;
    pic12_show_config();
    EXPECT_NE(rig.screen().find(c.protect), std::string::npos) << rig.screen();
    EXPECT_NE(rig.screen().find(c.master_clear), std::string::npos);
  }
}

// The maker's programming guide gives the 12C50x configuration word a train of 100
// pulses; the part records a shorter one.
TEST(SerialFaults, The12C50xConfigurationWordNeedsItsTrainOf100Pulses) {
  for (int pulses : {10, 99, 100}) {
    SCOPED_TRACE(pulses);
    Rig rig;
    sim::PicChip* chip = insert_pic(rig, "12C508");
    pic_image[kPicConfigIndex] = 0x0007;
    pic_begin();  // the counter stands at the configuration word
    for (int n = 0; n < pulses; ++n) pic12_pulse(kPicConfigIndex);
    pic_end();
    EXPECT_EQ(chip->violations(), pulses < 100 ? 1 : 0);
    EXPECT_EQ(chip_config(*chip, 512) & 0x1F, 0x07);
  }
}

// A PIC frame on the wire: its falling clock edges' times.
struct Frame {
  int command;            // -1: a data frame
  sim::Time first, last;  // falling edges
};

std::vector<Frame> pic_frames(const Rig& rig) {
  std::vector<std::pair<bool, sim::Time>> bits;
  bool clock = false;
  for (const sim::PortWrite& w : rig.writes()) {
    if (w.address != kDataPort) continue;
    const bool c = w.value & line_d1;
    if (clock && !c) bits.emplace_back((w.value & line_d0) != 0, w.at);
    clock = c;
  }
  std::vector<Frame> frames;
  for (size_t i = 0; i + 6 <= bits.size();) {
    int code = 0;
    for (int b = 0; b < 6; ++b) code |= bits[i + b].first << b;
    frames.push_back({code, bits[i].second, bits[i + 5].second});
    i += 6;
    if ((code == 0 || code == 2 || code == 3 || code == 4 || code == 5) && i + 16 <= bits.size()) {
      frames.push_back({-1, bits[i].second, bits[i + 15].second});
      i += 16;
    }
  }
  return frames;
}

TEST(SerialFaults, The12C50xVerifyPausesBeforeEachReadFrame) {
  RoutineRig rig;
  insert_pic(rig, "12C508");
  std::fill(pic_image, pic_image + kPicImageWords, 0x0FFF);
  rig.board.set_recording(true);
  pic12_verify();
  EXPECT_TRUE(rig.screens.empty());
  const std::vector<Frame> frames = pic_frames(rig);
  int reads = 0;
  for (size_t k = 0; k + 1 < frames.size(); ++k) {
    if (frames[k].command != kPicReadProgram) continue;
    ++reads;
    EXPECT_GE(frames[k + 1].first - frames[k].last, platform::ticks_to_ns(1200)) << "read " << reads;
  }
  EXPECT_EQ(reads, 511);
}

// The 12C50x programming pulse is 100 us from Begin to End Programming: shorter ones
// still program the model's cells in more pulses, but leave less margin than the
// overprogramming is reckoned for.
TEST(SerialFaults, The12C50xPulsesLastTheirFull100us) {
  RoutineRig rig;
  insert_pic(rig, "12C508");
  std::fill(pic_image, pic_image + kPicImageWords, 0x0FFF);
  for (uint16_t i = 0; i < 8; ++i) pic_image[i] = static_cast<uint16_t>(0x0A5 + i);
  pic_image[kPicConfigIndex] = 0x0FFF;
  rig.board.set_recording(true);
  pic12_program();
  EXPECT_TRUE(rig.screens.empty());
  const std::vector<Frame> frames = pic_frames(rig);
  int pulses = 0;
  for (size_t k = 0; k + 1 < frames.size(); ++k) {
    if (frames[k].command != kPicBeginProgramming || frames[k + 1].command != kPicEndProgramming) continue;
    ++pulses;
    EXPECT_GE(frames[k + 1].first - frames[k].last, platform::ticks_to_ns(119)) << "pulse " << pulses;
  }
  EXPECT_GE(pulses, 511 + 100);
}

// A slow small I2C part (9 ms a write, near the 10 ms of older parts) still programs:
// after STOP the routine waits 1 ms and then polls; with the one failed poll it carries
// from byte to byte, that reaches about 9.3 ms (a 10 ms part fails at its second byte).
TEST(SerialFaults, ASmallI2cPartAtItsLongestWriteTimeStillPrograms) {
  RoutineRig rig;
  sim::I2cEeprom* chip = insert_i2c(rig, "24C02");
  chip->set_write_time(9'000'000);
  chip->cycle_lo = chip->cycle_hi = 1.0;
  const std::vector<uint8_t> data = {0x11, 0x22, 0x33, 0x44};
  for (uint32_t j = 0; j < data.size(); ++j) buffer_put_byte(j, data[j]);
  ps.work_addr = static_cast<uint32_t>(data.size());
  i2c_program_small();
  EXPECT_TRUE(rig.screens.empty());
  std::vector<uint8_t> got = chip->contents();
  got.resize(data.size());
  EXPECT_EQ(got, data);
  EXPECT_EQ(chip->violations(), 0);
  EXPECT_TRUE(rig.socket_unpowered());
}

// The Microwire programming is not polled: its fixed write time covers a part as slow
// as 6 ms a word.
TEST(SerialFaults, ASlowMicrowirePartStillTakesEveryByte) {
  RoutineRig rig;
  sim::Microwire* chip = insert_microwire(rig, "93C46A");
  chip->set_write_time(6'000'000);
  chip->cycle_lo = chip->cycle_hi = 1.0;
  std::vector<uint8_t> data(16);
  for (uint32_t j = 0; j < data.size(); ++j) {
    data[j] = static_cast<uint8_t>(0x30 + j);
    buffer_put_byte(j, data[j]);
  }
  ps.work_addr = static_cast<uint32_t>(data.size());
  mw_program();
  std::vector<uint8_t> got = chip->contents();
  got.resize(data.size());
  EXPECT_EQ(got, data);
  EXPECT_TRUE(rig.screens.empty());
  EXPECT_TRUE(rig.socket_unpowered());
}

// Every key wait finds the socket as the routine's description has it: a failed write
// switches the device off first; a verify mismatch is shown with the device still in
// programming mode (Vcc on, MCLR at the programming voltage) and left after the key.
TEST(SerialFaults, EachKeyWaitFindsTheSocketInItsState) {
  const struct {
    const char* name;
    const char* device;
    std::function<void(sim::PicChip*)> setup;
    std::function<void()> routine;
    bool powered;
    const char* shown;
  } cases[] = {
      {"16F84 word fails", "16F84",
       [](sim::PicChip* c) {
         c->faults().stuck.push_back({3, 0, 0x0001});
         pic_image[3] = 0x0001;
       },
       pic_program, false, "error"},
      {"16F84 verify", "16F84", [](sim::PicChip*) { pic_image[2] = 0; }, pic_verify, true, "error"},
      {"16F84 data verify", "16F84", [](sim::PicChip*) { pic_image[kPicDataIndex + 5] = 0; }, pic_verify,
       false, "Error at 0x5"},
      {"12C508 verify", "12C508", [](sim::PicChip*) { pic_image[2] = 0; }, pic12_verify, true,
       "error at 0x2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RoutineRig rig;
    sim::PicChip* chip = insert_pic(rig, c.device);
    const uint16_t erased = std::string_view(c.device).substr(0, 2) == "12" ? 0x0FFF : 0x3FFF;
    std::fill(pic_image, pic_image + kPicImageWords, erased);
    for (int k = 0; k < kPicDataBytes; ++k) pic_image[kPicDataIndex + k] = 0xFF;
    c.setup(chip);
    c.routine();
    ASSERT_EQ(rig.lines.size(), 1u);
    EXPECT_EQ(rig.lines[0].vcc, c.powered);
    EXPECT_EQ(rig.lines[0].vpp, c.powered);
    EXPECT_TRUE(rig.shown(c.shown));
    EXPECT_TRUE(rig.socket_unpowered());
  }
}

}  // namespace
