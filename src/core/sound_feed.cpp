/*
 * Moves decoded sound from each selected track's ring to its driver channel, and resets the rings
 * for starts, seeks and underruns. Every ring change and every driver call runs under the movie's
 * sound_client lock; feeding only tries that lock, so a busy ring is left to a later call.
 * FeedTrack loops lock_buffer, CopyOut, commit_buffer until the channel stops taking data.
 * SoundUrgency and SoundWork let the shared sound service thread call ServiceSoundChannels once
 * per cycle for each movie.
 */
#include "core/sound_feed.h"

#include <cstring>

#include "core/audio_track.h"
#include "platform/clock.h"

namespace dova {
namespace {

// Copies s ring bytes to dst (as 8-bit unsigned samples when asked), wrapping
// at the ring's end.
void CopyOut(TrackRing* ring, uint8_t* dst, uint32_t s) {
  // read_pos wraps at the top of each piece, so a read_pos left at ring_end by the previous copy
  // is handled before anything is read.
  while (s) {
    if (ring->read_pos == ring->ring_end) ring->read_pos = ring->ring_start;
    uint32_t piece = static_cast<uint32_t>(ring->ring_end - ring->read_pos);
    if (piece > s) piece = s;
    if (ring->to_eight_bit) {
      // For 8-bit output each pair of ring bytes becomes one output byte, its second byte plus
      // 128, so a 6-byte piece writes 3 bytes.
      for (uint32_t i = 0; i + 1 < piece; i += 2) *dst++ = static_cast<uint8_t>(ring->read_pos[i + 1] + 128);
    } else {
      std::memcpy(dst, ring->read_pos, piece);
      dst += piece;
    }
    ring->read_pos += piece;
    s -= piece;
  }
}

void FeedTrack(Movie* m, AudioTrack* t) {
  TrackRing* ring = &t->ring;
  // Signed compare: a sync_end_frame below 1 makes every frame count as past the end.
  const bool before_end = static_cast<int32_t>(m->current_frame) <= ring->sync_end_frame;
  while (t->ops.is_ready(t)) {
    // Before the end, min_chunk bytes stay in the ring; after it, the ring drains to zero.
    if (ring->ring_fill <= ring->min_chunk && (before_end || ring->ring_fill == 0)) return;
    uint8_t* dst = nullptr;
    uint32_t length = 0;
    if (!t->ops.lock_buffer(t, &dst, &length) || !dst) return;
    // length is in output bytes, so 8-bit output needs two ring bytes each: length 1000 asks for
    // 2000, then capped at ring_fill.
    uint32_t s = ring->to_eight_bit ? length * 2 : length;
    if (s > ring->ring_fill) s = ring->ring_fill;
    // Shifting the mask left once for 8-bit output keeps the same alignment measured in output
    // bytes.
    if (before_end) s &= static_cast<uint32_t>(ring->align_mask) << ring->to_eight_bit;
    // Whole 16-bit samples only, also at the very end, so 8-bit output never
    // takes half a sample.
    s &= ~1u;
    ring->ring_fill -= s;
    CopyOut(ring, dst, s);
    t->ops.commit_buffer(t, ring->to_eight_bit ? s / 2 : s);
    // A zero-byte round means the channel took nothing, so looping again would only spin.
    if (s == 0) return;
  }
}

}  // namespace

void ServiceSoundChannels(Movie* m) {
  if (!m || m->selected_track_count == 0) return;
  // Only the last selected track's is_ready pointer is checked before any track is fed.
  if (!m->tracks[m->selected_track_count - 1].ops.is_ready) return;
  if (!TryLockClient(&m->sound_client)) return;
  for (uint32_t i = 0; i < m->selected_track_count; ++i) FeedTrack(m, &m->tracks[i]);
  UnlockClient(&m->sound_client);
}

void ReprimeTrack(Movie* m, AudioTrack* t) {
  TrackRing* ring = &t->ring;
  // The silence goes in the last prime_bytes before ring_end, so it is read first and reading then
  // wraps to ring_start, where writing begins.
  ring->write_pos = ring->read_pos = ring->ring_start;
  ring->read_pos = ring->ring_end - ring->prime_bytes;
  std::memset(ring->read_pos, 0, ring->prime_bytes);
  ring->ring_fill = ring->prime_bytes;
  // With sound_on at 0, NotYetDue keeps waiting until SetSoundRunning finds a channel on.
  m->sound_on = 0;
}

void EmptyTrackRings(Movie* m) {
  if (!TracksPlay(m)) return;
  LockClient(&m->sound_client);
  for (uint32_t i = 0; i < m->selected_track_count; ++i) {
    TrackRing* ring = &m->tracks[i].ring;
    ring->write_pos = ring->read_pos = ring->ring_start;
    ring->ring_fill = 0;
  }
  UnlockClient(&m->sound_client);
}

void PrimeTrackRings(Movie* m) {
  if (!TracksPlay(m)) return;
  LockClient(&m->sound_client);
  const uint32_t sound_on = m->sound_on;
  for (uint32_t i = 0; i < m->selected_track_count; ++i) ReprimeTrack(m, &m->tracks[i]);
  // ReprimeTrack clears sound_on, so it is restored: priming alone does not stall the schedule.
  m->sound_on = sound_on;
  UnlockClient(&m->sound_client);
}

void ResetTrackDecoders(Movie* m) {
  if (!TracksPlay(m)) return;
  LockClient(&m->sound_client);
  for (uint32_t i = 0; i < m->selected_track_count; ++i)
    if (m->tracks[i].ring.decoder) ResetAudioDecoder(m->tracks[i].ring.decoder);
  UnlockClient(&m->sound_client);
}

void PlayOutSound(Movie* m) {
  if (!m || !TracksPlay(m) || m->paused) return;
  // Until the rings are empty, or nothing has gone out of them for a second
  // (a channel that takes nothing more).
  uint32_t before = 0xFFFFFFFFu;
  // Stops when the rings are empty or after 100 rounds of 10 ms in a row without ring_fill
  // shrinking; any drop resets the count.
  for (int still = 0; still < 100;) {
    ServiceSoundChannels(m);
    LockClient(&m->sound_client);
    uint32_t left = 0;
    for (uint32_t i = 0; i < m->selected_track_count; ++i) left += m->tracks[i].ring.ring_fill;
    UnlockClient(&m->sound_client);
    if (left == 0) break;
    still = left < before ? 0 : still + 1;
    before = left;
    SleepMs(10);
  }
  // The drivers hold at most a second of sound.
  for (int i = 0; i < 110; ++i) {
    ServiceSoundChannels(m);
    SleepMs(10);
  }
}

int SetSoundRunning(Movie* m, int on) {
  if (!m) return 0;
  int result = 0;
  bool locked = false;
  for (uint32_t i = 0; i < m->selected_track_count; ++i) {
    AudioTrack* t = &m->tracks[i];
    if (!t->ops.set_on) continue;
    if (!locked) {
      LockClient(&m->sound_client);
      locked = true;
    }
    // The first channel that reports on while sound is off clears the timing base, so the schedule
    // restarts at the next frame.
    if (t->ops.set_on(t, on ? 1 : 0)) {
      result = 1;
      if (!m->sound_on) {
        m->sound_on = 1;
        m->timing_base_time = 0;
        m->timing_grace_ms = 0;
      }
    } else if (m->sound_on) {
      // Repriming also clears sound_on, though a later track that reports on sets it back to 1.
      ReprimeTrack(m, t);
    }
  }
  if (locked) UnlockClient(&m->sound_client);
  return result;
}

void SetChannelsPaused(Movie* m, uint32_t paused) {
  if (!TracksPlay(m)) return;
  LockClient(&m->sound_client);
  for (uint32_t i = 0; i < m->selected_track_count; ++i) {
    AudioTrack* t = &m->tracks[i];
    if (t->ops.set_paused) t->ops.set_paused(t, paused);
  }
  UnlockClient(&m->sound_client);
}

void SetChannelsVolume(Movie* m, int32_t volume) {
  if (!TracksPlay(m)) return;
  LockClient(&m->sound_client);
  for (uint32_t i = 0; i < m->selected_track_count; ++i) {
    AudioTrack* t = &m->tracks[i];
    if (t->ops.set_volume) t->ops.set_volume(t, volume);
  }
  UnlockClient(&m->sound_client);
}

uint32_t SoundUrgency(ServiceClient* client, uint32_t cycle) {
  Movie* m = static_cast<Movie*>(client->owner);
  // Zero once served in this cycle, otherwise higher the older sound_cycle is: sound_cycle 5 gives
  // 0xFFFFFFFA, ahead of a movie at 9.
  return m->sound_cycle == cycle ? 0 : 0xFFFFFFFFu - m->sound_cycle;
}

void SoundWork(ServiceClient* client, uint32_t cycle) {
  Movie* m = static_cast<Movie*>(client->owner);
  if (m->selected_track_count) ServiceSoundChannels(m);
  // Recording the cycle drops the urgency to 0, so RunCycle's loop does not pick this movie again
  // in the same cycle.
  m->sound_cycle = cycle;
}

}  // namespace dova
