// The sound output's shared state, for the mixer's own files only.
#pragma once
#include <SDL.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/sound_mixer.h"

namespace dova {

struct MixerState {
  std::mutex lock;         // the channel list and every channel's mix state
  std::mutex device_lock;  // opening and closing the device (taken before `lock`)
  std::vector<MixerChannel*> channels;
  std::string error;
  // Real device.
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec have{};
  std::vector<int32_t> mix;     // one callback's sum, left and right
  std::vector<int16_t> scratch; // one channel's converted sound
  std::vector<uint8_t> pulled;  // one channel's sound in its own format
  // Virtual device.
  bool use_virtual = false;
  std::atomic<bool> stalled{false};
  bool missing = false;
  std::atomic<int> losses{0};
  std::vector<std::vector<uint8_t>> records;
};

MixerState& Mixer();

// Sizes the mix for a device of `rate` Hz taking up to `frames` frames a call.
void PrepareMix(MixerState& s, int rate, int frames);
// The device's callback: mixes `length` bytes of 16-bit stereo into out.
void MixCallback(void* unused, Uint8* out, int length);

// The virtual device: brings every channel's consumption up to now (mixer
// lock held).
void AdvanceVirtualChannels(MixerState& s);
// Milliseconds of the installed clock.
uint32_t ClockMilliseconds();

}  // namespace dova
