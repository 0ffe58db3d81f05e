// 29F flash models driven at their pins: unlock sequences, embedded program and erase
// with their status bits, autoselect, and sequences that fall back to reading.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "sim/flash29.h"
#include "support/pin_driver.h"

using namespace sim;

namespace {

using Cycles = std::vector<std::pair<uint32_t, uint8_t>>;

struct Rig {
  explicit Rig(std::string_view name = "29F010") : chip(make_flash29(name)), d(*chip) { d.power(); }
  void send(const Cycles& cycles) {
    for (auto [a, v] : cycles) d.write(a, v);
  }
  void program(uint32_t a, uint8_t v) { send({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}, {a, v}}); }
  void chip_erase() {
    send({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x10}});
  }
  std::unique_ptr<Flash29> chip;
  PinDriver d;
};

constexpr uint8_t kDq7 = 0x80, kDq6 = 0x40, kDq5 = 0x20, kDq3 = 0x08;

}  // namespace

TEST(Flash29Model, ProgramShowsStatusUntilDone) {
  Rig r;
  r.program(0x1234, 0x5A);  // D7 = 0
  const uint8_t s1 = r.d.read(0x1234), s2 = r.d.read(0x1234);
  EXPECT_EQ(s1 & kDq7, kDq7);
  EXPECT_NE(s1 & kDq6, s2 & kDq6);
  EXPECT_EQ(s1 & kDq5, 0);
  r.d.wait(10 * kUs);
  EXPECT_EQ(r.d.read(0x1234), 0x5A);
  EXPECT_EQ(r.chip->violations(), 0);
}

TEST(Flash29Model, ProgrammingAOneOverAZeroTimesOut) {
  Rig r;
  r.program(0x10, 0x0F);
  r.d.wait(20 * kUs);
  r.program(0x10, 0xF0);
  r.d.wait(1 * kMs);
  ASSERT_TRUE(r.chip->timed_out(r.d.t));
  const uint8_t s = r.d.read(0x10);
  EXPECT_EQ(s & (kDq7 | kDq5), kDq5) << "D7 complement of the data, DQ5 set";
  r.program(0x20, 0x00);  // ignored until reset
  r.d.write(0, 0xF0);
  EXPECT_EQ(r.d.read(0x10), 0x00) << "the zeros stay";
  EXPECT_EQ(r.d.read(0x20), 0xFF);
}

TEST(Flash29Model, InvalidSequencesReturnToRead) {
  const struct {
    const char* what;
    Cycles cycles;
  } cases[] = {
      {"wrong second address", {{0x5555, 0xAA}, {0x2AAB, 0x55}, {0x5555, 0xA0}}},
      {"wrong second data", {{0x5555, 0xAA}, {0x2AAA, 0x54}, {0x5555, 0xA0}}},
      {"command at the wrong address", {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5554, 0xA0}}},
      {"reset in the middle", {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x0000, 0xF0}}},
      {"unknown command", {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x77}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.send(c.cycles);
    r.d.write(0x0400, 0x00);  // would be the data cycle
    r.d.wait(1 * kMs);
    EXPECT_EQ(r.d.read(0x0400), 0xFF);
    EXPECT_FALSE(r.chip->busy(r.d.t));
  }
}

TEST(Flash29Model, UnlockDecodesFifteenAddressBits) {
  Rig r;
  r.send({{0x1D555, 0xAA}, {0x0AAAA, 0x55}, {0x15555, 0xA0}, {0x40, 0x00}});  // upper bits ignored
  r.d.wait(20 * kUs);
  EXPECT_EQ(r.d.read(0x40), 0x00);
  Rig narrow;
  narrow.send({{0x0555, 0xAA}, {0x02AA, 0x55}, {0x0555, 0xA0}, {0x40, 0x00}});
  narrow.d.wait(20 * kUs);
  EXPECT_EQ(narrow.d.read(0x40), 0xFF) << "a part decoding A14-A0 needs 5555/2AAA";
  Rig b_part;
  b_part.chip->unlock_mask = 0x7FF;
  b_part.send({{0x0555, 0xAA}, {0x02AA, 0x55}, {0x0555, 0xA0}, {0x40, 0x00}});
  b_part.d.wait(20 * kUs);
  EXPECT_EQ(b_part.d.read(0x40), 0x00);
}

TEST(Flash29Model, Autoselect) {
  const struct {
    const char* name;
    uint8_t device;
  } cases[] = {{"29F010", 0x20}, {"29F040", 0xA4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r(c.name);
    r.send({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x90}});
    EXPECT_EQ(r.d.read(0x00), 0x01);
    EXPECT_EQ(r.d.read(0x01), c.device);
    EXPECT_EQ(r.d.read(0x10002), 0x00) << "sector not protected";
    r.program(0x100, 0x00);  // not taken in autoselect
    r.d.wait(20 * kUs);
    EXPECT_TRUE(r.chip->in_autoselect());
    r.d.write(0, 0xF0);
    EXPECT_EQ(r.d.read(0x00), 0xFF);
    EXPECT_EQ(r.d.read(0x100), 0xFF);
  }
}

TEST(Flash29Model, ChipErase) {
  Rig r;
  r.chip->load_contents(std::vector<uint8_t>(r.chip->size(), 0x00));
  r.chip_erase();
  r.d.wait(500 * kMs);
  const uint8_t s = r.d.read(0x3000);
  EXPECT_EQ(s & (kDq7 | kDq3), kDq3) << "D7 = 0 while erasing";
  r.program(0x3000, 0x00);  // ignored during the erase
  r.d.wait(600 * kMs);
  EXPECT_FALSE(r.chip->busy(r.d.t));
  EXPECT_EQ(r.chip->contents(), std::vector<uint8_t>(r.chip->size(), 0xFF));
}

TEST(Flash29Model, SectorErase) {
  Rig r;  // 29F010: 16 KB sectors
  r.chip->load_contents(std::vector<uint8_t>(r.chip->size(), 0x00));
  r.send({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x8000, 0x30}});
  EXPECT_EQ(r.d.read(0x8000) & kDq3, 0) << "window open";
  r.d.write(0x14000, 0x30);  // a second sector within 50 us
  r.d.wait(100 * kUs);
  EXPECT_EQ(r.d.read(0x8000) & kDq3, kDq3) << "erase running";
  r.d.wait(2000 * kMs);
  for (uint32_t s = 0; s < 8; ++s) {
    const bool erased = s == 2 || s == 5;
    EXPECT_EQ(r.d.read(s * 0x4000 + 7), erased ? 0xFF : 0x00) << s;
  }
}

TEST(Flash29Model, EraseFaults) {
  const struct {
    const char* what;
    void (*inject)(CellFaults&);
  } cases[] = {
      {"never erases", [](CellFaults& f) { f.never_erases = true; }},
      {"a bit stuck at 0", [](CellFaults& f) { f.stuck.push_back({0x777, 0x00, 0x10}); }},
      {"twenty times slower", [](CellFaults& f) { f.write_time_factor = 20; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    c.inject(r.chip->faults());
    r.chip->load_contents(std::vector<uint8_t>(r.chip->size(), 0x00));
    r.chip_erase();
    r.d.wait(20000 * kMs);
    EXPECT_TRUE(r.chip->timed_out(r.d.t));
    EXPECT_EQ(r.d.read(0x777) & kDq5, kDq5);
  }
}

TEST(Flash29Model, PowerLossDuringAnOperationIsAViolation) {
  Rig r;
  r.chip_erase();
  r.d.set([](SocketPins& p) { p.vcc = false; });
  EXPECT_EQ(r.chip->violations(), 1);
}
