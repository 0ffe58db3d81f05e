// A parallel chip on the board sees exactly what the socket wiring routes to it: every
// change of its pins, and the time of every access, whatever shortcut the board takes
// for writes that move only lines the chip does not see.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string_view>

#include "sim/board.h"
#include "sim/parallel_chip.h"
#include "sim/wiring.h"

namespace {

constexpr uint16_t kData = 0x378, kStatus = 0x379, kControl = 0x37A;

// A parallel part that remembers the levels it was given and the latest time it
// was brought up to.
class ViewChip : public sim::ParallelChip {
 public:
  ViewChip() : ParallelChip("view", 512 * 1024) {}
  const sim::SocketPins& seen() const { return pins(); }
  sim::Time latest = 0;
  int changes = 0;

 protected:
  void run_until(sim::Time now) override { latest = now; }
  void on_pins(const sim::SocketPins&, sim::Time now) override {
    latest = now;
    ++changes;
  }
  uint8_t read_byte(uint32_t address, sim::Time) override { return static_cast<uint8_t>(address * 7); }
};

bool same_levels(const sim::SocketPins& a, const sim::SocketPins& b) {
  return a.vcc == b.vcc && a.vpp == b.vpp && a.address == b.address && a.bus_driven == b.bus_driven &&
         a.bus == b.bus && a.ce_n == b.ce_n && a.oe_n == b.oe_n && a.we_n == b.we_n &&
         a.pgm_n == b.pgm_n && a.clock == b.clock && a.data == b.data && a.cs == b.cs && a.pin7 == b.pin7;
}

class BoardParallelView : public ::testing::TestWithParam<std::string_view> {};

// Random port traffic, weighted like the routines' (mostly data writes): after every
// access the board's pins are the routed lines, the chip holds them as it sees them,
// it took a change exactly when the routed levels changed for it, and it was brought
// up to the time of the access.
TEST_P(BoardParallelView, ChipSeesEveryRoutedChangeAndEveryAccessTime) {
  const sim::Wiring wiring = sim::wiring_for(GetParam());
  sim::Board board;
  auto chip = std::make_unique<ViewChip>();
  ViewChip& view = *chip;
  board.insert(std::move(chip), wiring);

  std::mt19937 rng(1234);
  sim::SocketPins before = board.pins();
  int expected_changes = view.changes;
  sim::Time latest = view.latest;
  for (int step = 0; step < 200000; ++step) {
    const unsigned r = rng();
    const uint8_t value = static_cast<uint8_t>(r >> 8);
    switch (r % 16) {
      case 0:
        if ((value & 0x0F) != board.control_register()) latest = board.now() + board.access_time();
        board.out(kControl, value & 0x0F);
        break;
      case 1:
        board.advance(value * 20u);
        latest = board.now();
        break;
      case 2:
        (void)board.in(kStatus);
        latest = board.now();
        break;
      default:
        // A write that changes no line is only time passing: nothing to tell anyone.
        if (value != board.data_register()) latest = board.now() + board.access_time();
        board.out(kData, value);
        break;
    }
    const sim::SocketPins routed = sim::route(wiring, board.lines());
    ASSERT_TRUE(same_levels(board.pins(), routed)) << "step " << step;
    ASSERT_TRUE(sim::same_pins(view.seen(), routed)) << "step " << step;
    if (!sim::same_pins(before, routed)) ++expected_changes;
    ASSERT_EQ(view.changes, expected_changes) << "step " << step;
    ASSERT_EQ(view.latest, latest) << "step " << step;
    before = routed;
  }
  if (wiring.kind != sim::SocketKind::None) EXPECT_GT(view.changes, 1000);
  else EXPECT_EQ(view.changes, 0);
}

INSTANTIATE_TEST_SUITE_P(Wirings, BoardParallelView,
                         ::testing::Values("27C256", "27C040", "2732", "27C512", "27C64", "28C256",
                                           "AT29C010A (128)", "24C16", "no such chip"));

// The same through insert and removal: a chip put in while the lines are already up
// takes the levels at once, and an empty socket afterwards is quiet.
TEST(BoardParallelViewInsert, ChipInsertedOnLiveLinesTakesThem) {
  sim::Board board;
  board.out(kControl, 0x04 | 0x02);  // Vcc on, board drives the bus
  board.out(kData, 0x5A);
  auto chip = std::make_unique<ViewChip>();
  ViewChip& view = *chip;
  const sim::Wiring wiring = sim::wiring_for("28C256");
  board.insert(std::move(chip), wiring);
  EXPECT_TRUE(sim::same_pins(view.seen(), sim::route(wiring, board.lines())));
  EXPECT_EQ(view.seen().bus, 0x5A);
  board.out(kData, 0xA5);
  EXPECT_EQ(view.seen().bus, 0xA5);
  auto out = board.remove();
  board.out(kData, 0x00);
  board.out(kControl, 0x00);
  EXPECT_EQ(view.seen().bus, 0xA5);  // no longer in the socket
  EXPECT_FALSE(board.pins().vcc);
}

}  // namespace
