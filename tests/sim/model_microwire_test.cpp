// The 93Cxx models driven through CS, SK, DI and DO.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/microwire.h"
#include "support/findings.h"
#include "support/pin_driver.h"

namespace {

using sim::Microwire;
using sim::Time;

using sim::kMs;
using sim::kUs;

// A Microwire master: DI set while SK is low, 2 us between changes.
struct MwBus : SerialPinDriver<Microwire> {
  explicit MwBus(const char* type) : SerialPinDriver(type, 2 * kUs) {
    p.vcc = true;
    p.data = false;
    wait(kMs);
  }
  bool dout() { return chip->serial_out(t); }
  void cs(bool level) {
    p.cs = level;
    step();
  }
  void bits(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      p.data = (value >> i) & 1;
      step();
      p.clock = true;
      step();
      p.clock = false;
      step();
    }
    p.data = false;
  }
  uint32_t clock_in(int n) {  // DO sampled while SK is high
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      p.clock = true;
      step();
      v = v << 1 | (dout() ? 1 : 0);
      p.clock = false;
      step();
    }
    return v;
  }

  // Start bit, opcode and address field as one frame of 3 + address bits.
  int abits() const { return chip->x16() ? (size() == 128 ? 6 : 8) : (size() == 128 ? 7 : 9); }
  size_t size() const { return chip->contents().size(); }
  uint32_t frame(uint32_t opcode, uint32_t field) const { return (4u | opcode) << abits() | field; }
  void instruction(uint32_t opcode, uint32_t field, int data_bits = 0, uint32_t data = 0) {
    cs(true);
    bits(frame(opcode, field), 3 + abits());
    if (data_bits) bits(data, data_bits);
    cs(false);
  }
  uint32_t top(uint32_t two) const { return two << (abits() - 2); }  // 00-instructions
  void ewen() { instruction(0, top(3)); }
  void ewds() { instruction(0, top(0)); }
  void eral() { instruction(0, top(2)); }
  void wral(uint32_t v) { instruction(0, top(1), chip->x16() ? 16 : 8, v); }
  void write(uint32_t a, uint32_t v) { instruction(1, a, chip->x16() ? 16 : 8, v); }
  void erase(uint32_t a) { instruction(3, a); }
  // READ: returns the dummy bit in bit 16 (or 8) above the word.
  uint32_t read(uint32_t a, int leading_zeros = 0) {
    const int w = chip->x16() ? 16 : 8;
    cs(true);
    bits(frame(2, a), 3 + abits() + leading_zeros);
    const uint32_t dummy = dout() ? 1 : 0;
    const uint32_t v = clock_in(w);
    cs(false);
    return dummy << w | v;
  }
  bool status_after_cs_toggle() {  // CS low, then high again: DO = ready
    cs(false);
    cs(true);
    return dout();
  }
};

struct FrameCase {
  const char* type;
  bool x16;
  uint32_t address;   // as sent
  uint32_t index;     // byte (x8) or word (x16) it reaches
};

TEST(MicrowireModel, ReadGivesDummyZeroThenDataMsbFirst) {
  const FrameCase cases[] = {
      {"93C46A", false, 0x55, 0x55}, {"93C46B", true, 0x2A, 0x2A}, {"93C46", true, 0x3F, 0x3F},
      {"93C56", false, 0x1A5, 0xA5},  // top address bit is don't-care
      {"93C56", true, 0xC5, 0x45},     {"93C66", false, 0x1A5, 0x1A5}, {"93C66", true, 0xC5, 0xC5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.x16 ? " x16" : " x8"));
    MwBus bus(c.type);
    bus.chip->set_x16(c.x16);
    std::vector<uint8_t> image(bus.size());
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37 + 11);
    bus.chip->load_contents(image);
    const uint32_t expect = c.x16 ? (image[2 * c.index] << 8 | image[2 * c.index + 1]) : image[c.index];
    EXPECT_EQ(bus.read(c.address), expect);  // dummy bit 0 on top
    // Zeros before the start bit are ignored (the 93C66 frame of 13 bits).
    EXPECT_EQ(bus.read(c.address, 1), expect);
  }
}

TEST(MicrowireModel, SequentialReadContinuesIntoTheNextWord) {
  MwBus bus("93C46A");
  std::vector<uint8_t> image(128);
  for (int i = 0; i < 128; ++i) image[i] = static_cast<uint8_t>(0xF0 ^ i);
  bus.chip->load_contents(image);
  bus.cs(true);
  bus.bits(bus.frame(2, 127), 10);
  EXPECT_FALSE(bus.dout());
  EXPECT_EQ(bus.clock_in(8), image[127]);
  EXPECT_EQ(bus.clock_in(8), image[0]);  // wraps to the first byte
  bus.cs(false);
}

TEST(MicrowireModel, PowersUpWriteDisabled) {
  MwBus bus("93C46");
  bus.write(3, 0x1234);
  bus.wait(10 * kMs);
  EXPECT_EQ(bus.read(3) & 0xFFFF, 0xFFFF);
  EXPECT_TRUE(has_finding(*bus.chip, "write-disabled", false));
  bus.ewen();
  EXPECT_TRUE(bus.chip->write_enabled());
  bus.write(3, 0x1234);
  bus.wait(10 * kMs);
  EXPECT_EQ(bus.read(3), 0x1234u);
  EXPECT_EQ(bus.chip->contents()[6], 0x12);  // high byte first in the image
  EXPECT_EQ(bus.chip->contents()[7], 0x34);
  bus.ewds();
  bus.erase(3);
  bus.wait(10 * kMs);
  EXPECT_EQ(bus.read(3), 0x1234u);
  // EWEN does not survive a power cycle.
  bus.ewen();
  bus.p.vcc = false;
  bus.wait(kMs);
  bus.p.vcc = true;
  bus.wait(kMs);
  EXPECT_FALSE(bus.chip->write_enabled());
}

struct BusyCase {
  const char* type;
  bool on_cs_fall;
};

TEST(MicrowireModel, WriteShowsBusyThenReadyOnDo) {
  for (const BusyCase c : {BusyCase{"93C66", false}, BusyCase{"93C46A", true}}) {
    SCOPED_TRACE(c.type);
    MwBus bus(c.type);
    bus.chip->set_cycle_on_cs_fall(c.on_cs_fall);
    bus.chip->set_write_time(3 * kMs);
    bus.ewen();
    bus.cs(true);
    bus.bits(bus.frame(1, 5), 3 + bus.abits());
    bus.bits(0x00, 8);
    EXPECT_TRUE(bus.dout());  // CS has not been toggled yet: DO floats
    EXPECT_FALSE(bus.status_after_cs_toggle());
    bus.wait(kMs);
    EXPECT_FALSE(bus.dout());
    bus.cs(false);
    bus.write(6, 0x00);  // during the cycle: ignored
    EXPECT_TRUE(has_finding(*bus.chip, "during a write cycle", false));
    bus.cs(true);
    EXPECT_FALSE(bus.dout());  // still busy
    bus.wait(2 * kMs);
    EXPECT_TRUE(bus.dout());  // ready
    bus.cs(false);
    EXPECT_EQ(bus.chip->contents()[5], 0x00);
    EXPECT_EQ(bus.chip->contents()[6], 0xFF);
  }
}

TEST(MicrowireModel, EraseAllAndWriteAll) {
  for (bool x16 : {false, true}) {
    SCOPED_TRACE(x16 ? "x16" : "x8");
    MwBus bus("93C56");
    bus.chip->set_x16(x16);
    bus.chip->load_contents(std::vector<uint8_t>(256, 0x00));
    bus.ewen();
    bus.eral();
    bus.wait(10 * kMs);
    EXPECT_EQ(bus.chip->contents(), std::vector<uint8_t>(256, 0xFF));
    bus.wral(x16 ? 0xA55A : 0x5A);
    bus.wait(20 * kMs);
    const auto m = bus.chip->contents();
    EXPECT_EQ(m[0], x16 ? 0xA5 : 0x5A);
    EXPECT_EQ(m[255], 0x5A);
    bus.erase(1);
    bus.wait(10 * kMs);
    EXPECT_EQ(bus.chip->contents()[x16 ? 2 : 1], 0xFF);
    EXPECT_EQ(bus.chip->contents()[0], x16 ? 0xA5 : 0x5A);
    EXPECT_EQ(bus.chip->violations(), 0);
  }
}

// Self-timed cycles last 0.6-1.0 of their longest time: WRITE 2 ms, ERAL 6 ms, WRAL
// 15 ms; each is drawn anew.
TEST(MicrowireModel, CycleTimesVaryWithinTheirRanges) {
  const struct {
    const char* what;
    void (*run)(MwBus&);
    Time lo, hi;
  } cases[] = {
      {"WRITE", [](MwBus& b) { b.write(5, 0x1234); }, 1200 * kUs, 2 * kMs},
      {"ERAL", [](MwBus& b) { b.eral(); }, 3600 * kUs, 6 * kMs},
      {"WRAL", [](MwBus& b) { b.wral(0x1234); }, 9 * kMs, 15 * kMs},
  };
  constexpr Time kStep = 10 * kUs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MwBus bus("93C46");
    bus.ewen();
    std::set<Time> seen;
    for (int i = 0; i < 4; ++i) {
      c.run(bus);
      const Time began = bus.t - 4 * kUs;  // the last bit's SK rising edge
      while (bus.chip->busy(bus.t)) bus.t += kStep;
      bus.wait(0);
      const Time took = bus.t - began;
      EXPECT_GE(took, c.lo);
      EXPECT_LE(took, c.hi + kStep);
      seen.insert(took);
    }
    EXPECT_GT(seen.size(), 1u);
  }
}

// Stuck bits show in what the chip reads out and in its contents alike.
TEST(MicrowireModel, StuckBitsReadInContentsToo) {
  MwBus bus("93C46A");
  bus.chip->load_contents(std::vector<uint8_t>(128, 0x55));
  bus.chip->faults().stuck.push_back({9, 0x80, 0x01});  // bit 7 reads 1, bit 0 reads 0
  EXPECT_EQ(bus.read(9), 0xD4u);
  EXPECT_EQ(bus.chip->contents()[9], 0xD4);
  EXPECT_EQ(bus.chip->contents()[8], 0x55);
}

TEST(MicrowireModel, CutInstructionsAndPowerLoss) {
  MwBus bus("93C46A");
  bus.ewen();
  bus.cs(true);
  bus.bits(bus.frame(1, 9), 10);
  bus.bits(0x3, 4);  // half the data byte
  bus.cs(false);
  bus.wait(10 * kMs);
  EXPECT_EQ(bus.chip->contents()[9], 0xFF);
  EXPECT_TRUE(has_finding(*bus.chip, "inside an instruction", false));

  bus.write(9, 0x42);
  bus.p.vcc = false;
  bus.wait(kUs);
  EXPECT_TRUE(has_finding(*bus.chip, "power removed during a write cycle", true));
  EXPECT_NE(bus.chip->contents()[9], 0x42);
}

}  // namespace
