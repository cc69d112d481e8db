// A wave output device fed through 16 buffers: each buffer is written to the
// device and reported done once played; the device can be paused, restarted,
// reset and given a left/right volume. A channel of the sound mixer.
#pragma once
#include <cstdint>

#include "platform/sound_mixer.h"

namespace dova {

constexpr int kWaveBuffers = 16;

struct WaveDevice;

// Opens a device for the format; null when no sound device opens. Every
// buffer starts done.
WaveDevice* OpenWaveDevice(const WaveFormat& format);
// Resets and closes the device.
void CloseWaveDevice(WaveDevice* device);

// Queues buffer `index` (length bytes at data) behind the buffers already
// queued and clears its done flag. The bytes must stay untouched until done.
void WriteWaveBuffer(WaveDevice* device, int index, const uint8_t* data, uint32_t length);
// True when buffer `index` was played out, or never written.
bool WaveBufferDone(WaveDevice* device, int index);

void PauseWaveDevice(WaveDevice* device);
void RestartWaveDevice(WaveDevice* device);
// Stops playing and marks every buffer done.
void ResetWaveDevice(WaveDevice* device);
// Left volume in the low 16 bits, right in the high 16 bits (0xFFFF = full).
void SetWaveVolume(WaveDevice* device, uint32_t left_right);

}  // namespace dova
