/*
 * Turns a high-resolution counter into a 32-bit millisecond reading since the first call, keeping
 * all state in one mutex-guarded record that ResetTimerState clears. The first TimerRead probes
 * the counter; without one, every read returns the system milliseconds. Each later read compares
 * the counter's step with the system clock's step and folds any gap beyond 200 ms into a lasting
 * correction.
 */
#include "platform/timer.h"

#include <mutex>

#include "platform/clock.h"

namespace dova {
namespace {

struct TimerState {
  bool started = false;
  bool has_counter = false;
  uint64_t frequency = 0;
  uint64_t start_count = 0;
  uint64_t last_count = 0;
  uint32_t last_system = 0;
  uint32_t last_result = 0;
  uint32_t correction = 0;
};

std::mutex g_timer_mutex;
TimerState g_timer;

}  // namespace

void ResetTimerState() {
  std::lock_guard lock(g_timer_mutex);
  g_timer = TimerState{};
}

uint32_t TimerRead() {
  ClockSource& clock = CurrentClock();
  std::lock_guard lock(g_timer_mutex);
  TimerState& s = g_timer;
  if (!s.started) {
    s.started = true;
    // A frequency of 0 counts as no counter, since every conversion below divides by it.
    s.has_counter = clock.CounterFrequency(&s.frequency) && s.frequency != 0;
    if (s.has_counter) {
      s.start_count = s.last_count = clock.CounterValue();
      s.last_system = clock.SystemMilliseconds();
      s.last_result = 0;
      return 0;
    }
  }
  if (!s.has_counter) return clock.SystemMilliseconds();

  uint64_t count = clock.CounterValue();
  uint32_t system = clock.SystemMilliseconds();
  // Milliseconds of the counter; split the product so it cannot overflow.
  uint64_t ticks = count - s.start_count;
  // Example: frequency 3 and 10 ticks give 3 * 1000 + (1 * 1000) / 3 = 3333 ms.
  uint64_t ms = (ticks / s.frequency) * 1000u + (ticks % s.frequency) * 1000u / s.frequency;
  uint32_t t = static_cast<uint32_t>(ms) + s.correction;

  uint64_t counter_step_ticks = count - s.last_count;
  uint32_t counter_step = static_cast<uint32_t>((counter_step_ticks / s.frequency) * 1000u +
                                                (counter_step_ticks % s.frequency) * 1000u / s.frequency);
  uint32_t system_step = system - s.last_system;
  // Example: a system step of 1500 against a counter step of 1000 gives drift 500. The cast turns
  // a system step that is smaller than the counter step into a negative drift.
  int32_t drift = static_cast<int32_t>(system_step - counter_step);
  if (drift > 200 || drift < -200) {
    s.correction += static_cast<uint32_t>(drift);
    t += static_cast<uint32_t>(drift);
  }
  // An unsigned difference above 0xC0000000 means t is behind the last result. That result is
  // returned and the state is left as it was, so the next read measures its steps from the same
  // point.
  if (t - s.last_result > 0xC0000000u) return s.last_result;
  s.last_count = count;
  s.last_result = t;
  s.last_system = system;
  return t;
}

}  // namespace dova
