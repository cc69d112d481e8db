// The row arithmetic of the RGB(A) to YUV conversion: BT.601 studio-range
// luma of a row of RGBA pixels. The plain routine defines the result; every
// tier must equal it byte for byte.
#pragma once
#include <cstdint>

namespace dova {

// Fixed-point (16.16) BT.601 studio-range coefficients.
inline constexpr int32_t kYr = 16829, kYg = 33039, kYb = 6416;    // 0.257, 0.504, 0.098
inline constexpr int32_t kUr = -9714, kUg = -19070, kUb = 28784;  // -0.148, -0.291, 0.439
inline constexpr int32_t kVr = 28784, kVg = -24103, kVb = -4681;  // 0.439, -0.368, -0.071

struct RgbKernels {
  // y[i] = (kYr r + kYg g + kYb b + (16 << 16) + 32768) >> 16 for each of the
  // width pixels (R, G, B, A bytes); within 16..235 for any colour.
  void (*luma_row)(const uint8_t* rgba, uint32_t width, uint8_t* y);
};

// The table for the given processor tiers (base/cpu.h).
const RgbKernels& RgbKernelsFor(uint32_t cpu_flags);

// The tiers, for tests and for the table.
void FillPlainRgbKernels(RgbKernels& k);
void FillSse2RgbKernels(RgbKernels& k);

// The plain row routine, which the vector ones finish their rows with.
void LumaRowPlain(const uint8_t* rgba, uint32_t width, uint8_t* y);

}  // namespace dova
