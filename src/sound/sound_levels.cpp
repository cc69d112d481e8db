/*
 * Converts a channel's volume and pan into device units: 16-bit side volumes for the queued-buffer
 * driver, hundredths of a decibel for the looping one.
 */
#include "sound/sound_levels.h"

#include <cmath>

namespace dova {

uint32_t WaveOutDeviceVolume(int32_t volume) {
  uint32_t v = volume < 0 ? 0 : static_cast<uint32_t>(volume);
  if (v >= 0x10000) v = 0xFFFF;
  // Inputs from 0xFFFF up give (0xFFFF + 1) × 0x7FFF / 0x10000 = 0x7FFF; 0 gives 0.
  return (v + 1) * 0x7FFF / 0x10000;
}

uint32_t WaveOutVolumeWord(uint32_t device_volume, uint32_t device_pan) {
  uint32_t left = device_volume, right = device_volume;
  if (device_pan <= 0x7FFF)
    right = device_volume * device_pan / 0x7FFF;
  else
    left = device_volume * (0x10000 - device_pan) / 0x8001;
  return (left & 0xFFFF) | (right & 0xFFFF) << 16;
}

int32_t DirectSoundPan(uint32_t pan) {
  int32_t p = static_cast<int32_t>(pan > 0x10000 ? 0x10000 : pan);
  // Pan 0 gives −10000, 0x8000 gives 0, 0x10000 gives 10000.
  return (p - 0x8000) * 10000 / 0x8000;
}

int32_t DirectSoundAttenuation(uint32_t volume) {
  uint32_t v = volume > 0x7FFF ? 0x7FFF : volume;
  if (v == 0) return -10000;
  const long double ratio = static_cast<long double>(v) * static_cast<long double>(1.0f / 32767.0f);
  // Half volume, 0x3FFF, gives about 10000/3 × log10(0.5) ≈ −1003.
  long double hundredths = 10000.0L / 3.0L * std::log10(ratio);
  if (hundredths > 0) hundredths = 0;
  return static_cast<int32_t>(std::lround(static_cast<double>(hundredths)));
}

}  // namespace dova
