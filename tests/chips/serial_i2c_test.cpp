// The 24Cxx routines against the simulated I2C EEPROMs.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <random>

#include "chips/routes.h"
#include "chips/serial/i2c.h"
#include "chips/serial/microwire.h"
#include "chips/serial/pic.h"
#include "screen/pic_config.h"
#include "screen/windows.h"
#include "serial_support.h"

using namespace serial_test;

namespace {

using Routine = void (*)();

// The tests derived from this share one rig per test. It records the port writes from the start,
// so the bus traffic of a run can be replayed afterwards.
struct I2cTest : ::testing::Test {
  RoutineRig rig{/*record_writes=*/true};

  // The routine the program runs for the selected device.
  static void run(ChipAction action) { route_chip_action(action)(); }

  // The seed fixes the sequence, so a failure repeats with the same bytes. It also sets
  // ps.work_addr to n, the count that programming and comparing go by; a test that wants another
  // count must set it after this call.
  std::vector<uint8_t> random_buffer(uint32_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    for (uint32_t j = 0; j < n; ++j) buffer_put_byte(j, gen() & 0xFF);
    ps.work_addr = n;
    return rig.buffer(n);
  }
  // The ASSERT leaves only this helper, not the calling test, but it keeps screens[0] from being
  // read when no screen was shown.
  void expect_one_error(const char* title) {
    ASSERT_EQ(rig.screens.size(), 1u);
    EXPECT_NE(rig.screens[0].find(title), std::string::npos) << rig.screens[0];
    EXPECT_NE(rig.screens[0].find("error"), std::string::npos) << rig.screens[0];
    EXPECT_FALSE(rig.lines.back().vcc);  // switched off before the key wait
    EXPECT_TRUE(rig.socket_unpowered());
    EXPECT_EQ(progress_window.is_open, 0);
  }
};

struct RoundTrip {
  const char* device;
  uint32_t program_bytes;  // 0: the whole device
  friend void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.device; }
};

class I2cRoundTrip : public I2cTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(I2cRoundTrip, ProgramCompareAndReadBack) {
  sim::I2cEeprom* chip = insert_i2c(rig, GetParam().device);
  // ps.device_size is read only after the chip is inserted, because it belongs to the selected
  // device.
  const uint32_t n = GetParam().program_bytes ? GetParam().program_bytes : ps.device_size;
  const std::vector<uint8_t> data = random_buffer(n, n);

  run(ChipAction::Program);
  // The message is evaluated only when the check fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(rig.screens.empty()) << rig.screens.front();
  EXPECT_TRUE(rig.socket_unpowered());
  std::vector<uint8_t> expected = data;
  // Cells past the programmed bytes must still be erased: with 300 bytes in a 24C512, everything
  // from index 300 on is expected as 0xFF.
  expected.resize(ps.device_size, 0xFF);
  EXPECT_EQ(chip->contents(), expected);
  EXPECT_EQ(ps.work_addr, n) << "programming leaves work_addr";

  run(ChipAction::CoMpare);
  EXPECT_TRUE(rig.screens.empty());
  // The compare moves work_addr from the programmed count to the full size, even where only 300
  // bytes were programmed.
  EXPECT_EQ(ps.work_addr, ps.device_size);

  buffer_clear();
  // Zeros replace the programmed data and differ from the 0xFF tail too, so bytes the read fails
  // to store show up.
  for (uint32_t j = 0; j < ps.device_size; ++j) buffer_put_byte(j, 0);
  ps.work_addr = 0;
  run(ChipAction::Read);
  EXPECT_TRUE(rig.screens.empty());
  const std::vector<uint8_t> got = rig.buffer(ps.device_size);
  // Comparing by position reports one index instead of printing two whole device images.
  const auto diff = std::mismatch(got.begin(), got.end(), expected.begin());
  EXPECT_EQ(diff.first, got.end()) << "first difference at " << (diff.first - got.begin());
  EXPECT_EQ(ps.work_addr, ps.device_size);
  EXPECT_EQ(ps.buffer_state_text, "Chip dump");
  EXPECT_TRUE(rig.socket_unpowered());
  EXPECT_EQ(chip->violations(), 0);
  EXPECT_EQ(rig.vp.beeps, 0);
}

// The 300 bytes keep the largest part quick yet pass address 255, so the high address byte takes
// the values 0 and 1.
INSTANTIATE_TEST_SUITE_P(Devices, I2cRoundTrip,
                         ::testing::Values(RoundTrip{"24C02", 0}, RoundTrip{"24C04", 0},
                                           RoundTrip{"24C16", 0}, RoundTrip{"24C32", 0},
                                           RoundTrip{"24C512", 300}),
                         [](const auto& info) { return std::string(info.param.device); });

TEST_F(I2cTest, NothingToProgramOrCompareTouchesNoByte) {
  sim::I2cEeprom* chip = insert_i2c(rig, "24C32");
  chip->load_contents(std::vector<uint8_t>(4096, 0x5A));
  random_buffer(16, 1);
  // This must follow random_buffer, which has just set the count to 16.
  ps.work_addr = 0;
  i2c_program_large();
  i2c_verify_large();
  EXPECT_TRUE(rig.screens.empty());
  EXPECT_EQ(chip->contents(), std::vector<uint8_t>(4096, 0x5A));
  EXPECT_EQ(progress_window.is_open, 0);
  EXPECT_TRUE(rig.socket_unpowered());
}

TEST_F(I2cTest, PinSevenHighWriteProtectsTheDevice) {
  sim::I2cEeprom* chip = insert_i2c(rig, "24C16");
  random_buffer(8, 2);
  // The first random byte could happen to be 0xFF, which an erased cell matches even when the
  // write is refused; 0x00 cannot.
  buffer_put_byte(0, 0x00);
  ps.i2c_pin7_high = 1;
  i2c_program_small();
  expect_one_error("programming chip");
  EXPECT_EQ(chip->contents()[0], 0xFF);
  EXPECT_EQ(chip->violations(), 0);
}

TEST_F(I2cTest, EmptySocketFailsAtTheFirstControlByte) {
  const struct {
    Routine routine;
    const char* title;
  } cases[] = {
      {i2c_read_small, "reading chip"},
      {i2c_program_large, "programming chip"},
      {i2c_verify_large, "comparing chip"},
  };
  // The rig is shared by the cases, so its screens and lines are emptied before each one;
  // expect_one_error wants exactly one screen.
  for (const auto& c : cases) {
    rig.screens.clear();
    rig.lines.clear();
    select_device("24C32");  // and nothing in the socket
    buffer_put_byte(0, 0x77);
    ps.work_addr = 100;
    c.routine();
    expect_one_error(c.title);
    // The board is there: the hardware test passes without a key wait of its own.
    EXPECT_EQ(rig.vp.beeps, 0);
    // A failed program run keeps the caller's count of 100, while read and compare leave the full
    // device size even when they fail at once.
    EXPECT_EQ(ps.work_addr, c.routine == i2c_program_large ? 100u : ps.device_size);
  }
  EXPECT_EQ(ps.buffer_state_text, "Chip dump");
}

TEST_F(I2cTest, CompareMismatchIsAnError) {
  sim::I2cEeprom* chip = insert_i2c(rig, "24C08");
  const std::vector<uint8_t> data = random_buffer(1024, 3);
  chip->load_contents(data);
  // The chip already holds the original data, so flipping one bit guarantees a mismatch. Address
  // 700 is 2 * 256 + 188, which is reached only if the block bits of the control byte are right.
  buffer_put_byte(700, data[700] ^ 0x10);
  i2c_verify_small();
  expect_one_error("comparing chip");
  EXPECT_EQ(ps.work_addr, 1024u);
}

// Other keys are read and dropped; Esc ends the compare before it reaches the byte
// that differs (an error stop would have taken the Esc as its key instead).
TEST_F(I2cTest, EscEndsTheCompareBeforeALaterDifference) {
  sim::I2cEeprom* chip = insert_i2c(rig, "24C02");
  std::vector<uint8_t> image(256, 0x11);
  image[255] = 0x22;
  chip->load_contents(image);
  for (uint32_t j = 0; j < 256; ++j) buffer_put_byte(j, 0x11);
  ps.work_addr = 256;
  rig.vp.push_key(platform::keys::of_char('a'));
  rig.vp.push_key(platform::keys::Esc);
  i2c_verify_small();
  EXPECT_EQ(rig.vp.pending(), 0u);
  EXPECT_TRUE(rig.screens.empty());
  EXPECT_TRUE(rig.socket_unpowered());
}

TEST_F(I2cTest, EscEndsTheReadAfterTheByteInHand) {
  sim::I2cEeprom* chip = insert_i2c(rig, "24C02");
  chip->load_contents(std::vector<uint8_t>(256, 0x11));
  // 0x99 marks the bytes the read has not stored: with Esc already waiting, byte 0 becomes 0x11
  // and byte 1 keeps its mark.
  for (uint32_t j = 0; j < 256; ++j) buffer_put_byte(j, 0x99);
  rig.vp.push_key(platform::keys::Esc);
  i2c_read_small();
  EXPECT_EQ(buffer_get_byte(0), 0x11);
  EXPECT_EQ(buffer_get_byte(1), 0x99);
  EXPECT_EQ(ps.buffer_state_text, "Chip dump");
  EXPECT_EQ(ps.work_addr, 256u);
  EXPECT_TRUE(rig.screens.empty());
  EXPECT_TRUE(rig.socket_unpowered());
}

// The control bytes (0xA0) the board sent after the last data byte written: the
// polls of a write that never ends.
int polls_after_last_write(const Rig& rig, std::vector<int> last_write) {
  // Master bytes: after each START, 8 bits sampled on rising SCL, the 9th clock skipped.
  std::vector<int> bytes;
  bool sda = true, scl = true;
  // -1 means no START has been seen yet, so clock edges before the first one are ignored.
  int bits = -1, value = 0;
  for (uint8_t w : data_writes(rig)) {
    const bool d = w & line_d0, c = w & line_d1;
    // SDA falling while SCL stays high is a START. It also discards the stray bit counted when SCL
    // rises for a STOP.
    if (scl && c && sda && !d) {
      bits = 0;
      value = 0;
    } else if (!scl && c && bits >= 0) {
      // Bits arrive most significant first: 1, 0, 1, 0, 0, 0, 0, 0 builds 0xA0.
      if (bits < 8) value = value << 1 | d;
      if (++bits == 8) bytes.push_back(value);
      if (bits == 9) bits = 0, value = 0;
    }
    sda = d;
    scl = c;
  }
  // Searching backwards finds the last occurrence of the write, and the distance from rbegin is
  // the number of bytes after it. If two 0xA0 bytes follow the match, the distance is 2 and both
  // are counted. A write that is not found gives -1, which no count can equal.
  auto it = std::search(bytes.rbegin(), bytes.rend(), last_write.rbegin(), last_write.rend());
  if (it == bytes.rend()) return -1;
  return static_cast<int>(std::count(bytes.end() - (it - bytes.rbegin()), bytes.end(), 0xA0));
}

// Its second write cycle never ends.
struct StuckAfterFirstWrite : sim::I2cEeprom {
  using sim::I2cEeprom::I2cEeprom;
  void pins_changed(const sim::SocketPins& pins, sim::Time now) override {
    sim::I2cEeprom::pins_changed(pins, now);
    // The first busy spell only sets the flag, so the first write ends in its normal time. Once
    // the part is idle again the write time becomes 10 s, which applies to the next write.
    if (busy(now)) was_busy = true;
    else if (was_busy) set_write_time(10'000'000'000);
  }
  bool was_busy = false;
};

TEST(I2cPolls, AllowedPerByte) {
  const struct {
    const char* device;
    Routine program;
    std::vector<int> second_write;  // the bytes of the write of byte 1
    int polls;
  } cases[] = {
      {"24C02", i2c_program_small, {0xA0, 0x01, 0x22}, 9},
      {"24C256", i2c_program_large, {0xA0, 0x00, 0x01, 0x22}, 10},
  };
  for (const auto& c : cases) {
    RoutineRig fresh;
    select_device(c.device);
    // The part is built here because insert_i2c would insert an ordinary one; the device therefore
    // has to be selected separately.
    fresh.insert(std::make_unique<StuckAfterFirstWrite>(*sim::i2c_type(c.device)), c.device);
    fresh.board.set_recording(true);
    buffer_put_byte(0, 0x11);
    buffer_put_byte(1, 0x22);
    ps.work_addr = 2;
    c.program();
    EXPECT_EQ(fresh.screens.size(), 1u) << c.device;
    // Byte 0 arrived, so the error came from the second write, the one whose polls are counted
    // next.
    EXPECT_EQ(fresh.chip()->contents()[0], 0x11) << c.device;
    EXPECT_EQ(polls_after_last_write(fresh, c.second_write), c.polls) << c.device;
    EXPECT_TRUE(fresh.socket_unpowered());
  }
}

}  // namespace
