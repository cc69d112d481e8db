/*
 * Supplies the clock sources: a POSIX source built on the monotonic clocks, and a process-wide
 * atomic pointer to the source in use. The pointer starts at the POSIX source, and InstallClock
 * swaps it and then resets the timer state built on the old one. SleepMs goes through whichever
 * source is current. ManualClock moves only through Advance, Sleep and the per-clock advances, in
 * 1 ms ticks.
 */
#include "platform/clock.h"

#include <atomic>
#include <ctime>
#include <thread>

namespace dova {

void ResetTimerState();  // core/timer.cpp

namespace {

class PosixClock : public ClockSource {
 public:
  // Counter values are nanoseconds, so the frequency is a fixed 1e9 and the call never fails.
  bool CounterFrequency(uint64_t* frequency) override {
    *frequency = 1000000000u;
    return true;
  }
  uint64_t CounterValue() override {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
  }
  uint32_t SystemMilliseconds() override {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    // Coarse monotonic time in milliseconds, cut to 32 bits so it wraps as the interface says,
    // after 4294967.296 seconds of uptime.
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
  }
  void Sleep(uint32_t ms) override {
    if (ms == 0)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

PosixClock g_system_clock;
std::atomic<ClockSource*> g_clock{&g_system_clock};

}  // namespace

ClockSource& SystemClock() { return g_system_clock; }
ClockSource& CurrentClock() { return *g_clock.load(std::memory_order_acquire); }

void InstallClock(ClockSource* clock) {
  // The release store pairs with the acquire load in CurrentClock, so a thread that sees the new
  // pointer also sees the installed clock's state; a null argument falls back to the POSIX source.
  g_clock.store(clock ? clock : &g_system_clock, std::memory_order_release);
  ResetTimerState();
}

void SleepMs(uint32_t ms) { CurrentClock().Sleep(ms); }

// Ticks are milliseconds; returning false lets a test simulate a machine without a high-resolution
// counter.
bool ManualClock::CounterFrequency(uint64_t* frequency) {
  *frequency = 1000;
  return has_counter_;
}
uint64_t ManualClock::CounterValue() { return counter_ms_; }
uint32_t ManualClock::SystemMilliseconds() { return system_ms_; }
void ManualClock::Sleep(uint32_t ms) { Advance(ms ? ms : 1); }
void ManualClock::Advance(uint32_t ms) {
  counter_ms_ += ms;
  system_ms_ += ms;
}

}  // namespace dova
