// The queued-buffer sound driver: one wave device per channel, fed through
// 16 buffers of 1/16 s, started once half a second is queued.
#pragma once
#include <cstdint>

#include "core/audio_track.h"
#include "platform/wave_device.h"

namespace dova {

// The driver's state behind a channel's AudioTrack (driver_state).
struct WaveOutChannel {
  uint32_t sample_rate, bits_per_sample, channel_count;
  uint32_t device_volume;  // 0 … 0x7FFF
  uint32_t device_pan;     // 0 … 0x10000
  uint32_t levels_set;     // set_volume or set_pan was called: a reopened device gets the levels
  uint32_t started;        // the buffers are being written to the device
  uint32_t paused;
  int32_t locked_index;    // buffer chosen by is_ready for lock_buffer; −1 none
  int32_t last_index;      // buffer committed last; −1 none
  uint32_t queued_bytes;   // committed since the last (re)start
  uint32_t start_bytes;    // queued before the device starts
  uint32_t movie_sound_bytes;
  uint32_t buffer_bytes;   // one buffer
  WaveDevice* device;      // null while off
  uint8_t* memory;         // the 16 buffers, one after another
  uint32_t committed[kWaveBuffers];  // bytes committed to each held buffer
};

// The open function WaveOutSelector returns.
int OpenWaveOutChannel(AudioTrack* track, uint32_t sample_rate, uint32_t bits, uint32_t channels, uint32_t reserved,
                       Movie* movie);

inline WaveOutChannel* WaveOutStateOf(AudioTrack* track) {
  return static_cast<WaveOutChannel*>(track->driver_state);
}

}  // namespace dova
