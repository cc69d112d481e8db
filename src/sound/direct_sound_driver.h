// The looping-buffer sound driver: one 600 ms looping buffer per channel,
// written behind the play cursor with a 1024-byte safety gap; a long pause
// in servicing or a nearly empty buffer is an underrun, answered with half a
// buffer of silence ahead of the device.
#pragma once
#include <cstdint>

#include "core/audio_track.h"
#include "platform/sound_buffer.h"

namespace dova {

constexpr int kMaxSpeakerValues = 8;

// The driver's state behind a channel's AudioTrack (driver_state).
struct DirectSoundChannel {
  uint32_t sample_rate, bits_per_sample, channel_count;
  SoundBuffer* buffer;
  uint32_t buffer_bytes;
  uint32_t chunk_bytes;    // smallest normal hand-over
  uint32_t volume;         // 0 … 0x7FFF
  uint32_t pan;            // 0 … 0x10000
  uint32_t playing;        // play has been issued
  uint32_t paused;
  uint32_t write_offset;   // where the next data goes
  uint32_t lock_bytes;     // what the next lock_buffer locks; before playing, what remains of the pre-fill
  uint32_t prefill_bytes;
  const Movie* movie;      // the movie whose sound this is: where it stands
  uint32_t last_write_cursor, last_play_cursor;
  uint32_t behind_bytes;   // 90 % of the buffer
  uint32_t last_service_time;
  uint32_t max_service_gap;
  SoundBufferLock lock;
  uint32_t speaker_count;
  int32_t speaker_values[kMaxSpeakerValues];
  uint32_t channel_list_count;
  int32_t channel_list[kMaxSpeakerValues];
  int32_t channel_attenuations[kMaxSpeakerValues];
};

// The open function DirectSoundSelector returns.
int OpenDirectSoundChannel(AudioTrack* track, uint32_t sample_rate, uint32_t bits, uint32_t channels,
                           uint32_t reserved, Movie* movie);

inline DirectSoundChannel* DirectSoundStateOf(AudioTrack* track) {
  return static_cast<DirectSoundChannel*>(track->driver_state);
}

// Acquisitions of the process's sound output not yet released.
uint32_t DirectSoundUseCount();
// Acquires the sound output once and gives it back: true when it works.
bool DirectSoundWorks();

}  // namespace dova
