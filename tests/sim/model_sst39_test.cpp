// The SST39SF010A/020A/040 rows of the JEDEC flash model, driven at their pins: their
// ID codes, 4 KB sectors, the times of their datasheet, and status without DQ5.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/flash29.h"
#include "support/pin_driver.h"

using namespace sim;

namespace {

struct SstSocket {
  explicit SstSocket(std::string_view name) : chip(make_flash29(name)), d(*chip) { d.power(); }
  void unlock() {
    d.write(0x5555, 0xAA);
    d.write(0x2AAA, 0x55);
  }
  void program(uint32_t a, uint8_t v) {
    unlock();
    d.write(0x5555, 0xA0);
    d.write(a, v);
  }
  void erase_command(uint32_t a, uint8_t v) {
    unlock();
    d.write(0x5555, 0x80);
    unlock();
    d.write(a, v);
  }
  // How long the chip stays busy from now, to within step.
  Time busy_for(Time step) {
    const Time from = d.t;
    while (chip->busy(d.t)) d.t += step;
    d.apply();
    return d.t - from;
  }
  std::unique_ptr<Flash29> chip;
  PinDriver d;
};

}  // namespace

TEST(Sst39Model, IdCodesAndSizes) {
  struct Case {
    const char* name;
    uint32_t size;
    uint8_t device;
  };
  for (const Case& c : {Case{"SST39SF010A", 128 * 1024, 0xB5}, Case{"SST39SF020A", 256 * 1024, 0xB6},
                        Case{"SST39SF040", 512 * 1024, 0xB7}}) {
    SCOPED_TRACE(c.name);
    SstSocket r(c.name);
    ASSERT_NE(r.chip, nullptr);
    EXPECT_EQ(r.chip->size(), c.size);
    r.unlock();
    r.d.write(0x5555, 0x90);
    EXPECT_EQ(r.d.read(0), 0xBF);
    EXPECT_EQ(r.d.read(1), c.device);
    r.d.write(0, 0xF0);
    EXPECT_EQ(r.d.read(1), 0xFF) << "reads the array again";
  }
}

// A sector erase clears the 4 KB given by A12 and up, and no other byte.
TEST(Sst39Model, SectorEraseClearsFourKilobytes) {
  SstSocket r("SST39SF040");
  r.chip->load_contents(std::vector<uint8_t>(r.chip->size(), 0x00));
  r.erase_command(0x23456, 0x30);
  const Time t = r.busy_for(100 * kUs);
  EXPECT_GE(t, 17 * kMs);
  EXPECT_LE(t, 25 * kMs + 100 * kUs);
  const std::vector<uint8_t> c = r.chip->contents();
  for (uint32_t a : {0x22FFFu, 0x23000u, 0x23FFFu, 0x24000u, 0x03456u}) {
    const bool erased = a >= 0x23000 && a < 0x24000;
    EXPECT_EQ(c[a], erased ? 0xFF : 0x00) << std::hex << a;
  }
}

// Datasheet times: a byte in at most 20 us, a chip erase in 70-100 ms.
TEST(Sst39Model, OperationTimesOfTheDatasheet) {
  SstSocket r("SST39SF010A");
  for (uint32_t a = 0; a < 20; ++a) {
    r.program(a, 0x00);
    const Time t = r.busy_for(1 * kUs) + 2 * kUs;  // the driver waited 2 us after the pulse
    EXPECT_GE(t, 14 * kUs);
    EXPECT_LE(t, 21 * kUs);
  }
  r.erase_command(0x5555, 0x10);
  const Time t = r.busy_for(100 * kUs);
  EXPECT_GE(t, 69 * kMs);
  EXPECT_LE(t, 100 * kMs + 100 * kUs);
  EXPECT_EQ(r.chip->contents(), std::vector<uint8_t>(r.chip->size(), 0xFF));
}

// No DQ5: a 1 programmed over a 0 ends at its time like any byte and leaves the 0; the
// chip then reads its array, with no reset needed.
TEST(Sst39Model, AOneOverAZeroStaysZeroWithoutATimeOut) {
  SstSocket r("SST39SF020A");
  r.program(0x100, 0x0F);
  r.busy_for(1 * kUs);
  r.program(0x100, 0xF0);
  const uint8_t status = r.d.read(0x100);
  EXPECT_EQ(status & 0x20, 0) << "no DQ5";
  r.busy_for(1 * kUs);
  EXPECT_FALSE(r.chip->timed_out(r.d.t));
  EXPECT_EQ(r.d.read(0x100), 0x00);
  r.program(0x101, 0x3C);  // takes commands at once
  r.busy_for(1 * kUs);
  EXPECT_EQ(r.d.read(0x101), 0x3C);
}
