// The movie core's one millisecond clock.
#pragma once
#include <cstdint>

namespace dova {

// Milliseconds since the first call, from the high-resolution counter when
// there is one, corrected against the system millisecond clock when the two
// drift apart by more than 200 ms, and never running backwards.
uint32_t TimerRead();

// Milliseconds from a mark to now. The movie core keeps 0 for "no mark" and
// so stores a reading of 0 as 1; such a mark lies a moment after now, and
// counts as no time at all rather than as a wrapped-around 49 days.
inline uint32_t MsSince(uint32_t now, uint32_t mark) {
  uint32_t d = now - mark;
  return d > 0x80000000u ? 0 : d;
}

// Forgets the clock state (the next TimerRead starts again at 0).
void ResetTimerState();

}  // namespace dova
