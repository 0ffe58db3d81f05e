// The delay-timer kit on the virtual and the real clock.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pit.h"
#include "platform/virtual_presenter.h"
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

namespace {

// A clock whose time moves only by the waits it is asked for and by what the
// presenter's flush costs.
struct CountingClock : platform::Clock {
  uint64_t t = 0;
  std::vector<uint32_t> waits;
  void wait_ticks(uint32_t ticks) override {
    waits.push_back(ticks);
    t += platform::ticks_to_ns(ticks);
  }
  uint64_t now_ns() override { return t; }
};

struct SlowFlush : platform::VirtualPresenter {
  CountingClock* clock = nullptr;
  uint64_t cost_ns = 0;
  int shown = 0;
  void show_during_wait() override {
    ++shown;
    clock->t += cost_ns;
  }
};

// A long wait shows the screen while it waits (a loop of 28F erase pulses prints
// nothing for seconds); the time the terminal takes counts towards the wait, which is
// never shorter than asked. Short waits, those of the byte loops, never show it.
TEST(Pit, LongWaitsShowTheScreenWithinTheirTime) {
  struct Case {
    uint16_t ticks;
    uint64_t cost_ns;
    int shown;
    size_t waits;
  } cases[] = {
      {10, 0, 0, 1},
      {platform::kScreenWaitTicks - 1, 0, 0, 1},
      {10000, 0, 1, 1},
      {10000, 2000000, 1, 1},
      {10000, 20000000, 1, 0},  // the flush outlasted the wait
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks * 1000 + c.cost_ns);
    CountingClock clock;
    SlowFlush p;
    p.clock = &clock;
    p.cost_ns = c.cost_ns;
    platform::set_clock(&clock);
    platform::set_presenter(&p);
    pit_delay(c.ticks);
    platform::set_presenter(nullptr);
    platform::set_clock(nullptr);
    EXPECT_EQ(p.shown, c.shown);
    ASSERT_EQ(clock.waits.size(), c.waits);
    const uint64_t wanted = platform::ticks_to_ns(c.ticks);
    EXPECT_GE(clock.t, wanted);
    if (c.waits) {
      EXPECT_LT(clock.t, wanted + platform::ticks_to_ns(2));
    }
  }
}

}  // namespace
