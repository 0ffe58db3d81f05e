// 28C EEPROM models driven at their pins: the write cycle with its status reads, the
// page-load window, software data protection, and the writes the chip refuses.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "sim/chip.h"
#include "sim/eeprom28.h"
#include "support/pin_driver.h"

using namespace sim;

namespace {

// A new socket starts from a blank array, so a cell that reads 0xFF was not written unless a test
// loaded other contents first.
struct Eeprom28Socket {
  explicit Eeprom28Socket(std::string_view name = "28C256") : chip(make_eeprom28(name)), d(*chip) {
    chip->busy_lo = chip->busy_hi = 1.0;  // every cycle lasts tWC (5 ms)
    d.power();
  }
  // Waits a fixed time and does not poll. After the last byte come the 150 us load window and the
  // 5 ms cycle, 5.15 ms together, which 6 ms covers. A lengthened cycle needs its own waits, as in
  // InjectedFaults.
  void wait_ready() { d.wait(6 * kMs); }
  // Must stay declared before d: members are initialised in declaration order, and d is built from
  // *chip.
  std::unique_ptr<Eeprom28> chip;
  PinDriver d;
};

}  // namespace

TEST(Eeprom28Model, WriteCycleGivesPollingStatusThenTheData) {
  Eeprom28Socket r;
  r.d.write(0x1234, 0x3C);
  r.d.wait(200 * kUs);  // load window over: the cycle runs
  ASSERT_TRUE(r.chip->busy(r.d.t));
  // The order of the three reads matters, because each status read flips D6. The third uses
  // another address to show that the toggle follows reads, not addresses.
  const uint8_t s1 = r.d.read(0x1234), s2 = r.d.read(0x1234), s3 = r.d.read(0x0000);
  EXPECT_EQ(s1 & 0x80, 0x80) << "D7 inverted (0x3C has D7 = 0)";
  EXPECT_NE(s1 & 0x40, s2 & 0x40) << "D6 toggles from read to read";
  EXPECT_EQ(s1 & 0x40, s3 & 0x40);
  r.d.write(0x1234, 0x00);  // ignored while busy
  r.d.write(0x2000, 0x11);
  r.wait_ready();
  EXPECT_FALSE(r.chip->busy(r.d.t));
  // Would be 0x00 had the write during the cycle been taken. The write to 0x2000 is likewise
  // dropped, not queued until the chip is ready.
  EXPECT_EQ(r.d.read(0x1234), 0x3C);
  EXPECT_EQ(r.d.read(0x2000), 0xFF);
}

TEST(Eeprom28Model, PageLoadWindow) {
  struct Case {
    const char* what;
    Time gap;          // from the rising edge of one byte to the next byte's falling edge
    uint8_t second;    // what the second byte's cell holds afterwards
  };
  // 148 and 152 us bracket the 150 us limit. A late second byte is lost and starts no cycle of its
  // own, so its cell keeps the blank 0xFF.
  const Case cases[] = {
      {"both bytes in one load", 100 * kUs, 0x22},
      {"148 us: still one load", 148 * kUs, 0x22},
      {"152 us: the cycle has begun, second byte ignored", 152 * kUs, 0xFF},
      {"the gap started the cycle: second byte ignored", 200 * kUs, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Eeprom28Socket r;
    r.d.write(0x0100, 0x11, 1 * kUs, c.gap - 1 * kUs);  // the next write sets up for 1 us
    r.d.write(0x0101, 0x22);
    r.d.wait(100 * kUs);
    r.wait_ready();
    EXPECT_EQ(r.d.read(0x0100), 0x11);
    EXPECT_EQ(r.d.read(0x0101), c.second);
    EXPECT_EQ(r.d.read(0x0102), 0xFF) << "bytes not loaded keep their contents";
  }
}

// At their defaults the internal write cycle lasts 0.6-1.0 x 5 ms (28C) or 0.5-1.0 x
// 10 ms (AT29C), drawn anew for every cycle.
TEST(PageWriteModel, CycleTimeVariesWithinItsRange) {
  const struct {
    const char* name;
    Time lo, hi;
  } cases[] = {{"28C256", 3 * kMs, 5 * kMs}, {"AT29C256  (64)", 5 * kMs, 10 * kMs}};
  // Polling resolution. The end of a cycle is noticed up to one step late, hence the extra kStep
  // on the upper bound below.
  constexpr Time kStep = 10 * kUs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Chip> made = make_parallel_chip(c.name);
    auto* chip = dynamic_cast<PageWriteChip*>(made.get());
    ASSERT_NE(chip, nullptr);
    PinDriver d(*chip);
    d.power();
    std::set<Time> seen;
    for (uint32_t i = 0; i < 8; ++i) {
      // Each pass writes to a different 64-byte page. With no gap after the pulse, d.t is left at
      // the rising WE edge, from which the load window is counted.
      d.write(0x40 * i, static_cast<uint8_t>(i), 1 * kUs, 0);
      const Time cycle_start = d.t + 150 * kUs;  // the load window after the rising edge
      d.wait(151 * kUs);
      ASSERT_TRUE(chip->busy(d.t));
      while (chip->busy(d.t)) d.t += kStep;
      // The loop advances d.t directly, so the driver has to apply the new time before the next
      // write.
      d.apply();
      const Time took = d.t - cycle_start;
      EXPECT_GE(took, c.lo);
      EXPECT_LE(took, c.hi + kStep);
      seen.insert(took);
    }
    EXPECT_GT(seen.size(), 2u) << "the cycle time is drawn anew";
  }
}

TEST(Eeprom28Model, OnlyLoadedBytesAreWrittenBothWays) {
  Eeprom28Socket r;
  // Starting from zeros makes 0xA5 need bits going 0 -> 1, which only an erase can give.
  // Neighbours still at 0x00 show that the erase did not cover the whole page.
  r.chip->load_contents(std::vector<uint8_t>(0x8000, 0x00));
  r.d.write(0x0041, 0xA5);
  r.wait_ready();
  EXPECT_EQ(r.d.read(0x0040), 0x00);
  EXPECT_EQ(r.d.read(0x0041), 0xA5) << "erase before write is built in";
  EXPECT_EQ(r.d.read(0x0042), 0x00);
}

TEST(Eeprom28Model, ByteForAnotherPageLandsInTheLoadedPage) {
  Eeprom28Socket r;  // 64-byte pages
  r.d.write(0x0040, 0x01);
  // The first byte fixed the page at 0x0040; only the low six address bits of this one count, 0x85
  // & 0x3F = 5. It is stored there and also counted as a violation.
  r.d.write(0x0085, 0x02);  // page 2, offset 5: goes to 0x0045
  r.wait_ready();
  EXPECT_EQ(r.d.read(0x0045), 0x02);
  EXPECT_EQ(r.d.read(0x0085), 0xFF);
  EXPECT_EQ(r.chip->violations(), 1);
}

TEST(Eeprom28Model, WritesTheChipRefuses) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture; all they need comes
    // through the socket.
    void (*drive)(Eeprom28Socket&);
    int violations;
  };
  const Case cases[] = {
      {"within 5 ms of power-up",
       [](Eeprom28Socket& r) {
         r.d.set([](SocketPins& p) { p.vcc = false; });
         r.d.wait(1 * kMs);
         r.d.set([](SocketPins& p) { p.vcc = true; });
         // The write comes 3 ms after Vcc returns, inside the 5 ms lockout.
         r.d.wait(3 * kMs);
         r.d.write(0x10, 0x00);
       },
       0},
      {"unpowered",
       [](Eeprom28Socket& r) {
         r.d.set([](SocketPins& p) { p.vcc = false; });
         r.d.write(0x10, 0x00);
       },
       1},
      {"OE low",
       [](Eeprom28Socket& r) {
         r.d.drive(0x10, 0x00);
         // Both strobes move in one step, here and on release, so the chip is never shown WE low
         // with OE high, which would be an ordinary write.
         r.d.set([](SocketPins& p) { p.oe_n = false; p.we_n = false; });
         r.d.wait(1 * kUs);
         r.d.set([](SocketPins& p) { p.we_n = true; p.oe_n = true; });
       },
       0},
      {"CE high",
       [](Eeprom28Socket& r) {
         r.d.set([](SocketPins& p) { p.ce_n = true; });
         r.d.write(0x10, 0x00);
         r.d.set([](SocketPins& p) { p.ce_n = false; });
       },
       0},
      {"a 10 ns glitch on WE", [](Eeprom28Socket& r) { r.d.write(0x10, 0x00, 10 * kNs); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Eeprom28Socket r;
    c.drive(r);
    // Only the unpowered case needs this, as its cell could not be read back otherwise. The 20 ms
    // that follow outlast the power-up lockout and a full cycle, so a write accepted by mistake
    // would show up.
    r.d.set([](SocketPins& p) { p.vcc = true; });
    r.d.wait(20 * kMs);
    EXPECT_EQ(r.d.read(0x10), 0xFF);
    EXPECT_EQ(r.chip->violations(), c.violations);
  }
}

TEST(Eeprom28Model, AddressChangeDuringWritePulse) {
  Eeprom28Socket r;
  r.d.drive(0x10, 0x00);
  r.d.set([](SocketPins& p) { p.we_n = false; });
  r.d.set([](SocketPins& p) { p.address = 0x11; });
  r.d.set([](SocketPins& p) { p.we_n = true; });
  // Has to be an ASSERT: it stops the test before findings()[0] is read from an empty list.
  ASSERT_EQ(r.chip->violations(), 1);
  EXPECT_EQ(r.chip->findings()[0].text, "address changed during a write pulse");
}

// Protection on: a write without the prefix keeps the chip busy but writes nothing.
TEST(Eeprom28Model, SoftwareDataProtection) {
  for (const char* name : {"28C256", "28C65"}) {  // the 8 KB part decodes 1555/0AAA
    SCOPED_TRACE(name);
    Eeprom28Socket r(name);
    // Masking with size - 1 drops the address lines the part lacks: for 8 KB, 0x5555 & 0x1FFF =
    // 0x1555 and 0x2AAA & 0x1FFF = 0x0AAA. At 32 KB both stay as they are.
    const uint32_t u1 = 0x5555 & (r.chip->size() - 1), u2 = 0x2AAA & (r.chip->size() - 1);
    // The data byte must follow 0xA0 within the load window. The same sequence also switches
    // protection on, so the first call changes the chip's state for the steps after it.
    auto prefixed = [&](uint32_t a, uint8_t v) {
      r.d.write(u1, 0xAA);
      r.d.write(u2, 0x55);
      r.d.write(u1, 0xA0);
      r.d.write(a, v);
      r.wait_ready();
    };
    prefixed(0x0100, 0x01);
    EXPECT_TRUE(r.chip->protection);
    EXPECT_EQ(r.d.read(0x0100), 0x01);
    EXPECT_EQ(r.d.read(u1), 0xFF) << "command bytes are not stored";

    r.d.write(0x0101, 0x02);
    r.d.wait(200 * kUs);
    EXPECT_TRUE(r.chip->busy(r.d.t)) << "an unprefixed write still runs a cycle";
    r.wait_ready();
    EXPECT_EQ(r.d.read(0x0101), 0xFF);

    r.d.set([](SocketPins& p) { p.vcc = false; });  // survives a power cycle
    r.d.wait(1 * kMs);
    r.d.power();
    r.d.write(0x0101, 0x02);
    r.wait_ready();
    EXPECT_EQ(r.d.read(0x0101), 0xFF);
    // The same cell takes the same byte once prefixed, so the refusals above came from protection.
    prefixed(0x0101, 0x02);
    EXPECT_EQ(r.d.read(0x0101), 0x02);

    // The value picks the address: 0x55 goes to u2, the rest to u1. No data byte follows, yet
    // protection goes off, whereas the AT29C models need a sector load after the sequence.
    for (uint8_t v : {0xAA, 0x55, 0x80, 0xAA, 0x55, 0x20}) r.d.write(v == 0x55 ? u2 : u1, v);
    r.wait_ready();
    EXPECT_FALSE(r.chip->protection);
    r.d.write(0x0102, 0x03);
    r.wait_ready();
    EXPECT_EQ(r.d.read(0x0102), 0x03);
    EXPECT_EQ(r.chip->violations(), 0);
  }
}

TEST(Eeprom28Model, UnfinishedCommandIsData) {
  Eeprom28Socket r;
  r.d.write(0x5555, 0xAA);  // could begin the prefix; the window ends it as a data byte
  r.wait_ready();
  EXPECT_EQ(r.d.read(0x5555), 0xAA);
}

TEST(Eeprom28Model, InjectedFaults) {
  Eeprom28Socket r;
  r.chip->faults().write_time_factor = 3.0;
  // The second value holds bits stuck at 1, the third bits stuck at 0, so 0xFF reads back as 0x7F.
  r.chip->faults().stuck.push_back({0x30, 0x00, 0x80});  // D7 never set
  r.d.write(0x30, 0xFF);
  r.d.wait(200 * kUs);
  // About 10.2 ms after the write the 3 x 5 ms cycle is still running; the next 6 ms reach 16.2
  // ms, past its end at 15.15 ms.
  r.d.wait(10 * kMs);
  EXPECT_TRUE(r.chip->busy(r.d.t)) << "15 ms cycle";
  r.d.wait(6 * kMs);
  EXPECT_EQ(r.d.read(0x30), 0x7F);
}

// The protection sequences are a page load: a gap longer than the load window between
// two of their bytes ends the load there, its bytes become data, and the protection
// state stays. Within the window both sequences take, with or without a data byte.
TEST(Eeprom28Model, ProtectionSequencesOnlyWithinTheLoadWindow) {
  const uint8_t disable[] = {0xAA, 0x55, 0x80, 0xAA, 0x55, 0x20};
  const uint8_t enable[] = {0xAA, 0x55, 0xA0};
  struct Case {
    const char* what;
    bool start_protected;
    bool disabling;
    int cut_after;  // the byte after which the gap comes (-1: none)
    Time gap;
    bool protected_after;
  };
  const Case cases[] = {
      {"disable in one load", true, true, -1, 0, false},
      {"disable, 140 us gaps", true, true, -1, 140 * kUs, false},
      {"disable cut after its third byte", true, true, 2, 160 * kUs, true},
      {"disable cut after its fifth byte", true, true, 4, 160 * kUs, true},
      {"enable alone", false, false, -1, 0, true},
      {"enable cut after its second byte", false, false, 1, 160 * kUs, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Eeprom28Socket r;
    r.chip->protection = c.start_protected;
    const uint8_t* bytes = c.disabling ? disable : enable;
    const int n = c.disabling ? 6 : 3;
    for (int i = 0; i < n; ++i) {
      const Time gap = (c.cut_after < 0 || i == c.cut_after) ? c.gap : 0;
      r.d.write(bytes[i] == 0x55 ? 0x2AAA : 0x5555, bytes[i], 1 * kUs, std::max<Time>(gap, 2 * kUs));
    }
    r.d.wait(200 * kUs);
    r.wait_ready();
    r.wait_ready();
    EXPECT_EQ(r.chip->protection, c.protected_after);
    if (c.start_protected) {
      EXPECT_EQ(r.d.read(0x5555), 0xFF) << "a protected chip stores no byte of a cut load";
    }
  }
}
