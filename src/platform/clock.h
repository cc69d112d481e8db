// Clocks: a high-resolution counter and the system millisecond clock, with a
// hook so tests can drive time by hand.
#pragma once
#include <atomic>
#include <cstdint>

namespace dova {

// The time sources the movie core's clock is built on.
struct ClockSource {
  // Fills the counter frequency (ticks per second); false when there is no
  // high-resolution counter.
  virtual bool CounterFrequency(uint64_t* frequency) = 0;
  virtual uint64_t CounterValue() = 0;
  // The system millisecond clock (wraps at 2^32).
  virtual uint32_t SystemMilliseconds() = 0;
  // Sleeps (0 = give up the rest of the time slice).
  virtual void Sleep(uint32_t ms) = 0;
  virtual ~ClockSource() = default;
};

// The real clocks of the machine.
ClockSource& SystemClock();

// The clock in use: the system's, or one a test installed.
ClockSource& CurrentClock();

// Installs a clock (null restores the system's) and forgets the state that
// TimerRead built on the previous one.
void InstallClock(ClockSource* clock);

// A clock that only moves when told. Its sleeps advance it, and a sleep of 0
// advances it by 1 ms so that loops waiting for time to pass still end.
class ManualClock : public ClockSource {
 public:
  bool CounterFrequency(uint64_t* frequency) override;
  uint64_t CounterValue() override;
  uint32_t SystemMilliseconds() override;
  void Sleep(uint32_t ms) override;

  // Moves both clocks by ms.
  void Advance(uint32_t ms);
  // Moves only the counter (or only the system clock), to simulate jumps.
  void AdvanceCounter(uint64_t ms) { counter_ms_ += ms; }
  void AdvanceSystem(uint32_t ms) { system_ms_ += ms; }
  void SetHasCounter(bool has) { has_counter_ = has; }

 private:
  std::atomic<bool> has_counter_{true};
  std::atomic<uint64_t> counter_ms_{1000};
  std::atomic<uint32_t> system_ms_{5000};
};

void SleepMs(uint32_t ms);

}  // namespace dova
