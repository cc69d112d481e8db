// The processor's vector tiers: detected once, limited by one process-wide
// mask. Every kernel family (conversion, inverse transform, audio, encoder
// distances) takes its table from CpuFlags(); the tools' --cpu-mask, the
// tests and the fuzz targets set the mask (0 = the plain routines only).
#pragma once
#include <cstdint>

namespace dova {

enum CpuFlag : uint32_t { kCpuSse2 = 1, kCpuAvx2 = 2, kCpuSsse3 = 4 };
inline constexpr uint32_t kCpuAllTiers = kCpuSse2 | kCpuAvx2 | kCpuSsse3;

// The tiers this processor has, whatever the mask.
uint32_t DetectedCpuFlags();

// The tiers in use: the detected ones within the mask.
uint32_t CpuFlags();

// Sets the mask and lets every kernel family choose its table again. Call it
// while no conversion or decode is running (before work, or between tests).
void SetCpuMask(uint32_t mask);
uint32_t CpuMask();

// A kernel family that caches its table registers how to drop that cache.
// Returns true, so that a family can register from a static initialiser.
using CpuMaskListener = void (*)();
bool ListenToCpuMask(CpuMaskListener listener);

}  // namespace dova
