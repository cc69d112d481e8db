/*
 * Implements the looping-buffer sound driver: each channel owns one looping device buffer, first
 * pre-filled with movie sound and then refilled behind the play cursor. IsReady reads the cursors
 * and, through Grant or Underrun, sets lock_bytes and write_offset; LockBuffer locks that many
 * bytes at write_offset, and CommitBuffer advances it and starts playback once the pre-fill is
 * complete. A mutex-guarded use count tracks acquisitions of the sound output, probing the device
 * only on the first.
 */
#include "sound/direct_sound_driver.h"

#include <cstring>
#include <mutex>
#include <new>

#include "core/movie.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "sound/sound_levels.h"

namespace dova {
namespace {

// Bytes kept unwritten in front of the play cursor, so new data never lands where the device is
// reading.
constexpr uint32_t kSafetyGap = 1024;
// Longest time between IsReady calls before an underrun's silence is put in (copied to
// max_service_gap).
constexpr uint32_t kMaxServiceGapMs = 540;
constexpr uint32_t kReplayAfterMs = 50;
// A device that has not moved after this long is left to the underrun rules.
constexpr uint32_t kStartWaitMs = 500;

std::mutex g_object_lock;
uint32_t g_use_count = 0;

DirectSoundChannel* StateOf(AudioTrack* t) { return DirectSoundStateOf(t); }

// 16-bit PCM is signed, silent at 0; 8-bit PCM is unsigned, silent at 0x80.
uint8_t Silence(const DirectSoundChannel* c) { return c->bits_per_sample == 16 ? 0x00 : 0x80; }

// Every lock and play that finds the buffer lost restores it and tries again.
SoundBufferLock LockRegion(DirectSoundChannel* c, uint32_t offset, uint32_t bytes) {
  SoundBufferLock lock;
  // Retries every 10 ms, restoring the buffer each time, for as long as the lock reports the
  // buffer lost.
  while (LockSoundBuffer(c->buffer, offset, bytes, &lock) == SoundBufferResult::kLost) {
    SleepMs(10);
    RestoreSoundBuffer(c->buffer);
  }
  return lock;
}

void Play(DirectSoundChannel* c) {
  while (PlaySoundBuffer(c->buffer) == SoundBufferResult::kLost) {
    SleepMs(10);
    RestoreSoundBuffer(c->buffer);
  }
}

void FillSilence(DirectSoundChannel* c, uint32_t offset, uint32_t bytes) {
  SoundBufferLock lock = LockRegion(c, offset, bytes);
  // A region that wraps past the end of the buffer comes back as two parts; both are silenced.
  if (lock.part1) std::memset(lock.part1, Silence(c), lock.length1);
  if (lock.part2) std::memset(lock.part2, Silence(c), lock.length2);
  UnlockSoundBuffer(c->buffer, lock);
}

void ReadCursors(DirectSoundChannel* c, uint32_t* play, uint32_t* write) { GetSoundBufferCursors(c->buffer, play, write); }

void StartPlayback(DirectSoundChannel* c) {
  c->playing = 1;
  Play(c);
  c->paused = 0;
  const uint32_t start = TimerRead();
  uint32_t watch = start;
  uint32_t noted = 0, write = 0;
  ReadCursors(c, &noted, &write);
  c->last_play_cursor = noted;
  c->last_write_cursor = write;
  // Wait until the device is at the start of the buffer or has moved on from
  // where play resumed.
  while (c->last_play_cursor > c->chunk_bytes && c->last_play_cursor == noted) {
    uint32_t now = TimerRead();
    if (now - start > kStartWaitMs) break;
    if (now - watch > kReplayAfterMs) {
      Play(c);
      watch = now;
    }
    SleepMs(1);
    ReadCursors(c, &c->last_play_cursor, &c->last_write_cursor);
  }
  // Set after the wait so that the wait itself is not taken as a service gap by the next IsReady.
  c->last_service_time = TimerRead();
}

void ApplyLevels(DirectSoundChannel* c) {
  SetSoundBufferFrequency(c->buffer, c->sample_rate);
  SetSoundBufferPan(c->buffer, DirectSoundPan(c->pan));
  SetSoundBufferVolume(c->buffer, DirectSoundAttenuation(c->volume));
}

// Hands out the free space behind the play cursor, less the safety gap.
int Grant(AudioTrack* t, DirectSoundChannel* c, bool may_underrun);

// The device was left alone too long, or is about to run dry: half a buffer
// of silence from `from`, and the data carries on behind that.
int Underrun(AudioTrack* t, DirectSoundChannel* c, uint32_t from) {
  t->underrun = 1;
  FillSilence(c, from, c->buffer_bytes / 2);
  // With a 106496-byte buffer and from = 80000, silence covers 80000 to 133248 wrapped, and
  // write_offset becomes 26752.
  c->write_offset = (from + c->buffer_bytes / 2) % c->buffer_bytes;
  return Grant(t, c, false);
}

int Grant(AudioTrack* t, DirectSoundChannel* c, bool may_underrun) {
  // Free space runs from write_offset forward to the play cursor: play 50000 and write_offset
  // 20000 give free 30000 and avail 28976.
  uint32_t free = (c->last_play_cursor + c->buffer_bytes - c->write_offset) % c->buffer_bytes;
  uint32_t avail = free < kSafetyGap ? 0 : (free - kSafetyGap) & ~3u;
  // Less than a chunk is granted only while an earlier grant is unfinished (lock_bytes nonzero)
  // and some space exists.
  if (avail < c->chunk_bytes && (c->lock_bytes == 0 || avail == 0)) return 0;
  // The little sound still ahead of the device plays out before the silence
  // (at the end of a movie it is the end of its sound).
  if (avail >= c->behind_bytes && may_underrun) return Underrun(t, c, c->write_offset);
  c->lock_bytes = avail;
  return 1;
}

int IsReady(AudioTrack* t) {
  DirectSoundChannel* c = StateOf(t);
  if (c->paused || !t->channel_on) return 0;
  if (!c->playing) {
    // A restart in the movie's last moments may have less sound left than
    // the pre-fill: once all of it is in the buffer, it plays.
    const bool all_in = c->lock_bytes < c->prefill_bytes && t->ring.ring_fill == 0 &&
                        static_cast<int32_t>(c->movie->current_frame) > t->ring.sync_end_frame;
    // Until then the core is asked for data; lock_bytes still holds the rest of the pre-fill.
    if (!all_in) return 1;
    StartPlayback(c);
    return 0;
  }
  uint32_t play = 0, write = 0;
  ReadCursors(c, &play, &write);
  const uint32_t size = c->buffer_bytes;
  uint32_t write_advance = (write + size - c->last_write_cursor) % size;
  uint32_t play_advance = (play + size - c->last_play_cursor) % size;
  // Compares how far each cursor moved since the last call; a difference over half the buffer
  // makes the reading ignored and the stored cursors kept.
  uint32_t difference = write_advance > play_advance ? write_advance - play_advance : play_advance - write_advance;
  if (difference > size / 2) return 0;
  c->last_write_cursor = write;
  c->last_play_cursor = play;
  uint32_t now = TimerRead();
  uint32_t gap = now - c->last_service_time;
  c->last_service_time = now;
  // After a gap of 540 ms or more the silence starts at the write cursor just read, and the data
  // follows behind it.
  if (gap >= c->max_service_gap) return Underrun(t, c, c->last_write_cursor);
  return Grant(t, c, true);
}

int LockBuffer(AudioTrack* t, uint8_t** dst, uint32_t* length) {
  DirectSoundChannel* c = StateOf(t);
  // Nothing granted gives an empty lock, so LockBuffer returns 0.
  c->lock = c->lock_bytes ? LockRegion(c, c->write_offset, c->lock_bytes) : SoundBufferLock{};
  // Only the part up to the end of the buffer takes data.
  *dst = c->lock.part1;
  *length = c->lock.length1;
  return c->lock.part1 && c->lock.length1 ? 1 : 0;
}

int CommitBuffer(AudioTrack* t, uint32_t bytes) {
  DirectSoundChannel* c = StateOf(t);
  if (!c->lock.part1) return 0;
  if (bytes > c->lock.length1) bytes = c->lock.length1;
  c->write_offset += bytes;
  if (c->write_offset >= c->buffer_bytes) c->write_offset -= c->buffer_bytes;
  c->lock_bytes -= bytes;
  UnlockSoundBuffer(c->buffer, c->lock);
  c->lock = SoundBufferLock{};
  // The commit that finishes the pre-fill starts playback, unless paused.
  if (!c->playing && c->lock_bytes == 0 && !c->paused) StartPlayback(c);
  return 1;
}

int SetVolume(AudioTrack* t, int32_t volume) {
  DirectSoundChannel* c = StateOf(t);
  // Clamps to 0 … 0x7FFF; the queued-buffer scale's 0x10000 becomes 0x7FFF.
  c->volume = volume < 0 ? 0 : volume >= 0x8000 ? 0x7FFF : static_cast<uint32_t>(volume);
  ApplyLevels(c);
  return 1;
}

int SetPan(AudioTrack* t, int32_t pan) {
  DirectSoundChannel* c = StateOf(t);
  c->pan = pan < 0 ? 0 : pan > 0x10000 ? 0x10000 : static_cast<uint32_t>(pan);
  ApplyLevels(c);
  return 1;
}

int SetPaused(AudioTrack* t, uint32_t paused) {
  DirectSoundChannel* c = StateOf(t);
  if (paused) {
    if (c->playing) StopSoundBuffer(c->buffer);
    c->paused = 1;
    return 1;
  }
  // Resumes when play had been issued or the pre-fill is complete; otherwise CommitBuffer starts
  // it later. Returns 1 when paused, 0 when not.
  if (c->playing || c->lock_bytes == 0) StartPlayback(c);
  c->paused = 0;
  return 0;
}

int SetOn(AudioTrack* t, uint32_t on) {
  DirectSoundChannel* c = StateOf(t);
  if (on) {
    // Turning on again resets to the pre-fill state at offset 0; turning off had rewound and
    // silenced the buffer.
    if (!t->channel_on) {
      c->playing = 0;
      t->channel_on = 1;
      c->write_offset = 0;
      c->lock_bytes = c->prefill_bytes;
    }
  } else if (t->channel_on) {
    StopSoundBuffer(c->buffer);
    while (SoundBufferStatus(c->buffer) != 0) SleepMs(1);
    SetSoundBufferPosition(c->buffer, 0);
    FillSilence(c, 0, c->buffer_bytes);
    t->channel_on = 0;
  }
  return static_cast<int>(t->channel_on);
}

bool Acquire() {
  std::lock_guard hold(g_object_lock);
  // Later acquisitions only count; a failed first probe resets the count to 0.
  if (g_use_count++ > 0) return true;
  if (ProbeSoundDevice()) return true;
  g_use_count = 0;
  return false;
}

void Release() {
  std::lock_guard hold(g_object_lock);
  if (g_use_count) --g_use_count;
}

void CloseChannel(AudioTrack* t) {
  DirectSoundChannel* c = StateOf(t);
  if (!c) return;
  if (c->buffer) {
    StopSoundBuffer(c->buffer);
    c->paused = 1;
    ReleaseSoundBuffer(c->buffer);
  }
  Release();
  delete c;
  t->driver_state = nullptr;
}

void SetSpeakerVolumes(AudioTrack* t, const int32_t* values, uint32_t count) {
  DirectSoundChannel* c = StateOf(t);
  c->speaker_count = count < kMaxSpeakerValues ? count : kMaxSpeakerValues;
  for (uint32_t i = 0; i < c->speaker_count; ++i) c->speaker_values[i] = values[i];
  ApplyLevels(c);
}

void SetChannelVolumes(AudioTrack* t, const int32_t* speakers, const int32_t* volumes, uint32_t count) {
  DirectSoundChannel* c = StateOf(t);
  c->channel_list_count = count < kMaxSpeakerValues ? count : kMaxSpeakerValues;
  for (uint32_t i = 0; i < c->channel_list_count; ++i) {
    c->channel_list[i] = speakers[i];
    c->channel_attenuations[i] = DirectSoundAttenuation(volumes[i] < 0 ? 0 : static_cast<uint32_t>(volumes[i]));
  }
  ApplyLevels(c);
}

}  // namespace

uint32_t DirectSoundUseCount() {
  std::lock_guard hold(g_object_lock);
  return g_use_count;
}

bool DirectSoundWorks() {
  if (!Acquire()) return false;
  Release();
  return true;
}

int OpenDirectSoundChannel(AudioTrack* t, uint32_t sample_rate, uint32_t bits, uint32_t channels, uint32_t,
                           Movie* movie) {
  // Zeroing first means every failure below returns with no operations installed and no driver
  // state.
  std::memset(static_cast<void*>(t), 0, sizeof *t);
  if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2) || sample_rate == 0 || !movie) return 0;
  if (!Acquire()) return 0;
  auto* c = new (std::nothrow) DirectSoundChannel{};
  if (!c) {
    Release();
    return 0;
  }
  c->movie = movie;
  c->sample_rate = sample_rate;
  c->bits_per_sample = bits;
  c->channel_count = channels;
  // For 44100 Hz 16-bit stereo, b = 176400: buffer 600 ms rounded up to 1024 = 106496, chunk 50 ms
  // rounded up to 256 = 8960, behind_bytes 95846.
  const uint32_t b = bits / 8 * channels * sample_rate;
  c->buffer_bytes = (b * 600 / 1000 + 1023) & ~1023u;
  c->chunk_bytes = (b * 50 / 1000 + 255) & ~255u;
  c->behind_bytes = c->buffer_bytes * 90 / 100;
  c->max_service_gap = kMaxServiceGapMs;
  uint32_t movie_sound_bytes = c->chunk_bytes;
  if (movie->rate_numerator && movie->rate_denominator) {
    // Frames × denominator / numerator seconds of sound: 300 frames at 30/1 is 10 s, 1764000 bytes
    // at the rate above.
    uint64_t bytes = uint64_t{movie->frame_count} * movie->rate_denominator * b / movie->rate_numerator;
    movie_sound_bytes = static_cast<uint32_t>(bytes);
  }
  // Whole sample frames: a partial frame is never committed, and the pre-fill
  // would never end.
  movie_sound_bytes -= movie_sound_bytes % (bits / 8 * channels);
  c->buffer = CreateSoundBuffer({sample_rate, bits, channels}, c->buffer_bytes);
  if (!c->buffer) {
    delete c;
    Release();
    return 0;
  }
  t->ring.min_chunk = bits == 16 ? c->chunk_bytes : 2 * c->chunk_bytes;
  // Pan 0x7FFF maps to (−1 × 10000) / 0x8000 = 0 hundredths, the centre.
  c->volume = c->pan = 0x7FFF;
  ApplyLevels(c);
  FillSilence(c, 0, c->buffer_bytes);
  c->write_offset = 0;
  // The pre-fill is the smaller of the buffer and the whole movie's sound: 106496 against 1764000
  // above.
  c->lock_bytes = c->prefill_bytes = c->buffer_bytes < movie_sound_bytes ? c->buffer_bytes : movie_sound_bytes;
  t->channel_on = 1;
  t->ops.is_ready = IsReady;
  t->ops.lock_buffer = LockBuffer;
  t->ops.commit_buffer = CommitBuffer;
  t->ops.set_volume = SetVolume;
  t->ops.set_pan = SetPan;
  t->ops.set_paused = SetPaused;
  t->ops.set_on = SetOn;
  t->ops.close_channel = CloseChannel;
  t->ops.set_speaker_volumes = SetSpeakerVolumes;
  t->ops.set_channel_volumes = SetChannelVolumes;
  t->driver_state = c;
  return 1;
}

}  // namespace dova
