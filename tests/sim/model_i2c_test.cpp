// The 24Cxx models driven through SCL, SDA (open drain) and pin 7.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/i2c_eeprom.h"
#include "support/findings.h"
#include "support/pin_driver.h"

namespace {

using sim::I2cEeprom;
using sim::Time;

using sim::kMs;
using sim::kUs;

// A bus master on the board's side of SDA (true = released), 2 us between changes.
struct I2cBus : SerialPinDriver<I2cEeprom> {
  explicit I2cBus(const char* type) : SerialPinDriver(type, 2 * kUs) {
    p.vcc = true;
    p.clock = true;
    wait(kMs);
  }
  bool sda() { return line(); }
  void sda_to(bool level) {
    p.data = level;
    step();
  }
  void scl_to(bool level) {
    p.clock = level;
    step();
  }

  void start() {  // also a repeated START from SCL low
    sda_to(true);
    scl_to(true);
    sda_to(false);
    scl_to(false);
  }
  void stop() {
    sda_to(false);
    scl_to(true);
    sda_to(true);
  }
  bool write(uint8_t byte) {  // true = acknowledged
    for (int i = 7; i >= 0; --i) {
      sda_to((byte >> i) & 1);
      scl_to(true);
      scl_to(false);
    }
    sda_to(true);
    scl_to(true);
    const bool ack = !sda();
    scl_to(false);
    return ack;
  }
  uint8_t read(bool ack) {
    sda_to(true);
    uint8_t b = 0;
    for (int i = 0; i < 8; ++i) {
      scl_to(true);
      b = static_cast<uint8_t>(b << 1 | sda());
      scl_to(false);
    }
    sda_to(!ack);
    scl_to(true);
    scl_to(false);
    sda_to(true);
    return b;
  }

  // Device-select byte and address bytes for memory address j.
  std::vector<uint8_t> header(uint32_t j) {
    if (chip->contents().size() >= 4096) return {0xA0, uint8_t(j >> 8), uint8_t(j)};
    return {uint8_t(0xA0 | ((j >> 7) & 0x0E)), uint8_t(j)};
  }
  bool send(const std::vector<uint8_t>& bytes) {
    bool all = true;
    for (uint8_t b : bytes) all = write(b) && all;
    return all;
  }
  bool write_bytes(uint32_t j, const std::vector<uint8_t>& data) {
    start();
    bool ok = send(header(j)) && send(data);
    stop();
    return ok;
  }
  int random_read(uint32_t j) {  // -1 when a byte was not acknowledged
    const auto h = header(j);
    start();
    const bool acked = send(h) && (start(), write(h[0] | 1));
    const int b = acked ? read(false) : -1;
    stop();
    return b;
  }
};

struct TypeCase {
  const char* type;
  uint32_t size;
};

const TypeCase kTypes[] = {
    {"24C02", 256},     {"24C04", 512},     {"24C08", 1024},    {"24C16", 2048},    {"24C32", 4096},
    {"24C65", 8192},    {"24C128", 16384},  {"24C256", 32768},  {"24C512", 65536},
};

TEST(I2cModel, ByteWriteAcknowledgePollingAndRandomRead) {
  for (const auto& c : kTypes) {
    SCOPED_TRACE(c.type);
    I2cBus bus(c.type);
    bus.chip->cycle_lo = 1.0;  // every write cycle lasts the full 5 ms
    ASSERT_EQ(bus.chip->contents().size(), c.size);
    const uint32_t j = c.size - 3;  // top block: block bits or the high address byte count
    EXPECT_TRUE(bus.write_bytes(j, {0x5A}));
    EXPECT_TRUE(bus.chip->busy(bus.t));
    // Acknowledge polling: no acknowledge until the 5 ms write cycle is over.
    int polls = 0;
    for (;;) {
      bus.start();
      const bool ack = bus.write(bus.header(j)[0]);
      bus.stop();
      if (ack) break;
      ++polls;
      bus.wait(500 * kUs);
      ASSERT_LT(polls, 20);
    }
    EXPECT_GE(polls, 8);   // about 5 ms of 0.5 ms pauses
    EXPECT_LE(polls, 10);
    EXPECT_EQ(bus.random_read(j), 0x5A);
    EXPECT_EQ(bus.chip->contents()[j], 0x5A);
    if (c.size > 256) {
      EXPECT_EQ(bus.chip->contents()[j & 0xFF], 0xFF);  // not folded onto block 0
    }
    EXPECT_EQ(bus.chip->violations(), 0);
  }
}

TEST(I2cModel, DeviceSelectBitsAgainstAddressPins) {
  struct Case {
    const char* type;
    uint8_t select;
    bool acked;
  };
  const Case cases[] = {
      {"24C02", 0xA0, true},  {"24C02", 0xA2, false},  // A0 pin is low
      {"24C04", 0xA2, true},  {"24C04", 0xA4, false},  // P0 is a block bit, A1 a pin
      {"24C08", 0xA6, true},  {"24C08", 0xA8, false},
      {"24C16", 0xAE, true},                           // no address pins at all
      {"24C256", 0xA0, true}, {"24C256", 0xA2, false},
      {"24C02", 0xB0, false},                          // not the EEPROM device code
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.select));
    I2cBus bus(c.type);
    bus.start();
    EXPECT_EQ(bus.write(c.select), c.acked);
    bus.stop();
  }
  I2cBus pins("24C02");
  pins.chip->set_address_pins(1);
  pins.start();
  EXPECT_TRUE(pins.write(0xA2));
}

TEST(I2cModel, PageWritesWrapInsideThePage) {
  struct Case {
    const char* type;
    uint32_t start;
    uint16_t page;
  };
  const Case cases[] = {{"24C02", 6, 8}, {"24C16", 0x10E, 16}, {"24C256", 0x1FE, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    I2cBus bus(c.type);
    EXPECT_TRUE(bus.write_bytes(c.start, {1, 2, 3, 4}));
    bus.wait(6 * kMs);
    const auto m = bus.chip->contents();
    const uint32_t base = c.start & ~uint32_t(c.page - 1);
    EXPECT_EQ(m[c.start], 1);
    EXPECT_EQ(m[c.start + 1], 2);
    EXPECT_EQ(m[base], 3);  // wrapped to the start of the page
    EXPECT_EQ(m[base + 1], 4);
    EXPECT_EQ(m[base + c.page], 0xFF);  // the next page is untouched
    EXPECT_EQ(bus.chip->pointer(), base + 2);
  }
}

// Each size has its datasheet page: a page base and page + 1 bytes fill the page and
// wrap the last byte onto the first; the next page is untouched.
TEST(I2cModel, EachSizeWritesItsOwnPage) {
  const struct {
    const char* type;
    uint16_t page;
  } cases[] = {{"24C02", 8},   {"24C04", 16},  {"24C08", 16},  {"24C16", 16}, {"24C32", 32},
               {"24C65", 64},  {"24C128", 64}, {"24C256", 64}, {"24C512", 128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    I2cBus bus(c.type);
    const uint32_t base = 2u * c.page;
    std::vector<uint8_t> data(c.page + 1u);
    for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<uint8_t>(k + 1);
    EXPECT_TRUE(bus.write_bytes(base, data));
    bus.wait(11 * kMs);
    const auto m = bus.chip->contents();
    EXPECT_EQ(m[base], c.page + 1);  // the extra byte wrapped onto the first
    for (uint32_t k = 1; k < c.page; ++k) EXPECT_EQ(m[base + k], k + 1) << k;
    EXPECT_EQ(m[base - 1], 0xFF);
    EXPECT_EQ(m[base + c.page], 0xFF);
  }
}

TEST(I2cModel, PointerSetBySelectAloneAndSequentialReadsWrap) {
  I2cBus bus("24C02");
  std::vector<uint8_t> image(256);
  for (int i = 0; i < 256; ++i) image[i] = static_cast<uint8_t>(i ^ 0x3C);
  bus.chip->load_contents(image);
  bus.start();
  bus.send({0xA0, 0xFE});
  bus.stop();  // right after the address: pointer only, no write cycle
  EXPECT_FALSE(bus.chip->busy(bus.t));
  bus.start();
  ASSERT_TRUE(bus.write(0xA1));
  EXPECT_EQ(bus.read(true), image[0xFE]);
  EXPECT_EQ(bus.read(true), image[0xFF]);
  EXPECT_EQ(bus.read(false), image[0x00]);  // wrapped at the end of the array
  bus.stop();
  EXPECT_EQ(bus.chip->contents(), image);
}

TEST(I2cModel, WritesNeedAStopAfterWholeBytes) {
  {
    I2cBus bus("24C02");
    bus.start();
    bus.send({0xA0, 0x10, 0x77});
    bus.start();  // repeated START instead of STOP
    bus.stop();
    bus.wait(6 * kMs);
    EXPECT_EQ(bus.chip->contents()[0x10], 0xFF);
    EXPECT_TRUE(has_finding(*bus.chip, "repeated START", false));
  }
  {
    I2cBus bus("24C02");
    bus.start();
    bus.send({0xA0, 0x10, 0x77});
    for (int i = 0; i < 3; ++i) {  // three bits of another byte, then STOP
      bus.sda_to(false);
      bus.scl_to(true);
      bus.scl_to(false);
    }
    bus.stop();
    bus.wait(6 * kMs);
    EXPECT_EQ(bus.chip->contents()[0x10], 0xFF);
    EXPECT_FALSE(bus.chip->busy(bus.t));
  }
}

TEST(I2cModel, StartAndStopSeeTheWiredLine) {
  // While the chip holds SDA low for its acknowledge, the board's side toggling
  // changes nothing on the line: no START, no STOP.
  I2cBus bus("24C02");
  bus.start();
  bus.send({0xA0});
  for (int i = 7; i >= 0; --i) {
    bus.sda_to((0x20 >> i) & 1);
    bus.scl_to(true);
    bus.scl_to(false);
  }
  bus.sda_to(true);
  bus.scl_to(true);  // 9th clock high; the chip pulls SDA low
  ASSERT_FALSE(bus.sda());
  bus.sda_to(false);
  bus.sda_to(true);
  bus.scl_to(false);
  EXPECT_TRUE(bus.write(0x99));
  bus.stop();
  bus.wait(6 * kMs);
  EXPECT_EQ(bus.chip->contents()[0x20], 0x99);
}

TEST(I2cModel, WriteProtectAcknowledgesButKeepsTheArray) {
  I2cBus bus("24C08");
  bus.p.pin7 = true;
  EXPECT_TRUE(bus.write_bytes(0x005, {0x11}));
  EXPECT_TRUE(bus.write_bytes(0x3F0, {0x22}));
  EXPECT_FALSE(bus.chip->busy(bus.t));
  bus.wait(6 * kMs);
  EXPECT_EQ(bus.chip->contents()[0x005], 0xFF);
  EXPECT_EQ(bus.chip->contents()[0x3F0], 0xFF);

  bus.chip->set_protect_upper_half(true);  // older parts
  EXPECT_TRUE(bus.write_bytes(0x005, {0x11}));
  bus.wait(6 * kMs);
  EXPECT_TRUE(bus.write_bytes(0x3F0, {0x22}));
  bus.wait(6 * kMs);
  EXPECT_EQ(bus.chip->contents()[0x005], 0x11);
  EXPECT_EQ(bus.chip->contents()[0x3F0], 0xFF);
}

// The write cycle lasts 0.6-1.0 x 5 ms, drawn anew for every write.
TEST(I2cModel, WriteCycleVariesWithinItsRange) {
  I2cBus bus("24C16");
  constexpr Time kStep = 10 * kUs;
  std::set<Time> seen;
  for (uint32_t i = 0; i < 6; ++i) {
    ASSERT_TRUE(bus.write_bytes(16 * i, {0x00}));
    const Time began = bus.t - 2 * kUs;  // STOP
    while (bus.chip->busy(bus.t)) bus.t += kStep;
    bus.wait(0);
    const Time took = bus.t - began;
    EXPECT_GE(took, 3 * kMs);
    EXPECT_LE(took, 5 * kMs + kStep);
    seen.insert(took);
  }
  EXPECT_GT(seen.size(), 2u);
}

TEST(I2cModel, FaultsAndPowerRules) {
  I2cBus bus("24C32");
  bus.chip->set_write_time(12 * kMs);
  bus.chip->cycle_lo = 1.0;
  bus.chip->faults().stuck.push_back({0x100, 0x00, 0x80});
  EXPECT_TRUE(bus.write_bytes(0x100, {0xFF}));
  bus.wait(10 * kMs);
  EXPECT_EQ(bus.random_read(0x100), -1);  // still in its (slow) write cycle
  bus.wait(3 * kMs);
  EXPECT_EQ(bus.random_read(0x100), 0x7F);  // the stuck bit

  EXPECT_TRUE(bus.write_bytes(0x200, {0x12}));
  bus.p.vcc = false;
  bus.wait(kUs);
  EXPECT_TRUE(has_finding(*bus.chip, "power removed during the write cycle", true));
  EXPECT_NE(bus.chip->contents()[0x200], 0x12);
}

}  // namespace
