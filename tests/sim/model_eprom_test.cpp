// UV EPROM models driven at their pins: program pulses as each pinout takes them,
// pulses without Vpp, accumulated pulse time, bits only going 1 -> 0, and the ways a
// wrong driver fails.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/eprom.h"
#include "support/pin_driver.h"

using namespace sim;

namespace {

struct EpromSocket {
  explicit EpromSocket(std::string_view name) : chip(make_eprom(name)), d(*chip) {
    d.set([](SocketPins& p) { p.vcc = true; p.ce_n = true; p.pgm_n = true; });
    d.wait(1 * kMs);
  }

  // One program pulse of `width`, on the pin this pinout programs with; Vpp as given.
  void pulse(uint32_t address, uint8_t data, Time width, bool with_vpp = true) {
    const bool pgm = kind == EpromPinout::PgmPulse;
    d.set([&](SocketPins& p) {
      p.vpp = with_vpp;
      p.ce_n = !pgm;  // PGM parts: CE tied low; CE parts: CE high between pulses
      p.pgm_n = true;
      p.address = address;
    });
    d.drive(address, data);
    d.wait(2 * kUs);
    d.set([&](SocketPins& p) { (pgm ? p.pgm_n : p.ce_n) = false; });
    d.wait(width);
    d.set([&](SocketPins& p) { (pgm ? p.pgm_n : p.ce_n) = true; });
    d.wait(2 * kUs);
  }
  // Verify read: Vpp removed, CE and OE low.
  uint8_t read(uint32_t address) {
    d.set([](SocketPins& p) { p.vpp = false; p.ce_n = false; p.pgm_n = true; });
    return d.read(address);
  }

  std::unique_ptr<Eprom> chip;
  PinDriver d;
  EpromPinout kind = EpromPinout::CePulse;
};

struct PinoutCase {
  const char* name;
  EpromPinout kind;
};

const PinoutCase kPinouts[] = {
    {"27C256", EpromPinout::CePulse},  {"27C040", EpromPinout::CePulse}, {"27C64", EpromPinout::PgmPulse},
    {"27C010", EpromPinout::PgmPulse}, {"27C512", EpromPinout::CeOeVpp}, {"2732", EpromPinout::CeOeVpp},
    {"2764", EpromPinout::PgmPulse},   {"27256", EpromPinout::CePulse},
};

}  // namespace

TEST(EpromModel, PulseProgramsOnlyWithVpp) {
  for (const PinoutCase& c : kPinouts) {
    SCOPED_TRACE(c.name);
    EpromSocket r(c.name);
    r.kind = c.kind;
    r.chip->set_thresholds(500 * kUs, 500 * kUs);
    r.pulse(0x123, 0x00, 10 * kMs, /*with_vpp=*/false);
    EXPECT_EQ(r.read(0x123), 0xFF) << "a pulse without Vpp changes nothing";
    r.pulse(0x123, 0x5A, 1 * kMs);
    EXPECT_EQ(r.read(0x123), 0x5A);
    EXPECT_EQ(r.read(0x124), 0xFF);
    EXPECT_EQ(r.chip->violations(), 0);
  }
}

TEST(EpromModel, BitsClearOnceTheirPulseTimeAddsUp) {
  EpromSocket r("27C256");
  r.chip->set_thresholds(300 * kUs, 300 * kUs);
  const struct {
    Time width;
    uint8_t after;
  } steps[] = {{100 * kUs, 0xFF}, {100 * kUs, 0xFF}, {100 * kUs, 0x00}};
  for (const auto& s : steps) {
    r.pulse(0x40, 0x00, s.width);
    EXPECT_EQ(r.read(0x40), s.after);
  }
}

TEST(EpromModel, SeededThresholdsMakeSomeBytesNeedMorePulses) {
  EpromSocket r("27C256");  // CMOS: 100-400 us a bit
  int done_after_one = 0;
  for (uint32_t a = 0; a < 64; ++a) {
    r.pulse(a, 0x00, 150 * kUs);
    done_after_one += r.read(a) == 0x00;
  }
  EXPECT_GT(done_after_one, 0);
  EXPECT_LT(done_after_one, 64);
  for (uint32_t a = 0; a < 64; ++a) r.pulse(a, 0x00, 250 * kUs);
  for (uint32_t a = 0; a < 64; ++a) EXPECT_EQ(r.read(a), 0x00) << a;

  // The same seed gives the same cells; another seed other ones.
  EpromSocket same("27C256"), other("27C256");
  other.chip->faults().seed = 99;
  int differ = 0;
  for (uint32_t a = 0; a < 64; ++a) {
    EXPECT_EQ(same.chip->threshold(a, 3), r.chip->threshold(a, 3));
    differ += other.chip->threshold(a, 3) != r.chip->threshold(a, 3);
  }
  EXPECT_GT(differ, 0);
}

TEST(EpromModel, BitsOnlyGoFromOneToZeroUntilUvLight) {
  EpromSocket r("27C64");
  r.kind = EpromPinout::PgmPulse;
  r.pulse(0x10, 0x0F, 1 * kMs);
  r.pulse(0x10, 0xF0, 1 * kMs);  // asks for ones where zeros are: stays 0
  EXPECT_EQ(r.read(0x10), 0x00);
  r.chip->uv_erase();
  EXPECT_EQ(r.read(0x10), 0xFF);
}

TEST(EpromModel, NmosPartsNeedMilliseconds) {
  EpromSocket r("2764");  // NMOS: 1-5 ms a bit
  r.kind = EpromPinout::PgmPulse;
  r.pulse(0, 0x00, 500 * kUs);
  EXPECT_EQ(r.read(0), 0xFF);
  r.pulse(0, 0x00, 5 * kMs);
  EXPECT_EQ(r.read(0), 0x00);
}

// Pin 27 is PGM on the 27C64 but A14 on the 27C256, which programs on CE: each part
// programs on its own pulse pin, and pulsing the other does nothing.
TEST(EpromModel, Pin27IsAnAddressOnThe27C256) {
  enum class On { Pin27, Ce };
  const struct {
    const char* name;
    bool pin27_is_pgm;
    On pulse;
    uint8_t after;
  } cases[] = {
      {"27C64", true, On::Pin27, 0x00},  {"27C64", true, On::Ce, 0xFF},
      {"27C256", false, On::Pin27, 0xFF}, {"27C256", false, On::Ce, 0x00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.pulse == On::Pin27 ? " pin 27" : " CE"));
    EpromSocket r(c.name);
    r.chip->set_thresholds(100 * kUs, 100 * kUs);
    // Pin 27 pulses with CE where the part keeps it (low on a PGM part, high on the
    // 27C256); CE pulses with PGM high.
    const bool ce_idle_high = c.pulse == On::Ce || !c.pin27_is_pgm;
    r.d.set([&](SocketPins& p) { p.vpp = true; p.pgm_n = true; p.ce_n = ce_idle_high; });
    r.d.drive(0x0100, 0x00);
    r.d.wait(10 * kUs);
    auto pin27 = [&](bool high) {
      r.d.set([&](SocketPins& p) {
        p.pgm_n = high;
        if (!c.pin27_is_pgm) p.address = high ? (p.address | 0x4000u) : (p.address & ~0x4000u);
      });
    };
    if (c.pulse == On::Pin27) {
      for (int i = 0; i < 5; ++i) {
        pin27(false);
        r.d.wait(1 * kMs);
        pin27(true);
        r.d.wait(10 * kUs);
      }
    } else {
      r.d.set([](SocketPins& p) { p.ce_n = false; });
      r.d.wait(100 * kUs);
      r.d.set([](SocketPins& p) { p.ce_n = true; });
      r.d.wait(10 * kUs);
    }
    EXPECT_EQ(r.read(0x0100), c.after);
    if (!c.pin27_is_pgm) {
      EXPECT_EQ(r.read(0x4100), 0xFF) << "nor at the address pin 27 selects";
    }
    EXPECT_EQ(r.chip->violations(), 0);
  }
}

// Address, data, Vpp and OE must be steady 2 us before the program pulse starts.
TEST(EpromModel, ShortSetupBeforeAPulseWarns) {
  SocketPins ready;  // set up for a pulse on CE
  ready.vcc = true;
  ready.vpp = true;
  ready.bus_driven = true;
  ready.bus = 0x0F;
  ready.address = 0x21;
  const struct {
    const char* what;
    void (*before)(SocketPins&);  // the level that changes to the ready one
    Time lead;                    // from the change to CE falling
    bool warns;
  } cases[] = {
      {"address", [](SocketPins& p) { p.address = 0x20; }, 1 * kUs, true},
      {"data", [](SocketPins& p) { p.bus = 0x00; }, 1 * kUs, true},
      {"Vpp", [](SocketPins& p) { p.vpp = false; }, 1 * kUs, true},
      {"OE", [](SocketPins& p) { p.oe_n = false; }, 1 * kUs, true},
      {"all four, 2 us ahead",
       [](SocketPins& p) {
         p.address = 0x20;
         p.bus = 0x00;
         p.vpp = false;
         p.oe_n = false;
       },
       2 * kUs, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EpromSocket r("27C256");
    SocketPins before = ready;
    c.before(before);
    r.d.set([&](SocketPins& p) { p = before; });
    r.d.wait(10 * kUs);
    r.d.set([&](SocketPins& p) { p = ready; });
    r.d.wait(c.lead);
    r.d.set([](SocketPins& p) { p.ce_n = false; });
    r.d.wait(100 * kUs);
    r.d.set([](SocketPins& p) { p.ce_n = true; });
    EXPECT_EQ(r.chip->warnings(), c.warns ? 1 : 0);
    if (c.warns) {
      EXPECT_EQ(r.chip->findings()[0].text, "setup time short (1.00 us)");  // the measured time
    }
    EXPECT_EQ(r.chip->violations(), 0);
  }
}

TEST(EpromModel, OutputsFloatUnlessEnabled) {
  EpromSocket r("27C512");
  r.kind = EpromPinout::CeOeVpp;
  r.pulse(7, 0x12, 1 * kMs);
  const struct {
    bool ce_n, oe_n, vpp;
    bool drives;
  } cases[] = {
      {false, false, false, true},
      {true, false, false, false},
      {false, true, false, false},
      {false, false, true, false},  // OE/Vpp pin at Vpp
  };
  for (const auto& c : cases) {
    r.d.set([&](SocketPins& p) { p.ce_n = c.ce_n; p.oe_n = c.oe_n; p.vpp = c.vpp; p.bus_driven = false; p.address = 7; });
    const auto v = r.chip->bus_out(r.d.t);
    EXPECT_EQ(v.has_value(), c.drives);
    if (v) {
      EXPECT_EQ(*v, 0x12);
    }
  }
}

TEST(EpromModel, MisuseIsRecorded) {
  struct Case {
    const char* what;
    void (*drive)(EpromSocket&);
    bool violation;
    const char* text;
  };
  const Case cases[] = {
      {"Vpp before Vcc",
       [](EpromSocket& r) {
         r.d.set([](SocketPins& p) { p.vcc = false; });
         r.d.vpp(true);
       },
       true, "Vpp applied without Vcc"},
      {"address moves during the pulse",
       [](EpromSocket& r) {
         r.d.vpp(true);
         r.d.drive(0x10, 0x00);
         r.d.wait(2 * kUs);
         r.d.set([](SocketPins& p) { p.ce_n = false; });
         r.d.wait(50 * kUs);
         r.d.set([](SocketPins& p) { p.address = 0x11; });
         r.d.wait(50 * kUs);
         r.d.set([](SocketPins& p) { p.ce_n = true; });
       },
       true, "address changed during a program pulse"},
      {"data moves during the pulse",
       [](EpromSocket& r) {
         r.d.vpp(true);
         r.d.drive(0x10, 0x00);
         r.d.wait(2 * kUs);
         r.d.set([](SocketPins& p) { p.ce_n = false; });
         r.d.wait(50 * kUs);
         r.d.set([](SocketPins& p) { p.bus = 0x0F; });
         r.d.set([](SocketPins& p) { p.ce_n = true; });
       },
       true, "data changed during a program pulse"},
      {"pulse far wider than nominal", [](EpromSocket& r) { r.pulse(0x10, 0x00, 5 * kMs); }, false,
       "program pulse wider than the nominal maximum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EpromSocket r("27C256");
    c.drive(r);
    ASSERT_EQ(r.chip->findings().size(), 1u);
    EXPECT_EQ(r.chip->findings()[0].violation, c.violation);
    EXPECT_EQ(r.chip->findings()[0].text, c.text);
  }
}

TEST(EpromModel, InjectedFaults) {
  EpromSocket r("27C256");
  r.chip->set_thresholds(200 * kUs, 200 * kUs);
  r.chip->faults().stuck.push_back({0x20, 0x01, 0x00});  // bit 0 never clears
  r.chip->faults().slow.push_back({0x21, 3.0});
  for (uint32_t a : {0x20u, 0x21u}) r.pulse(a, 0x00, 300 * kUs);
  EXPECT_EQ(r.read(0x20), 0x01);
  EXPECT_EQ(r.read(0x21), 0xFF);  // needs 600 us
  for (uint32_t a : {0x20u, 0x21u}) r.pulse(a, 0x00, 300 * kUs);
  EXPECT_EQ(r.read(0x20), 0x01);
  EXPECT_EQ(r.read(0x21), 0x00);
  r.chip->faults().never_erases = true;
  r.chip->uv_erase();
  EXPECT_EQ(r.read(0x21), 0x00);
}
