// Row kernels behind the vector group routines: one run of pixels of one row,
// computed with the vector-path formulas (luma scaled without an upper clamp,
// saturating channel clamps, the 16-bit shift packing and the vector grey
// scales). A table of function pointers is filled once: the plain versions
// first, then each processor tier overrides what it has.
#pragma once
#include <cstddef>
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

// Byte distances from one row pair to the next: luma (and alpha) rows, the
// chroma row, destination rows.
struct PairSteps {
  ptrdiff_t luma;
  ptrdiff_t chroma;
  ptrdiff_t dest;
};

// The rows a kernel converts: one or two rows (y[1] null for one) sharing one
// chroma row. u and v hold one sample per two pixels (rounded up); for the RGB
// kinds they are the blue- and red-difference planes, for the packed YUV kind
// they are stored as given. a[k] (alpha) may be null.
struct KernelRows {
  const uint8_t* y[2];
  const uint8_t* a[2];
  uint8_t* d[2];
  const uint8_t* u;
  const uint8_t* v;

  // The same rows `pixels` further on, with out_bytes destination bytes per pixel.
  KernelRows Skip(int pixels, int out_bytes) const {
    KernelRows r = *this;
    for (int k = 0; k < 2; ++k) {
      if (r.y[k]) r.y[k] += pixels;
      if (r.a[k]) r.a[k] += pixels;
      if (r.d[k]) r.d[k] += static_cast<ptrdiff_t>(pixels) * out_bytes;
    }
    r.u += pixels / 2;
    r.v += pixels / 2;
    return r;
  }
};

// Converts count pixels of each row starting on an even source column,
// writing count pixels (twice each when wide); the packed kind, not wide,
// writes count / 2 pixel pairs and leaves an odd last pixel alone.
using RowKernel = void (*)(const KernelRows& rows, int count, const KernelParams& p);

// Runs of columns of a band: run k starts first[k] pixels (even) right of
// the band rows' column and is width[k] pixels wide.
struct KernelRuns {
  const int* first;
  const int* width;
  int count;
};

// Converts `pairs` row pairs (both rows given), from rows on, each in every
// run, as the row kernel would run after run; the runs of a pair one after
// the other, so that the destination is written row after row.
using BandKernel = void (*)(const KernelRows& rows, const KernelRuns& runs, int pairs, const PairSteps& steps,
                            const KernelParams& p);

enum KernelKind { kKernel32, kKernel24, kKernel16, kKernelPacked, kKernelKinds };

// Destination bytes per source pixel of a kind.
constexpr int KernelOutBytes(int kind, bool wide) {
  return (kind == kKernel32 ? 4 : kind == kKernel24 ? 3 : 2) * (wide ? 2 : 1);
}

struct VectorKernels {
  RowKernel row[kKernelKinds][2][2];  // [kind][wide][grey]
  BandKernel band[kKernelKinds][2][2];
};

// The loop of the band kernels: convert(rows, count) on each run of each
// row pair. The rows walk on in locals and each run's rows are built afresh
// from them: a rows structure copied and then read back by the kernel
// before its stores are done would stall every run. The RGB and 16-bit
// kinds ask for the next row pair's luma of a run before converting it:
// scattered runs give the processor's own prefetching little to go on, and
// their pixels take long enough to hide the fetch.
template <int kKind, bool kWide, class Convert>
inline void ForEachRun(const KernelRows& rows, const KernelRuns& runs, int pairs, const PairSteps& steps,
                       Convert convert) {
  constexpr int kOut = KernelOutBytes(kKind, kWide);
  const uint8_t* y = rows.y[0];
  const uint8_t* a = rows.a[0];
  const uint8_t* u = rows.u;
  const uint8_t* v = rows.v;
  uint8_t* d = rows.d[0];
  const ptrdiff_t y_second = rows.y[1] - rows.y[0];
  const ptrdiff_t d_second = rows.d[1] - rows.d[0];
  for (int i = 0; i < pairs; ++i) {
    for (int k = 0; k < runs.count; ++k) {
      const int first = runs.first[k], width = runs.width[k];
      if (i + 1 < pairs) {
        const uint8_t* next = y + steps.luma + first;
        for (int x = 0; x < width; x += 64) {
          __builtin_prefetch(next + x);
          __builtin_prefetch(next + y_second + x);
        }
      }
      KernelRows r;
      r.y[0] = y + first;
      r.y[1] = r.y[0] + y_second;
      r.a[0] = a ? a + first : nullptr;
      r.a[1] = a ? r.a[0] + y_second : nullptr;
      r.d[0] = d + static_cast<ptrdiff_t>(first) * kOut;
      r.d[1] = r.d[0] + d_second;
      r.u = u + first / 2;
      r.v = v + first / 2;
      convert(r, width);
    }
    y += steps.luma;
    if (a) a += steps.luma;
    u += steps.chroma;
    v += steps.chroma;
    d += steps.dest;
  }
}

// The table for the given tiers (base/cpu.h), plain where a tier is missing.
const VectorKernels& VectorKernelsFor(uint32_t cpu_flags);

// The tiers, for tests and for the table fill.
void FillPlainKernels(VectorKernels& k);
void FillSse2Kernels(VectorKernels& k);
void FillSsse3Kernels(VectorKernels& k);
void FillAvx2Kernels(VectorKernels& k);
const VectorKernels& PlainKernels();

// Per-pixel vector-path formulas (the plain kernels use these).
inline int VectorLuma(int y) { return ((y > 16 ? y - 16 : 0) * 4 * 19077) >> 16; }
inline uint8_t Saturate8(int x) { return static_cast<uint8_t>(x < 0 ? 0 : (x > 255 ? 255 : x)); }

}  // namespace dova
