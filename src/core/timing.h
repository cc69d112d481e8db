// The frame-rate schedule: when the next frame is due, lateness and skipped
// copies, pausing, and recovery from a sound underrun.
#pragma once
#include <cstdint>

#include "core/movie.h"

namespace dova {

// 1 while the next frame is not yet due, 0 when it is due now.
int NotYetDue(Movie* movie);

// Milliseconds until the next frame falls due (0 when it may be due now), for
// a caller that sleeps while NotYetDue says 1; kNoDueTime while playback
// waits (paused, or for its sound to start), when no time makes it due.
inline constexpr uint32_t kNoDueTime = 0xFFFFFFFFu;
uint32_t MsUntilDue(const Movie* movie);

// Pauses (on non-zero) or resumes; returns the new pause state.
int PausePlayback(Movie* movie, int on);

// The lateness check of a copy to the screen: kCopy to copy, kCopyLate to
// copy and report lateness (skipping forbidden), kSkip to skip the copy.
enum class CopyDecision { kCopy, kCopyLate, kSkip };
CopyDecision CheckLateness(Movie* movie, uint32_t copy_flags);

// Restarts the sound when a channel ran dry before the movie's last moments.
void RecoverFromUnderrun(Movie* movie);

// Sets the schedule's base when it is unset.
void SetTimingBase(Movie* movie, uint32_t now);

}  // namespace dova
