/*
 * Decides when each decoded frame is due against TimerRead. A frame is due at the base time plus
 * the frames decoded since the base count, at the movie's rate, shifted by timing_grace_ms.
 * NotYetDue is polled by the frame loop and does read-ahead while waiting; CheckLateness decides
 * whether a picture copy is skipped; RecoverFromUnderrun refills the reader and restarts sound
 * after a channel ran dry.
 */
#include "core/timing.h"

#include "core/audio_track.h"
#include "core/frame_cycle.h"
#include "core/sound_feed.h"
#include "io/movie_reader.h"
#include "platform/timer.h"

namespace dova {
namespace {

// Milliseconds from the schedule's base until the current frame is due.
uint32_t DueTime(const Movie* m) {
  uint32_t f = m->frames_decoded - m->timing_base_count;
  // At rate 30/1, three frames past the base are due at 3 × 1000 × 1 / 30 = 100 ms.
  return static_cast<uint32_t>(uint64_t{f} * 1000 * m->rate_denominator / m->rate_numerator);
}

void RestartSchedule(Movie* m) {
  m->timing_base_time = 0;
  m->timing_grace_ms = 0;
}

// One read-ahead step while waiting, when the reading lock is free at once.
void ReadWhileWaiting(Movie* m) {
  if (m->file_image || !TryLockClient(&m->reader_client)) return;
  BackgroundStep(&m->reader);
  UnlockClient(&m->reader_client);
}

}  // namespace

void SetTimingBase(Movie* m, uint32_t now) {
  // A zero base means unset, so after RestartSchedule the next call takes now; the count minus one
  // puts the current frame one period after the base.
  if (m->timing_base_time) return;
  m->timing_base_time = now;
  m->timing_base_count = m->frames_decoded - 1;
}

int NotYetDue(Movie* m) {
  if (!m) return 0;
  // Before the first decode (unless paused), or after a read error, nothing waits.
  if ((m->frames_decoded == 0 && !m->paused) || m->read_error) return 0;
  uint32_t now = TimerRead();
  SetTimingBase(m, now);
  if (TracksPlay(m)) ServiceSoundChannels(m);
  AccountPendingTimes(m);

  // Paused, or tracks waiting for a channel to switch on: always waiting, with reading done
  // meanwhile.
  bool waiting = m->paused || (TracksPlay(m) && !m->sound_on);
  if (!waiting) {
    if (m->rate_numerator == 0) return 0;
    int32_t elapsed = static_cast<int32_t>(now - m->timing_grace_ms - m->timing_base_time);
    int32_t due = static_cast<int32_t>(DueTime(m));
    if (elapsed >= due) {
      uint32_t late = static_cast<uint32_t>(elapsed - due);
      // Without tracks the schedule is rebased to now, dropping the lag; with tracks the lag
      // becomes grace that shrinks by grace_step each due frame.
      if (late > m->skip_threshold_ms) {
        if (!TracksPlay(m)) {
          m->timing_base_time = now;
          m->timing_base_count = m->frames_decoded - 1;
        } else {
          m->timing_grace_ms = late;
          // Late 300 ms at 30/1 gives grace 300 and step 10, so it is gone after about 30 frames.
          m->grace_step_ms = static_cast<uint32_t>(uint64_t{late} * m->rate_denominator / m->rate_numerator);
        }
      }
      if (m->timing_grace_ms < m->grace_step_ms)
        m->timing_grace_ms = 0;
      else
        m->timing_grace_ms -= m->grace_step_ms;
      return 0;
    }
  }
  // One read-ahead step, only when the reader lock is free at once.
  ReadWhileWaiting(m);
  return 1;
}

uint32_t MsUntilDue(const Movie* m) {
  if (!m || (m->frames_decoded == 0 && !m->paused) || m->read_error) return 0;
  // No due time while paused or waiting on the sound.
  if (m->paused || (TracksPlay(m) && !m->sound_on)) return kNoDueTime;
  if (m->rate_numerator == 0 || !m->timing_base_time) return 0;
  const int32_t elapsed = static_cast<int32_t>(TimerRead() - m->timing_grace_ms - m->timing_base_time);
  const int32_t due = static_cast<int32_t>(DueTime(m));
  return elapsed >= due ? 0 : static_cast<uint32_t>(due - elapsed);
}

CopyDecision CheckLateness(Movie* m, uint32_t copy_flags) {
  if (!TracksPlay(m) || m->rate_numerator == 0 || m->paused) {
    m->blit_skipped = 0;
    return CopyDecision::kCopy;
  }
  uint32_t now = TimerRead();
  SetTimingBase(m, now);
  uint32_t elapsed = now - m->timing_grace_ms - m->timing_base_time;
  uint32_t due = DueTime(m);
  // On time or within skip_threshold_ms: copy; only a copy at or after its due time clears the
  // skip run.
  if (elapsed < due || elapsed - due <= m->skip_threshold_ms) {
    if (elapsed >= due) m->skip_run = 0;
    m->blit_skipped = 0;
    return CopyDecision::kCopy;
  }
  m->skip_run += 1;
  // At most three skips in a row: late copies go skip, skip, skip, then a forced copy.
  if (m->skip_run > 3) {
    m->skip_run = 0;
    m->blit_skipped = 0;
    return CopyDecision::kCopy;
  }
  // kNeverSkip copies but is still reported as late, and is not counted in skipped_blits.
  if ((copy_flags | m->flags) & kNeverSkip) {
    m->blit_skipped = 0;
    return CopyDecision::kCopyLate;
  }
  m->skipped_blits += 1;
  m->blit_skipped = 1;
  return CopyDecision::kSkip;
}

int PausePlayback(Movie* m, int on) {
  if (!m) return 0;
  AccountPendingTimes(m);
  // Resuming restarts the schedule, so the paused time is not taken as lateness.
  if (!on && m->paused) RestartSchedule(m);
  m->paused = on ? 1 : 0;
  SetChannelsPaused(m, m->paused);
  if (m->frames_decoded && TracksPlay(m)) ServiceSoundChannels(m);
  return static_cast<int>(m->paused);
}

void RecoverFromUnderrun(Movie* m) {
  if (!TracksPlay(m)) return;
  bool needed = false;
  // The drivers set the flags from the sound service's thread, under the sound lock.
  LockClient(&m->sound_client);
  for (uint32_t i = 0; i < m->selected_track_count; ++i) {
    AudioTrack* t = &m->tracks[i];
    if (!t->underrun) continue;
    t->underrun = 0;
    // An underrun matters only from frame 2 up to the ring's sync_end_frame.
    if (m->current_frame > 1 && static_cast<int32_t>(m->current_frame) <= t->ring.sync_end_frame) needed = true;
  }
  UnlockClient(&m->sound_client);
  if (!needed) return;
  m->sound_skips += 1;
  // Sound off, reader filled to 90% unless a step reads nothing, schedule restarted, sound on;
  // SetSoundRunning locks the held sound lock again, which a RecursiveMutex allows.
  LockClientPair(&m->sound_client, &m->reader_client);
  SetSoundRunning(m, 0);
  while (!m->file_image && ReaderFillPercent(m->reader) < 90) {
    if (BackgroundStep(&m->reader) == 0) break;
  }
  RestartSchedule(m);
  SetSoundRunning(m, 1);
  UnlockClient(&m->reader_client);
  UnlockClient(&m->sound_client);
}

}  // namespace dova
