// Every parallel device has a chip model: fresh, erased, as large as its address pins
// reach. The write cycle the WE-written parts share.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sim/chip.h"
#include "sim/wiring.h"
#include "support/pin_driver.h"

using namespace sim;

TEST(ParallelFactory, EveryParallelDeviceHasAnErasedModel) {
  int parallel = 0;
  for (const Wiring& w : wiring_table()) {
    if (w.kind != SocketKind::Parallel) continue;
    SCOPED_TRACE(w.device);
    ++parallel;
    auto chip = make_parallel_chip(w.device);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->type(), w.device);
    EXPECT_EQ(chip->contents(), std::vector<uint8_t>(1u << w.address_bits, 0xFF));
  }
  EXPECT_GT(parallel, 0);
  for (const char* name : {"", "27C080", "AT29C256", "24C16", "28c256"}) EXPECT_EQ(make_parallel_chip(name), nullptr) << name;
}

TEST(ParallelFactory, ContentsRoundTrip) {
  auto chip = make_parallel_chip("28C65");
  std::vector<uint8_t> image(100, 0x12);
  chip->load_contents(image);
  auto back = chip->contents();
  ASSERT_EQ(back.size(), 8192u);
  EXPECT_EQ(back[99], 0x12);
  EXPECT_EQ(back[100], 0xFF) << "a short file leaves the rest erased";
  chip->load_contents(std::vector<uint8_t>(9000, 0x00));
  EXPECT_EQ(chip->contents(), std::vector<uint8_t>(8192, 0x00)) << "a long file is cut";
}

// OE low inhibits writes: OE falling while CE and WE are low ends the pulse without a
// write, whatever the write would have done.
TEST(WeWrite, OeFallingDuringThePulseWritesNothing) {
  const struct {
    const char* name;
    bool vpp;
    std::vector<std::pair<uint32_t, uint8_t>> before;  // cycles before the cut one
    uint32_t address;
    uint8_t data;
    uint8_t reads;  // at the address afterwards
  } cases[] = {
      {"28C256", false, {}, 0x10, 0x00, 0xFF},
      {"AT29C256  (64)", false, {}, 0x10, 0x00, 0xFF},
      {"29F010", false, {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}}, 0x10, 0x00, 0xFF},
      {"28F256", true, {}, 0x00, 0x90, 0xFF},  // taken, the identifier command reads 89
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto chip = make_parallel_chip(c.name);
    PinDriver d(*chip);
    d.power();
    if (c.vpp) d.vpp(true);
    d.wait(10 * kUs);
    for (auto [a, v] : c.before) d.write(a, v);
    d.drive(c.address, c.data);
    d.wait(1 * kUs);
    d.set([](SocketPins& p) { p.we_n = false; });
    d.wait(1 * kUs);
    d.set([](SocketPins& p) { p.bus_driven = false; p.oe_n = false; });
    d.wait(1 * kUs);
    d.set([](SocketPins& p) { p.we_n = true; });
    d.set([](SocketPins& p) { p.oe_n = true; });
    d.wait(20 * kMs);
    EXPECT_EQ(d.read(c.address), c.reads);
    EXPECT_EQ(chip->violations(), 1);
    if (!chip->findings().empty()) {
      EXPECT_EQ(chip->findings()[0].text, "OE low during a write pulse");
    }
  }
}
