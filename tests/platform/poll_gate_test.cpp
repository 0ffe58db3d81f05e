// The gate that lets the abort-key check reach the terminal about once a millisecond
// and reads the clock only every so many calls; and a chip read that still stops on
// Esc through it.
#include "platform/poll_gate.h"

#include <gtest/gtest.h>

#include <vector>

#include "chips/parallel/parallel.h"
#include "support/routine_rig.h"

namespace {

using platform::PollGate;

constexpr uint64_t kMs = 1000000;

// A clock that moves on by `step` ns at every call to the gate.
struct Paced {
  uint64_t t = 5 * kMs;
  uint64_t step = 1000;
  PollGate gate{kMs, [this] { return t; }};
  uint64_t calls = 0;
  std::vector<uint64_t> dues;  // times the gate let a call through

  void run_for(uint64_t ns) {
    for (const uint64_t end = t + ns; t < end; t += step) {
      ++calls;
      if (gate.due()) dues.push_back(t);
    }
  }
};

TEST(PollGate, ThroughAboutOnceAMillisecondAtAnyCallRate) {
  struct Case {
    uint64_t step_ns;
    uint64_t most_calls_per_clock_read;  // at least this many calls share one read
  } cases[] = {{100, 64}, {1000, 64}, {50000, 2}, {3 * kMs, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step_ns);
    Paced p;
    p.step = c.step_ns;
    p.run_for(200 * kMs);
    ASSERT_GE(p.dues.size(), 2u);
    EXPECT_EQ(p.dues.front(), 5 * kMs);  // the first call goes through
    for (size_t i = 1; i < p.dues.size(); ++i) {
      const uint64_t gap = p.dues[i] - p.dues[i - 1];
      EXPECT_GE(gap, std::min<uint64_t>(kMs, c.step_ns));
      EXPECT_LE(gap, std::max<uint64_t>(kMs + kMs / 2, c.step_ns));
    }
    EXPECT_LE(p.gate.clock_reads() * c.most_calls_per_clock_read, p.calls);
  }
}

TEST(PollGate, CallsThatSlowDownAreAnsweredSoon) {
  Paced p;
  p.step = 100;  // a fast loop: the stride grows
  p.run_for(50 * kMs);
  p.dues.clear();
  p.step = 200000;  // then each call takes 0.2 ms
  const uint64_t slow_from = p.t;
  p.run_for(100 * kMs);
  ASSERT_FALSE(p.dues.empty());
  EXPECT_LE(p.dues.front() - slow_from, 60 * kMs);
  for (size_t i = 1; i < p.dues.size(); ++i) EXPECT_LE(p.dues[i] - p.dues[i - 1], 2 * kMs);
}

TEST(PollGate, FirstCallAfterARestartGoesThrough) {
  Paced p;
  p.step = 100;
  p.run_for(10 * kMs);  // a fast loop leaves a long stride
  p.t += 3000 * kMs;    // the user sat at the menu
  p.gate.restart();
  const uint64_t reads = p.gate.clock_reads();
  EXPECT_TRUE(p.gate.due());
  EXPECT_EQ(p.gate.clock_reads(), reads + 1);
}

// The terminal presenter's check, with the clock of a real terminal replaced by one
// that moves 1 us a call: the program's own rate on the simulated board.
struct GatedPresenter : platform::VirtualPresenter {
  uint64_t t = 0;
  uint64_t esc_at = 0;  // the user presses Esc at this time
  uint64_t seen_at = 0;
  PollGate gate{kMs, [this] { return t; }};
  bool key_waiting() override {
    t += 1000;
    if (!gate.due()) return false;
    if (t >= esc_at && pending() == 0 && seen_at == 0) {
      push_key(platform::keys::Esc);
      seen_at = t;
    }
    return VirtualPresenter::key_waiting();
  }
};

TEST(PollGate, EscStopsAReadThroughTheGate) {
  RoutineRig rig;
  ASSERT_TRUE(rig.select("27C040"));
  GatedPresenter gp;
  platform::set_presenter(&gp);
  ps.read_break = 1;
  gp.esc_at = 100 * kMs;  // about 100,000 bytes into the read
  chip_read();
  platform::set_presenter(&rig.vp);
  ASSERT_NE(gp.seen_at, 0u);
  EXPECT_LE(gp.seen_at - gp.esc_at, 2 * kMs);
  const uint64_t checks = gp.t / 1000;  // one a byte
  EXPECT_LT(checks, 0x80000u);
  EXPECT_LE(gp.gate.clock_reads() * 64, checks);
  EXPECT_EQ(ps.buffer_state_text, "Chip Dump");
}

}  // namespace
