// AudioTrack: one selected audio track: the sound channel's operations, the
// PCM ring with its decoder, and the channel's state.
#pragma once
#include <cstdint>

#include "audio/track_ring.h"

namespace dova {

struct AudioTrack;
struct Movie;

// The ten operations a sound driver installs for a channel.
struct SoundChannelOps {
  int (*is_ready)(AudioTrack* track) = nullptr;
  int (*lock_buffer)(AudioTrack* track, uint8_t** dst, uint32_t* length) = nullptr;
  int (*commit_buffer)(AudioTrack* track, uint32_t bytes) = nullptr;
  int (*set_volume)(AudioTrack* track, int32_t volume) = nullptr;
  int (*set_pan)(AudioTrack* track, int32_t pan) = nullptr;
  int (*set_paused)(AudioTrack* track, uint32_t paused) = nullptr;
  int (*set_on)(AudioTrack* track, uint32_t on) = nullptr;
  void (*close_channel)(AudioTrack* track) = nullptr;
  void (*set_speaker_volumes)(AudioTrack* track, const int32_t* values, uint32_t count) = nullptr;
  void (*set_channel_volumes)(AudioTrack* track, const int32_t* speakers, const int32_t* volumes,
                              uint32_t count) = nullptr;
};

struct AudioTrack {
  SoundChannelOps ops;
  TrackRing ring;
  uint32_t underrun;    // set by the driver when the device ran dry
  uint32_t channel_on;  // 1 while the channel is switched on
  uint32_t latency_ms;
  void* driver_state;   // the driver's own record for this channel
};

// A driver's open function: sets up track as a channel of the given format.
// Clears the record, installs the operations, sets channel_on = 1, underrun
// = 0, latency_ms = 0 and the ring's min_chunk. Non-zero on success.
using SoundOpenFunction = int (*)(AudioTrack* track, uint32_t sample_rate, uint32_t bits, uint32_t channels,
                                  uint32_t reserved, Movie* movie);
// A driver's selector: the open function, or null when the driver cannot work.
using SoundSelector = SoundOpenFunction (*)(void* application_value);

// Chooses the process's sound driver. Non-zero when an open function is set
// afterwards. A different selector is refused while sound tracks are open.
int InstallSoundDriver(SoundSelector selector, void* application_value);
// The installed open function, or null.
SoundOpenFunction CurrentSoundOpen();
// Counts a track opened with sound; once any was, the driver cannot change.
void CountOpenedSoundTrack();

}  // namespace dova
