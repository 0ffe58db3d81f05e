// AT29C models driven at their pins: sector loads under data protection, the 150 us
// byte-load window, loads that stray into another sector, product ID and chip erase.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/at29.h"
#include "support/pin_driver.h"

using namespace sim;

namespace {

struct At29Socket {
  explicit At29Socket(std::string_view name = "AT29C256  (64)") : chip(make_at29(name)), d(*chip) {
    chip->busy_lo = chip->busy_hi = 1.0;  // 10 ms cycles
    chip->load_contents(std::vector<uint8_t>(chip->size(), 0x00));
    d.power();
  }
  void prefix(uint8_t command = 0xA0) {
    d.write(0x5555, 0xAA);
    d.write(0x2AAA, 0x55);
    d.write(0x5555, command);
  }
  // Bytes 0x40 + i at base + i, `gap` after each.
  void load(uint32_t base, uint32_t count, Time gap = 50 * kUs) {
    for (uint32_t i = 0; i < count; ++i) d.write(base + i, static_cast<uint8_t>(0x40 + i), 1 * kUs, gap);
  }
  void wait_written() { d.wait(11 * kMs); }
  std::unique_ptr<At29> chip;
  PinDriver d;
};

}  // namespace

TEST(At29Model, SectorLoadRewritesTheWholeSector) {
  At29Socket r;
  r.prefix();
  r.load(0x0080, 10);  // 10 of the 64 bytes of sector 2
  r.d.wait(200 * kUs);
  ASSERT_TRUE(r.chip->busy(r.d.t));
  const uint8_t s1 = r.d.read(0x0089), s2 = r.d.read(0x0089);
  EXPECT_EQ(s1 & 0x80, ~0x49 & 0x80) << "last byte loaded, D7 inverted";
  EXPECT_NE(s1 & 0x40, s2 & 0x40);
  r.wait_written();
  EXPECT_TRUE(r.chip->protection) << "the prefix turned protection on";
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(r.d.read(0x0080 + i), 0x40 + i);
  EXPECT_EQ(r.d.read(0x008A), 0xFF) << "not loaded: erased with its sector";
  EXPECT_EQ(r.d.read(0x00BF), 0xFF);
  EXPECT_EQ(r.d.read(0x00C0), 0x00) << "the next sector is untouched";
  EXPECT_EQ(r.d.read(0x5555), 0x00) << "command bytes are not stored";
  EXPECT_EQ(r.chip->violations(), 0);
}

TEST(At29Model, GapInTheLoadStartsTheWriteEarly) {
  At29Socket r;
  r.prefix();
  r.load(0x0100, 4);
  r.d.wait(151 * kUs);
  r.load(0x0104, 4);  // too late: the chip is writing
  r.wait_written();
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(r.d.read(0x0100 + i), 0x40 + i);
  for (uint32_t i = 4; i < 8; ++i) EXPECT_EQ(r.d.read(0x0100 + i), 0xFF) << i;
}

// Each byte's pulse must begin within 150 us of the previous rising WE edge.
TEST(At29Model, LoadWindowIs150Us) {
  const struct {
    Time rise_to_fall;  // from one byte's rising WE edge to the next byte's falling edge
    uint8_t second;     // what the second byte's cell holds afterwards
  } cases[] = {{148 * kUs, 0x22}, {152 * kUs, 0xFF}};  // 0xFF: erased with the first load's sector
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rise_to_fall);
    At29Socket r;
    r.d.write(0x0100, 0x11, 1 * kUs, c.rise_to_fall - 1 * kUs);  // the next write sets up for 1 us
    r.d.write(0x0101, 0x22);
    r.wait_written();
    r.wait_written();
    EXPECT_EQ(r.d.read(0x0100), 0x11);
    EXPECT_EQ(r.d.read(0x0101), c.second);
  }
}

// The protection sequences take effect only with the sector load that follows them.
TEST(At29Model, ProtectionSequencesActOnlyWithALoad) {
  const struct {
    const char* what;
    bool protect;  // enable (else disable) sequence
    bool load;
  } cases[] = {
      {"enable alone", true, false},
      {"enable and a load", true, true},
      {"disable alone", false, false},
      {"disable and a load", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    At29Socket r;
    r.chip->protection = !c.protect;
    if (c.protect) {
      r.prefix(0xA0);
    } else {
      r.prefix(0x80);
      r.prefix(0x20);
    }
    if (c.load) r.load(0x0040, 2);
    r.d.wait(200 * kUs);
    EXPECT_EQ(r.chip->busy(r.d.t), c.load);
    r.wait_written();
    EXPECT_EQ(r.chip->protection, c.load ? c.protect : !c.protect);
    EXPECT_EQ(r.d.read(0x0040), c.load ? 0x40 : 0x00);
  }
}

TEST(At29Model, ByteForAnotherSectorAbandonsTheLoad) {
  At29Socket r;
  r.prefix();
  r.load(0x0100, 4);
  r.d.write(0x0140, 0x99);  // next sector
  r.wait_written();
  EXPECT_FALSE(r.chip->busy(r.d.t));
  EXPECT_EQ(r.d.read(0x0100), 0x00);
  EXPECT_EQ(r.d.read(0x0140), 0x00);
  ASSERT_EQ(r.chip->violations(), 1);
  EXPECT_EQ(r.chip->findings()[0].text, "byte for another page during a page load");
}

TEST(At29Model, ProtectionNeedsThePrefixOnEveryLoad) {
  At29Socket r;
  r.chip->protection = true;
  r.load(0x0000, 8);
  r.d.wait(200 * kUs);
  EXPECT_TRUE(r.chip->busy(r.d.t));
  r.wait_written();
  EXPECT_EQ(r.d.read(0x0000), 0x00) << "an unprefixed load writes nothing";

  r.prefix(0x80);
  r.d.write(0x5555, 0xAA);
  r.d.write(0x2AAA, 0x55);
  r.d.write(0x5555, 0x20);
  r.load(0x0000, 8);
  r.wait_written();
  EXPECT_FALSE(r.chip->protection);
  EXPECT_EQ(r.d.read(0x0000), 0x40);
  r.load(0x0040, 1);
  r.wait_written();
  EXPECT_EQ(r.d.read(0x0040), 0x40) << "unprotected: a plain load writes";
}

TEST(At29Model, ProductId) {
  const struct {
    const char* name;
    uint32_t sector;
    uint8_t code;
  } cases[] = {
      {"AT29C256  (64)", 64, 0xDC},   {"AT29C010A (128)", 128, 0xD5}, {"AT29C020  (256)", 256, 0xDA},
      {"AT29C040A (256)", 256, 0xA4}, {"AT29C040  (512)", 512, 0x5B},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    At29Socket r(c.name);
    ASSERT_EQ(r.chip->page_bytes(), c.sector);
    r.prefix(0x90);
    r.d.wait(10 * kMs);
    for (uint32_t base : {0u, c.sector, 5 * c.sector}) {
      EXPECT_EQ(r.d.read(base), 0x1F);
      EXPECT_EQ(r.d.read(base + 1), c.code);
    }
    EXPECT_EQ(r.d.read(2), 0x00);
    r.prefix(0xF0);
    EXPECT_EQ(r.d.read(0), 0x00);
    EXPECT_EQ(r.d.read(1), 0x00);
    EXPECT_FALSE(r.chip->busy(r.d.t));
  }
}

TEST(At29Model, ChipErase) {
  const struct {
    const char* name;
    Time takes;
  } cases[] = {{"AT29C256  (64)", 10 * kMs}, {"AT29C010A (128)", 20 * kMs}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    At29Socket r(c.name);
    r.prefix(0x80);
    r.prefix(0x10);
    r.d.wait(c.takes - 1 * kMs);
    EXPECT_TRUE(r.chip->busy(r.d.t));
    r.d.wait(2 * kMs);
    EXPECT_FALSE(r.chip->busy(r.d.t));
    EXPECT_EQ(r.chip->contents(), std::vector<uint8_t>(r.chip->size(), 0xFF));
  }
}

// A marginal cell is reached only by its factor's number of chip erases: the earlier
// ones leave it programmed while the rest of the chip is erased.
TEST(At29Model, AMarginalCellNeedsRepeatedChipErases) {
  At29Socket r;
  r.chip->faults().slow.push_back({0x100, 4.0});
  for (int erase = 1; erase <= 4; ++erase) {
    SCOPED_TRACE(erase);
    r.prefix(0x80);
    r.prefix(0x10);
    r.d.wait(11 * kMs);
    EXPECT_EQ(r.d.read(0x0FF), 0xFF);
    EXPECT_EQ(r.d.read(0x100), erase < 4 ? 0x00 : 0xFF);
  }
}

TEST(At29Model, PowerLossDuringTheWriteLosesIt) {
  At29Socket r;
  r.prefix();
  r.load(0x0000, 4);
  r.d.wait(1 * kMs);
  r.d.set([](SocketPins& p) { p.vcc = false; });
  EXPECT_EQ(r.chip->violations(), 1);
  EXPECT_EQ(r.chip->contents()[0], 0x00);
}
