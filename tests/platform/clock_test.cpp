#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/timer.h"

namespace dova {
namespace {

struct ClockGuard {
  ManualClock clock;
  ClockGuard() { InstallClock(&clock); }
  ~ClockGuard() { InstallClock(nullptr); }
};

TEST(TimerRead, StartsAtZeroAndFollowsTheCounter) {
  ClockGuard g;
  EXPECT_EQ(TimerRead(), 0u);
  g.clock.Advance(40);
  EXPECT_EQ(TimerRead(), 40u);
  g.clock.Advance(1000);
  EXPECT_EQ(TimerRead(), 1040u);
}

TEST(TimerRead, SystemClockWinsAfterAJumpOfMoreThan200Ms) {
  ClockGuard g;
  TimerRead();
  g.clock.AdvanceSystem(500);  // the counter stood still while the system clock moved
  EXPECT_EQ(TimerRead(), 500u);
  g.clock.Advance(10);
  EXPECT_EQ(TimerRead(), 510u);  // the correction stays
  g.clock.AdvanceSystem(150);    // a drift within 200 ms is not corrected
  EXPECT_EQ(TimerRead(), 510u);
}

TEST(TimerRead, NeverRunsBackwards) {
  ClockGuard g;
  TimerRead();
  g.clock.Advance(1000);
  EXPECT_EQ(TimerRead(), 1000u);
  // The system clock jumps back by 800 ms while the counter goes on.
  g.clock.AdvanceSystem(static_cast<uint32_t>(-800));
  g.clock.AdvanceCounter(10);
  uint32_t t = TimerRead();
  EXPECT_EQ(t, 1000u);
}

TEST(TimerRead, WithoutACounterUsesTheSystemClock) {
  ClockGuard g;
  g.clock.SetHasCounter(false);
  InstallClock(&g.clock);
  uint32_t first = TimerRead();
  EXPECT_EQ(first, g.clock.SystemMilliseconds());
  g.clock.Advance(7);
  EXPECT_EQ(TimerRead(), first + 7);
}

}  // namespace
}  // namespace dova
