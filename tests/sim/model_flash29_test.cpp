// 29F flash models driven at their pins: unlock sequences, embedded program and erase
// with their status bits, autoselect, and sequences that fall back to reading.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "sim/flash29.h"
#include "support/pin_driver.h"

using namespace sim;

namespace {

using Cycles = std::vector<std::pair<uint32_t, uint8_t>>;

struct Flash29Socket {
  explicit Flash29Socket(std::string_view name = "29F010", bool fixed_times = true) : chip(make_flash29(name)), d(*chip) {
    if (fixed_times) {  // 7 us, 1 s, 0.5 s a sector
      chip->program_lo = chip->program_hi = 7 * kUs;
      chip->erase_lo = chip->erase_hi = 1.0;
    }
    d.power();
  }
  void send(const Cycles& cycles) {
    for (auto [a, v] : cycles) d.write(a, v);
  }
  void program(uint32_t a, uint8_t v) { send({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}, {a, v}}); }
  void chip_erase() {
    send({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x10}});
  }
  void sector_erase(uint32_t sector_address) {
    send({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}, {sector_address, 0x30}});
  }
  // How long the chip was busy after the rising edge of the last write (the driver
  // waits 2 us after it), to within `step`.
  Time busy_for(Time step) {
    const Time from = d.t - 2 * kUs;
    while (chip->busy(d.t)) d.t += step;
    d.apply();
    return d.t - from;
  }
  std::unique_ptr<Flash29> chip;
  PinDriver d;
};

constexpr uint8_t kDq7 = 0x80, kDq6 = 0x40, kDq5 = 0x20, kDq3 = 0x08, kDq2 = 0x04;

}  // namespace

TEST(Flash29Model, ProgramShowsStatusUntilDone) {
  Flash29Socket r;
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
  Flash29Socket r;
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
    Flash29Socket r;
    r.send(c.cycles);
    r.d.write(0x0400, 0x00);  // would be the data cycle
    r.d.wait(1 * kMs);
    EXPECT_EQ(r.d.read(0x0400), 0xFF);
    EXPECT_FALSE(r.chip->busy(r.d.t));
  }
}

TEST(Flash29Model, UnlockDecodesFifteenAddressBits) {
  Flash29Socket r;
  r.send({{0x1D555, 0xAA}, {0x0AAAA, 0x55}, {0x15555, 0xA0}, {0x40, 0x00}});  // upper bits ignored
  r.d.wait(20 * kUs);
  EXPECT_EQ(r.d.read(0x40), 0x00);
  Flash29Socket narrow;
  narrow.send({{0x0555, 0xAA}, {0x02AA, 0x55}, {0x0555, 0xA0}, {0x40, 0x00}});
  narrow.d.wait(20 * kUs);
  EXPECT_EQ(narrow.d.read(0x40), 0xFF) << "a part decoding A14-A0 needs 5555/2AAA";
  Flash29Socket b_part;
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
    Flash29Socket r(c.name);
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
  Flash29Socket r;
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
  Flash29Socket r;  // 29F010: 16 KB sectors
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

// Each operation's time is drawn from the seed: a byte programs in 7-16 us, a chip
// erase takes 0.5-1.0 s, a sector erase 0.25-0.5 s.
TEST(Flash29Model, OperationTimesAreDrawnWithinTheirRanges) {
  Flash29Socket r("29F010", /*fixed_times=*/false);
  std::set<Time> program;
  for (uint32_t a = 0; a < 16; ++a) {
    r.program(a, 0x00);
    const Time t = r.busy_for(100 * kNs);
    EXPECT_GE(t, 7 * kUs);
    EXPECT_LE(t, 16 * kUs + 100 * kNs);
    program.insert(t);
  }
  EXPECT_GT(program.size(), 4u);

  std::set<Time> erase;
  for (int i = 0; i < 3; ++i) {
    r.chip_erase();
    const Time t = r.busy_for(1 * kMs);
    EXPECT_GE(t, 500 * kMs);
    EXPECT_LE(t, 1001 * kMs);
    erase.insert(t);
  }
  EXPECT_GT(erase.size(), 1u);

  r.sector_erase(0x4000);
  const Time sector = r.busy_for(1 * kMs) - 50 * kUs;  // the window, then the erase
  EXPECT_GE(sector, 250 * kMs);
  EXPECT_LE(sector, 501 * kMs);
}

// DQ2 toggles on reads in a sector being erased; it stands still in the other sectors
// and while a byte programs.
TEST(Flash29Model, Dq2TogglesOnlyInASectorBeingErased) {
  Flash29Socket r;
  r.chip->load_contents(std::vector<uint8_t>(r.chip->size(), 0x00));
  r.program(0x0100, 0x00);
  const uint8_t p1 = r.d.read(0x0100), p2 = r.d.read(0x0100);
  EXPECT_EQ(p1 & kDq2, p2 & kDq2) << "programming";
  r.d.wait(1 * kMs);
  r.sector_erase(0x8000);  // sector 2 of the 29F010
  r.d.wait(100 * kUs);     // past the window: erasing
  ASSERT_TRUE(r.chip->busy(r.d.t));
  const uint8_t in1 = r.d.read(0x8123), in2 = r.d.read(0xBFFF);
  const uint8_t out1 = r.d.read(0x4000), out2 = r.d.read(0x4001);
  EXPECT_NE(in1 & kDq2, in2 & kDq2) << "in the sector being erased";
  EXPECT_EQ(out1 & kDq2, out2 & kDq2) << "in another sector";
  EXPECT_NE(out1 & kDq6, out2 & kDq6) << "DQ6 toggles at any address";
}

// Within the 50 us window only more sector addresses with 30 may follow; any other
// write cancels the erase and the chip reads its array.
TEST(Flash29Model, OtherWriteInTheSectorWindowCancelsTheErase) {
  const struct {
    const char* what;
    uint32_t address;
    uint8_t data;
  } cases[] = {{"reset", 0x0000, 0xF0}, {"a data byte", 0x8000, 0x55}, {"an unlock cycle", 0x5555, 0xAA}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Flash29Socket r;
    r.chip->load_contents(std::vector<uint8_t>(r.chip->size(), 0x00));
    r.sector_erase(0x8000);
    r.d.write(c.address, c.data);  // well within the window
    r.d.wait(100 * kUs);
    EXPECT_FALSE(r.chip->busy(r.d.t));
    EXPECT_EQ(r.d.read(0x8000), 0x00) << "array data, not status";
    r.d.wait(1000 * kMs);
    EXPECT_EQ(r.chip->contents(), std::vector<uint8_t>(r.chip->size(), 0x00));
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
    Flash29Socket r;
    c.inject(r.chip->faults());
    r.chip->load_contents(std::vector<uint8_t>(r.chip->size(), 0x00));
    r.chip_erase();
    r.d.wait(20000 * kMs);
    EXPECT_TRUE(r.chip->timed_out(r.d.t));
    EXPECT_EQ(r.d.read(0x777) & kDq5, kDq5);
  }
}

TEST(Flash29Model, PowerLossDuringAnOperationIsAViolation) {
  Flash29Socket r;
  r.chip_erase();
  r.d.set([](SocketPins& p) { p.vcc = false; });
  EXPECT_EQ(r.chip->violations(), 1);
}
