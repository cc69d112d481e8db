// Row kernels behind the vector group routines: one run of pixels of one row,
// computed with the vector-path formulas (luma scaled without an upper clamp,
// saturating channel clamps, the 16-bit shift packing and the vector grey
// scales). A table of function pointers is filled once: the plain versions
// first, then each processor tier overrides what it has.
#pragma once
#include <cstdint>

namespace dova {

struct KernelParams {
  bool flip_rb = false;  // store the red value in the blue place and back
  int alpha16 = 0;       // 16-bit alpha: 0 none, 1 top nibble (4444), 2 top bit (5551)
  bool uyvy = false;     // packed YUV byte order: U Y0 V Y1 instead of Y0 U Y1 V
  uint16_t shift[3] = {0, 0, 0};  // 16-bit field shift of blue, green, red
  uint16_t drop[3] = {8, 8, 8};   // 8 - field bits of blue, green, red
  uint16_t unit16 = 0x0421;       // grey unit, scale and clamp of the 16-bit grey
  uint16_t scale16 = 0x4A85;
  uint16_t clamp16 = 0x7F00;
};

// Converts count pixels of one row starting on an even source column: y and
// a (alpha, may be null) hold count samples, u and v one sample per two
// pixels (rounded up). For the RGB kinds u and v are the blue- and
// red-difference planes; for the packed YUV kind they are stored as given.
// Writes count pixels (twice each when wide); the packed kind, not wide,
// writes count / 2 pixel pairs and leaves an odd last pixel alone.
using RowKernel = void (*)(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a,
                           uint8_t* dest, int count, const KernelParams& p);

enum KernelKind { kKernel32, kKernel24, kKernel16, kKernelPacked, kKernelKinds };

struct VectorKernels {
  RowKernel row[kKernelKinds][2][2];  // [kind][wide][grey]
};

enum CpuFlag : uint32_t { kCpuSse2 = 1, kCpuAvx2 = 2 };

// The processor's tiers, detected once.
uint32_t DetectedCpuFlags();
// Limits the tiers used (tests, the tools' option); refills the table.
void SetBlitCpuMask(uint32_t mask);
// The table for the detected tiers ANDed with the mask.
const VectorKernels& GetVectorKernels();

// The tiers, for tests and for the table fill.
void FillPlainKernels(VectorKernels& k);
void FillSse2Kernels(VectorKernels& k);
void FillAvx2Kernels(VectorKernels& k);
const VectorKernels& PlainKernels();

// Per-pixel vector-path formulas (the plain kernels use these).
inline int VectorLuma(int y) { return ((y > 16 ? y - 16 : 0) * 4 * 19077) >> 16; }
inline uint8_t Saturate8(int x) { return static_cast<uint8_t>(x < 0 ? 0 : (x > 255 ? 255 : x)); }

}  // namespace dova
