// The movie core's one millisecond clock.
#pragma once
#include <cstdint>

namespace dova {

// Milliseconds since the first call, from the high-resolution counter when
// there is one, corrected against the system millisecond clock when the two
// drift apart by more than 200 ms, and never running backwards.
uint32_t TimerRead();

// Forgets the clock state (the next TimerRead starts again at 0).
void ResetTimerState();

}  // namespace dova
