// The delay-timer kit on the virtual and the real clock.
#include <gtest/gtest.h>

#include "platform/pit.h"
#include "support/rig.h"

namespace {

TEST(Pit, TicksToNanosecondsRoundsUp) {
  struct Case {
    uint64_t ticks, ns;
  };
  const Case cases[] = {{0, 0},          {1, 839},           {2, 1677},        {1194, 1000686},
                        {11932, 10000151}, {25000, 20952378}, {35000, 29333329}, {1193182, 1000000000}};
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ticks_to_ns(c.ticks), c.ns) << c.ticks;
    EXPECT_GE(platform::ticks_to_ns(c.ticks) * platform::kPitHz, c.ticks * 1000000000ull);  // never short
  }
}

TEST(Pit, DelayAdvancesVirtualTimeExactly) {
  Rig rig;
  const sim::Time t0 = rig.now();
  pit_delay(0);
  EXPECT_EQ(rig.now(), t0);
  pit_delay(35000);
  EXPECT_EQ(rig.now(), t0 + platform::ticks_to_ns(35000));
  pit_delay(65535);
  EXPECT_EQ(rig.now(), t0 + platform::ticks_to_ns(35000) + platform::ticks_to_ns(65535));
}

TEST(Pit, RealClockNeverWaitsShort) {
  platform::set_clock(nullptr);
  platform::Clock& c = platform::clock();
  for (uint16_t ticks : {1, 2, 5, 100, 1200}) {
    const uint64_t t0 = c.now_ns();
    pit_delay(ticks);
    EXPECT_GE(c.now_ns() - t0, platform::ticks_to_ns(ticks)) << ticks;
  }
}

TEST(Pit, StartAndStopAreCounted) {
  platform::pit_reset();
  pit_start(0xB0);
  EXPECT_TRUE(platform::pit_state().running);
  pit_stop();
  pit_start(0xB0);
  pit_stop();
  EXPECT_EQ(platform::pit_state().starts, 2);
  EXPECT_EQ(platform::pit_state().stops, 2);
  EXPECT_FALSE(platform::pit_state().running);
  platform::pit_reset();
}

}  // namespace
