#include "core/seek.h"

#include <cstring>

#include "core/audio_track.h"
#include "core/frame_cycle.h"
#include "core/seek_sound.h"
#include "core/sound_feed.h"
#include "platform/timer.h"

namespace dova {
namespace {

bool IsKeyFrame(const Movie* m, uint32_t frame) { return (m->frame_index[frame - 1] & 1) != 0; }

// The nearest marked key frame at or before target; frame 1 when none is
// marked (decoding can always start from the movie's first frame).
uint32_t KeyFrameAtOrBefore(const Movie* m, uint32_t target) {
  uint32_t f = target;
  while (f > 1 && !IsKeyFrame(m, f)) --f;
  return f;
}

bool MarksKeyFramesAfterFirst(const Movie* m) {
  for (uint32_t f = 2; f <= m->frame_count; ++f)
    if (IsKeyFrame(m, f)) return true;
  return false;
}

// The decoded picture in the buffers, or 0 when none is.
uint32_t DecodedPicture(const Movie* m) {
  return m->decoded_frame >= 1 && m->decoded_frame <= m->frame_count ? m->decoded_frame : 0;
}

// Rings emptied (frame 1 brings the sound's own lead), left with the
// planned sound or, when it is not known, primed with silence; stale
// underrun reports dropped, the channels on again.
void RestartSound(Movie* m, uint32_t frame, const SeekSoundPlan* plan) {
  if (!TracksPlay(m)) return;
  if (frame == 1)
    EmptyTrackRings(m);
  else if (plan)
    KeepPlannedSound(m, *plan);
  else
    PrimeTrackRings(m);
  LockClient(&m->sound_client);
  for (uint32_t i = 0; i < m->selected_track_count; ++i) m->tracks[i].underrun = 0;
  UnlockClient(&m->sound_client);
  SetSoundRunning(m, 1);
}

}  // namespace

uint32_t FrameOnScreen(const Movie& m) {
  if (uint32_t f = DecodedPicture(&m)) return f;
  return m.current_frame >= 1 && m.current_frame <= m.frame_count ? m.current_frame : 1;
}

uint32_t FrameAfterSeconds(const Movie& m, uint32_t frame, int32_t seconds) {
  int64_t num = m.rate_numerator, den = m.rate_denominator;
  if (!num || !den) num = m.file_rate_numerator, den = m.file_rate_denominator;
  int64_t delta = den ? int64_t{seconds} * num / den : 0;
  int64_t target = int64_t{frame} + delta;
  if (target < 1) return 1;
  return target > m.frame_count ? m.frame_count : static_cast<uint32_t>(target);
}

SeekOutcome SeekFrame(Movie* m, uint32_t target, uint32_t budget_ms) {
  SeekOutcome out;
  if (!m || !m->frame_count) return out;
  if (target < 1) target = 1;
  if (target > m->frame_count) target = m->frame_count;
  AccountPendingTimes(m);
  m->reader.busy = 1;
  if (TracksPlay(m)) SetSoundRunning(m, 0);
  out.key_frames = MarksKeyFramesAfterFirst(m);

  // Start from the key frame, or go on from the picture in the buffers when
  // the target lies after it with no key frame in between.
  const uint32_t key = KeyFrameAtOrBefore(m, target);
  const uint32_t decoded = DecodedPicture(m);
  const bool go_on = decoded && key <= decoded && decoded < target;
  out.start = go_on ? decoded : key;
  const uint32_t from = go_on ? decoded + 1 : key;

  // The sound: the decoders start afresh on the packets that lead to the
  // target's time (with the block before them to blend with), so the rings
  // end up as a plain playback has them when the target appears. When the
  // packets before the target cannot be read, the sound starts from the
  // frame before the walk and the target's sound plays behind silence.
  SeekSoundPlan plan;
  if (TracksPlay(m)) plan = PlanSeekSound(m, target);
  const uint32_t sound_from = !TracksPlay(m) ? target : plan.known ? plan.first : from > 1 ? from - 1 : 1;
  ResetTrackDecoders(m);
  EmptyTrackRings(m);

  // The frames on the way: their pictures from the start on (changes
  // collected in the change map) and their sound.
  uint32_t landing = target, last_decoded = go_on ? decoded : 0;
  const uint32_t began = TimerRead();
  for (uint32_t f = sound_from < from ? sound_from : from; f < target; ++f) {
    LoadFrame(m, f);
    if (!DecodeUnshown(m, f >= from, f >= sound_from)) {
      landing = f;
      break;
    }
    if (f < from) continue;
    last_decoded = f;
    if (f + 1 < target && TimerRead() - began > budget_ms) {
      landing = f + 1;
      out.cut_short = true;
      break;
    }
  }

  LoadFrame(m, landing);
  RestartSound(m, landing, plan.known && landing == target ? &plan : nullptr);
  m->decoded_frame = last_decoded;
  // The picture on the screen is another: the next copy draws all of it.
  std::memset(m->change_map, 1, m->map_size);
  m->blit_skipped = 1;
  m->update_rect_count = -1;
  m->skip_run = 0;
  m->timing_base_time = 0;
  m->timing_grace_ms = 0;
  m->reader.busy = 0;
  out.frame = landing;
  return out;
}

}  // namespace dova
