// The 93Cxx routines against the simulated Microwire EEPROMs.
#include <gtest/gtest.h>

#include <random>

#include "buffer/pic_config.h"
#include "chips/serial/i2c.h"
#include "chips/serial/microwire.h"
#include "chips/serial/pic.h"
#include "screen/windows.h"
#include "serial_support.h"

using namespace serial_test;

namespace {

struct MicrowireTest : ::testing::Test {
  RoutineRig rig{/*record_writes=*/true};

  std::vector<uint8_t> random_buffer(uint32_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    for (uint32_t j = 0; j < ps.device_size; ++j) buffer_put_byte(j, gen() & 0xFF);
    ps.work_addr = n;
    return rig.buffer(ps.device_size);
  }
  // The bits DI carried on rising SK edges (DI is line_d0 inverted).
  std::string di_bits() { return clocked_bits(data_writes(rig), line_d1, line_d0, true, true); }
  void expect_clean(sim::Chip* chip) {
    EXPECT_TRUE(rig.screens.empty());
    EXPECT_EQ(rig.vp.beeps, 0);
    EXPECT_TRUE(rig.socket_unpowered());
    EXPECT_EQ(progress_window.is_open, 0);
    EXPECT_EQ(chip->violations(), 0);
  }
};

class MicrowireRoundTrip : public MicrowireTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MicrowireRoundTrip, ProgramAndReadBack) {
  sim::Microwire* chip = insert_microwire(rig, GetParam());
  const std::vector<uint8_t> data = random_buffer(ps.device_size, ps.device_size);
  mw_program();
  expect_clean(chip);
  EXPECT_EQ(chip->contents(), data);

  for (uint32_t j = 0; j < ps.device_size; ++j) buffer_put_byte(j, 0);
  ps.work_addr = 0;
  mw_read();
  expect_clean(chip);
  EXPECT_EQ(rig.buffer(ps.device_size), data);
  EXPECT_EQ(ps.work_addr, ps.device_size);
  EXPECT_EQ(ps.buffer_state_text, "Chip dump");

  // A part that starts its write cycle only when CS falls after the last bit (the
  // chip above replaced by a fresh one).
  sim::Microwire* late = insert_microwire(rig, GetParam());
  late->set_cycle_on_cs_fall(true);
  ps.work_addr = ps.device_size;
  mw_program();
  expect_clean(late);
  EXPECT_EQ(late->contents(), data);
}

INSTANTIATE_TEST_SUITE_P(Devices, MicrowireRoundTrip,
                         ::testing::Values("93C46A", "93C46B", "93C46", "93C56", "93C66"));

TEST_F(MicrowireTest, ProgrammingErasesWhatLiesBeyondTheData) {
  const struct {
    const char* device;
    uint32_t work_addr;
    uint32_t written;  // bytes that end up programmed
  } cases[] = {
      {"93C46A", 0, 0},
      {"93C66", 100, 100},
      {"93C46B", 5, 6},     // the last word carries the byte at work_addr too
      {"93C46A", 1000, 128},  // cut to the device
  };
  for (const auto& c : cases) {
    sim::Microwire* chip = insert_microwire(rig, c.device);
    chip->load_contents(std::vector<uint8_t>(ps.device_size, 0x00));
    std::vector<uint8_t> expected = random_buffer(c.work_addr, 9);
    for (uint32_t j = c.written; j < ps.device_size; ++j) expected[j] = 0xFF;
    mw_program();
    EXPECT_EQ(chip->contents(), expected) << c.device << " " << c.work_addr;
    EXPECT_EQ(ps.work_addr, std::min(c.work_addr, ps.device_size));
    expect_clean(chip);
  }
}

// A part whose erase-all takes longer than the routine's fixed waits: programming
// waits for it to finish instead of losing the first words.
TEST_F(MicrowireTest, SlowEraseAllIsWaitedFor) {
  sim::Microwire* chip = insert_microwire(rig, "93C46A");
  chip->set_erase_all_time(30'000'000);
  const std::vector<uint8_t> data = random_buffer(128, 4);
  mw_program();
  EXPECT_EQ(chip->contents(), data);
  expect_clean(chip);
}

TEST_F(MicrowireTest, InstructionFrames) {
  const struct {
    const char* device;
    uint32_t work_addr;
    std::string tail;  // the last bits on DI
  } cases[] = {
      // WRITE of word 0 with buffer bytes 0x12 then 0x34.
      {"93C46B", 2, msb_first(0x140, 9) + msb_first(0x12, 8) + msb_first(0x34, 8)},
      {"93C46A", 128, msb_first(0x2FF, 10) + msb_first(0x7F, 8)},
      {"93C66", 512, "0" + msb_first(0xBFF, 12) + msb_first(0xFF, 8)},
      {"93C56", 256, "0" + msb_first(0xAFF, 12) + msb_first(0xFF, 8)},
  };
  for (const auto& c : cases) {
    insert_microwire(rig, c.device);
    for (uint32_t j = 0; j < ps.device_size; ++j) buffer_put_byte(j, j & 0xFF);
    buffer_put_byte(0, 0x12);
    buffer_put_byte(1, 0x34);
    ps.work_addr = c.work_addr;
    rig.board.set_recording(true);
    rig.clear_writes();
    mw_program();
    const std::string bits = di_bits();
    ASSERT_GE(bits.size(), c.tail.size());
    EXPECT_EQ(bits.substr(bits.size() - c.tail.size()), c.tail) << c.device;
  }
}

TEST_F(MicrowireTest, ReadOfTheLastByteOfA93C66) {
  sim::Microwire* chip = insert_microwire(rig, "93C66");
  std::vector<uint8_t> data(512, 0x00);
  data[0x1FF] = 0xA5;
  chip->load_contents(data);
  rig.board.set_recording(true);
  rig.clear_writes();
  mw_read();
  EXPECT_EQ(buffer_get_byte(0x1FF), 0xA5);
  // The last READ: 13 bits, the first of them 0, then 0xDFF; eight dummy 0s follow
  // from the read clocks (DI idles at 0).
  const std::string bits = di_bits();
  EXPECT_EQ(bits.substr(bits.size() - 21), "0" + msb_first(0xDFF, 12) + std::string(8, '0'));
}

}  // namespace
