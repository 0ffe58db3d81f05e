// The socket wiring: every device has one row, and each row routes the board's lines
// to the pins its part has.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sim/wiring.h"

namespace {

using sim::BoardLines;
using sim::SocketKind;
using sim::SocketPins;

// One row a device, found by its exact name (the catalogue test joins these names with
// the Device menu's).
TEST(Wiring, EveryDeviceHasExactlyOneRow) {
  std::set<std::string> names;
  for (const sim::Wiring& w : sim::wiring_table()) {
    EXPECT_TRUE(names.insert(std::string(w.device)).second) << w.device;
    EXPECT_NE(w.kind, SocketKind::None) << w.device;
    EXPECT_EQ(sim::wiring_for(w.device).kind, w.kind) << w.device;
  }
  EXPECT_EQ(sim::wiring_for("AT29C256").kind, SocketKind::None);  // names are exact
  EXPECT_EQ(sim::wiring_for("27c256").kind, SocketKind::None);
  EXPECT_EQ(sim::wiring_for("").kind, SocketKind::None);
}

TEST(Wiring, ParallelAddressPinsMatchTheSize) {
  struct Case {
    const char* device;
    uint32_t size;
  };
  const Case cases[] = {{"2732", 4096},      {"27C64", 8192},    {"27128", 16384},
                        {"27C256", 32768},   {"27512", 65536},   {"27C010", 131072},
                        {"27C020", 262144},  {"27C040", 524288}, {"28C128", 16384},
                        {"28C010", 131072},  {"28F040", 524288}, {"29F256", 32768},
                        {"AT29C010A (128)", 131072}, {"AT29C040  (512)", 524288}};
  BoardLines l;
  l.address = 0x7FFFF;
  for (const Case& c : cases) {
    const sim::Wiring w = sim::wiring_for(c.device);
    EXPECT_EQ(sim::route(w, l).address, c.size - 1) << c.device;
  }
}

// Strobe, OE and Vpp routing per device: pins with the strobe asserted / released,
// and the OE level while reading with the Vpp rail on.
TEST(Wiring, StrobeAndVppReachTheRightPins) {
  struct Case {
    const char* device;
    bool strobe_on_ce, strobe_on_pgm, strobe_on_we, vpp_connected, oe_carries_vpp;
  };
  const Case cases[] = {
      {"27C32", true, false, false, true, true},   {"2732", true, false, false, true, true},
      {"27C64", false, true, false, true, false},  {"27128", false, true, false, true, false},
      {"27C256", true, false, false, true, false}, {"27512", true, false, false, true, true},
      {"27C512", true, false, false, true, true},  {"27010", false, true, false, true, false},
      {"27C020", false, true, false, true, false}, {"27C040", true, false, false, true, false},
      {"28C256", false, false, true, false, false}, {"28F010", false, false, true, true, false},
      {"29F040", false, false, true, false, false},
      {"AT29C256  (64)", false, false, true, false, false},
  };
  for (const Case& c : cases) {
    const sim::Wiring w = sim::wiring_for(c.device);
    BoardLines l;
    l.vcc = true;
    l.strobe = true;
    const SocketPins on = sim::route(w, l);
    l.strobe = false;
    const SocketPins off = sim::route(w, l);
    EXPECT_EQ(!on.ce_n && off.ce_n, c.strobe_on_ce) << c.device;
    EXPECT_EQ(!on.pgm_n && off.pgm_n, c.strobe_on_pgm) << c.device;
    EXPECT_EQ(!on.we_n && off.we_n, c.strobe_on_we) << c.device;
    if (!c.strobe_on_ce) {
      EXPECT_FALSE(on.ce_n || off.ce_n) << c.device << ": CE tied low";
    }
    EXPECT_FALSE(off.oe_n) << c.device << ": reading";
    l.vpp = true;
    const SocketPins vpp = sim::route(w, l);
    EXPECT_EQ(vpp.vpp, c.vpp_connected) << c.device;
    EXPECT_EQ(vpp.oe_n, c.oe_carries_vpp) << c.device;
  }
}

TEST(Wiring, ParallelBusFollowsDataDrive) {
  const sim::Wiring w = sim::wiring_for("28C256");
  BoardLines l;
  l.vcc = true;
  l.data = 0xA7;
  l.data_drive = true;
  SocketPins p = sim::route(w, l);
  EXPECT_TRUE(p.bus_driven);
  EXPECT_EQ(p.bus, 0xA7);
  EXPECT_TRUE(p.oe_n);
  l.data_drive = false;
  p = sim::route(w, l);
  EXPECT_FALSE(p.bus_driven);
  EXPECT_FALSE(p.oe_n);
}

TEST(Wiring, SerialDevicesGetTheirLines) {
  struct Case {
    const char* device;
    bool data_drive, strobe;
    uint8_t data;  // line_d0 = bit 0, line_d1 = bit 1
    bool clock, data_pin, cs, pin7, vpp;
  };
  const Case cases[] = {
      // 24Cxx: SDA released unless the board drives; pin 7 = !strobe.
      {"24C16", true, true, 0x02, true, false, false, false, false},
      {"24C16", true, false, 0x01, false, true, false, true, false},
      {"24C256", false, true, 0x00, false, true, false, false, false},
      // 93Cxx: CS = !strobe, DI = !line_d0.
      {"93C46", true, false, 0x03, true, false, true, false, false},
      {"93C66", true, true, 0x00, false, true, false, false, false},
      // PIC: clock and data straight, MCLR on the Vpp rail.
      {"16F84", true, false, 0x01, false, true, false, false, true},
      {"12C508", true, false, 0x02, true, false, false, false, true},
  };
  for (const Case& c : cases) {
    BoardLines l;
    l.vcc = true;
    l.vpp = true;
    l.data_drive = c.data_drive;
    l.strobe = c.strobe;
    l.data = c.data;
    const SocketPins p = sim::route(sim::wiring_for(c.device), l);
    EXPECT_TRUE(p.vcc) << c.device;
    EXPECT_EQ(p.clock, c.clock) << c.device;
    EXPECT_EQ(p.data, c.data_pin) << c.device;
    EXPECT_EQ(p.cs, c.cs) << c.device;
    EXPECT_EQ(p.pin7, c.pin7) << c.device;
    EXPECT_EQ(p.vpp, c.vpp) << c.device;
  }
}

TEST(Wiring, EmptySocketIsNeverPowered) {
  BoardLines l;
  l.vcc = l.vpp = true;
  const SocketPins p = sim::route(sim::wiring_for("no such chip"), l);
  EXPECT_FALSE(p.vcc);
  EXPECT_FALSE(p.vpp);
}

}  // namespace
