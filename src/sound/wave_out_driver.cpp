/*
 * Implements the queued-buffer sound driver: each channel splits one block of memory into
 * kWaveBuffers equal buffers, and the core fills whichever one the device has finished. IsReady
 * picks a finished buffer, LockBuffer hands it out, and CommitBuffer writes it to the device or,
 * before the start, holds it until about half a second is queued and then writes every held buffer
 * in order. Levels are kept in device units so a device reopened by SetOn gets them back.
 */
#include "sound/wave_out_driver.h"

#include <cstring>
#include <new>

#include "core/movie.h"
#include "sound/sound_levels.h"

namespace dova {
namespace {

WaveOutChannel* StateOf(AudioTrack* t) { return WaveOutStateOf(t); }

// Bytes per second of the channel's format.
uint32_t BytesPerSecond(const WaveOutChannel* c) {
  return c->sample_rate * c->bits_per_sample * c->channel_count / 8;
}

// Sound of the whole movie at this format, in whole sample frames (a partial
// frame could never be committed, and the device would never start).
uint32_t MovieSoundBytes(const WaveOutChannel* c, const Movie* m) {
  // Without a frame rate the length counts as unlimited, so start_bytes keeps its half second.
  if (m->rate_numerator == 0) return 0xFFFFFFFFu;
  uint64_t bytes = uint64_t{BytesPerSecond(c)} * m->rate_denominator * m->frame_count / m->rate_numerator;
  uint32_t frame = c->bits_per_sample / 8 * c->channel_count;
  bytes = static_cast<uint32_t>(bytes);
  return static_cast<uint32_t>(bytes - bytes % frame);
}

bool OpenDevice(WaveOutChannel* c) {
  const uint32_t b = BytesPerSecond(c);
  // For 176400 bytes/s, 1/16 s rounds up to a multiple of 32 as 11040 bytes; half a second below
  // becomes 88224.
  c->buffer_bytes = (b * 1000 / 16000 + 31) & ~31u;
  c->start_bytes = (b * 1000 / 2000 + 31) & ~31u;
  if (c->start_bytes > c->movie_sound_bytes) c->start_bytes = c->movie_sound_bytes;
  c->started = 0;
  c->queued_bytes = 0;
  // −1 marks none, so the next buffer looked for is 0.
  c->last_index = c->locked_index = -1;
  c->memory = new (std::nothrow) uint8_t[uint64_t{c->buffer_bytes} * kWaveBuffers];
  if (!c->memory) return false;
  // Starts silent: 0 for signed 16-bit, 0x80 for unsigned 8-bit samples.
  std::memset(c->memory, c->bits_per_sample == 16 ? 0x00 : 0x80, uint64_t{c->buffer_bytes} * kWaveBuffers);
  c->device = OpenWaveDevice({c->sample_rate, c->bits_per_sample, c->channel_count});
  if (!c->device) {
    delete[] c->memory;
    c->memory = nullptr;
    return false;
  }
  return true;
}

void CloseDevice(WaveOutChannel* c) {
  if (c->device) {
    CloseWaveDevice(c->device);
    c->device = nullptr;
  }
  delete[] c->memory;
  c->memory = nullptr;
}

uint8_t* BufferData(WaveOutChannel* c, int i) { return c->memory + uint64_t{c->buffer_bytes} * static_cast<uint32_t>(i); }

int IsReady(AudioTrack* t) {
  WaveOutChannel* c = StateOf(t);
  if (c->paused || !t->channel_on) return 0;
  if (c->started) {
    bool all_done = true;
    // Stops at the first buffer not yet done.
    for (int i = 0; i < kWaveBuffers && all_done; ++i) all_done = WaveBufferDone(c->device, i);
    if (all_done) {
      // The device ran dry: fill half a second again before it restarts.
      t->underrun = 1;
      c->started = 0;
      c->queued_bytes = 0;
      c->last_index = c->locked_index = -1;
    }
  }
  // Prefers the buffer after the last committed, keeping order; any finished buffer serves
  // otherwise.
  int next = (c->last_index + 1) % kWaveBuffers;
  if (WaveBufferDone(c->device, next)) {
    c->locked_index = next;
    return 1;
  }
  for (int i = 0; i < kWaveBuffers; ++i) {
    if (WaveBufferDone(c->device, i)) {
      c->locked_index = i;
      return 1;
    }
  }
  return 0;
}

int LockBuffer(AudioTrack* t, uint8_t** dst, uint32_t* length) {
  WaveOutChannel* c = StateOf(t);
  if (c->locked_index < 0) return 0;
  *dst = BufferData(c, c->locked_index);
  *length = c->buffer_bytes;
  return 1;
}

int CommitBuffer(AudioTrack* t, uint32_t bytes) {
  WaveOutChannel* c = StateOf(t);
  if (c->locked_index < 0) return 0;
  // Longer commits are cut to the buffer's length; the length is kept in committed for the held
  // write below.
  if (bytes > c->buffer_bytes) bytes = c->buffer_bytes;
  const int index = c->locked_index;
  c->last_index = index;
  c->locked_index = -1;
  c->queued_bytes += bytes;
  c->committed[index] = bytes;
  if (c->started) {
    WriteWaveBuffer(c->device, index, BufferData(c, index), bytes);
    return 1;
  }
  // Held until half a second is queued; also when a short buffer says the
  // sound ends here, or when all 16 buffers are held.
  if (c->queued_bytes >= c->start_bytes || (bytes && bytes < c->buffer_bytes) || index == kWaveBuffers - 1) {
    c->started = 1;
    // With buffers of 11040 and a start of 88224, the eighth full buffer (index 7) brings 88320
    // and writes buffers 0 to 7.
    for (int i = 0; i <= index; ++i) WriteWaveBuffer(c->device, i, BufferData(c, i), c->committed[i]);
  }
  return 1;
}

void ApplyVolume(WaveOutChannel* c) {
  if (c->device) SetWaveVolume(c->device, WaveOutVolumeWord(c->device_volume, c->device_pan));
}

int SetVolume(AudioTrack* t, int32_t volume) {
  WaveOutChannel* c = StateOf(t);
  c->device_volume = WaveOutDeviceVolume(volume);
  // levels_set records that the player chose levels, for SetOn to reapply.
  c->levels_set = 1;
  ApplyVolume(c);
  return 1;
}

int SetPan(AudioTrack* t, int32_t pan) {
  WaveOutChannel* c = StateOf(t);
  c->device_pan = pan < 0 ? 0 : pan > 0x10000 ? 0x10000 : static_cast<uint32_t>(pan);
  c->levels_set = 1;
  ApplyVolume(c);
  return 1;
}

int SetPaused(AudioTrack* t, uint32_t paused) {
  WaveOutChannel* c = StateOf(t);
  if (paused) {
    if (c->device) PauseWaveDevice(c->device);
    c->paused = 1;
  } else {
    if (c->device) RestartWaveDevice(c->device);
    c->paused = 0;
  }
  // Returns the paused state after the change.
  return static_cast<int>(c->paused);
}

int SetOn(AudioTrack* t, uint32_t on) {
  WaveOutChannel* c = StateOf(t);
  if (on) {
    // OpenDevice allocates new memory and a new device and resets the start state, so play refills
    // half a second first.
    if (!t->channel_on && OpenDevice(c)) {
      t->channel_on = 1;
      // A new device starts at its full level; levels the player chose stay.
      if (c->levels_set) ApplyVolume(c);
    }
  } else if (t->channel_on) {
    CloseDevice(c);
    t->channel_on = 0;
  }
  return static_cast<int>(t->channel_on);
}

void CloseChannel(AudioTrack* t) {
  WaveOutChannel* c = StateOf(t);
  if (!c) return;
  // Closing the device also frees the buffers' memory.
  CloseDevice(c);
  delete c;
  t->driver_state = nullptr;
}

}  // namespace

int OpenWaveOutChannel(AudioTrack* t, uint32_t sample_rate, uint32_t bits, uint32_t channels, uint32_t,
                       Movie* movie) {
  // The track is zeroed first and again on failure, so a failed open leaves no operations
  // installed.
  std::memset(static_cast<void*>(t), 0, sizeof *t);
  if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2) || sample_rate == 0 || !movie) return 0;
  auto* c = new (std::nothrow) WaveOutChannel{};
  if (!c) return 0;
  c->sample_rate = sample_rate;
  c->bits_per_sample = bits;
  c->channel_count = channels;
  // Needed before OpenDevice, which caps start_bytes by it.
  c->movie_sound_bytes = MovieSoundBytes(c, movie);
  c->device_volume = 0x7FFF;
  // Pan 0x7FFF keeps both sides at full: right = volume × 0x7FFF / 0x7FFF.
  c->device_pan = 0x7FFF;
  t->channel_on = 1;
  t->ops.is_ready = IsReady;
  t->ops.lock_buffer = LockBuffer;
  t->ops.commit_buffer = CommitBuffer;
  t->ops.set_volume = SetVolume;
  t->ops.set_pan = SetPan;
  t->ops.set_paused = SetPaused;
  t->ops.set_on = SetOn;
  t->ops.close_channel = CloseChannel;
  if (!OpenDevice(c)) {
    delete c;
    std::memset(static_cast<void*>(t), 0, sizeof *t);
    return 0;
  }
  t->driver_state = c;
  // One buffer for 16-bit sound, two for 8-bit.
  t->ring.min_chunk = bits == 16 ? c->buffer_bytes : 2 * c->buffer_bytes;
  t->latency_ms = 0;
  return 1;
}

}  // namespace dova
