// How the two drivers map the volume and pan of a channel onto the device.
#pragma once
#include <cstdint>

namespace dova {

// Queued-buffer driver: the device volume (0 … 0x7FFF) for a volume on the
// scale 0 … 0x10000.
uint32_t WaveOutDeviceVolume(int32_t volume);
// The device's left (low 16 bits) and right (high 16 bits) volume for a
// device volume and a pan of 0 (left) … 0x10000 (right).
uint32_t WaveOutVolumeWord(uint32_t device_volume, uint32_t device_pan);

// Looping-buffer driver: pan in hundredths of a decibel, −10000 … 10000,
// for a pan of 0 … 0x10000 (0x8000 centre).
int32_t DirectSoundPan(uint32_t pan);
// Attenuation in hundredths of a decibel for a volume of 0 … 0x7FFF
// (0 at 0x7FFF, −10000 for silence).
int32_t DirectSoundAttenuation(uint32_t volume);

}  // namespace dova
