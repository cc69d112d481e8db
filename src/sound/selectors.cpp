/*
 * Probes the sound output for each driver selector, records whether it worked, and warns once on
 * stderr when no device opens.
 */
#include <atomic>
#include <cstdio>

#include "platform/sound_mixer.h"
#include "sound/direct_sound_driver.h"
#include "sound/sound_drivers.h"
#include "sound/wave_out_driver.h"

namespace dova {

namespace {

std::atomic<bool> g_device_opened{false};
std::atomic<bool> g_noted{false};

// Says once per process that there is no sound device.
void NoteNoDevice() {
  // The exchange lets only the first caller print, even across threads.
  if (!g_noted.exchange(true))
    std::fprintf(stderr, "No sound device (%s); playing without sound.\n", SoundDeviceError());
}

SoundOpenFunction Chosen(bool works, SoundOpenFunction open) {
  g_device_opened = works;
  if (works) return open;
  NoteNoDevice();
  return nullptr;
}

}  // namespace

SoundOpenFunction WaveOutSelector(void*) { return Chosen(ProbeSoundDevice(), OpenWaveOutChannel); }

// DirectSoundWorks leaves the use count as it found it.
SoundOpenFunction DirectSoundSelector(void*) { return Chosen(DirectSoundWorks(), OpenDirectSoundChannel); }

bool SoundDeviceOpened() { return g_device_opened; }

}  // namespace dova
