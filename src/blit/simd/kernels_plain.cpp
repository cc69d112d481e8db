// Plain versions of the row kernels: the definition every vector tier must
// equal byte for byte. Also the table fill and the processor check.
#include <array>
#include <cstring>
#include <utility>

#include "base/cpu.h"
#include "blit/colour_tables.h"
#include "blit/simd/kernels.h"

namespace dova {
namespace {

// Blue, green and red of one pixel, already passed through Saturate8, in the order the 24-bit row
// writes them.
struct Channels {
  int b, g, r;
};

// Blue takes only the U offset, red only the V offset, and green both. Each sum is saturated
// before flip swaps blue and red, so the swap moves finished values.
Channels VectorColour(int y, int u, int v, bool flip) {
  const int l = VectorLuma(y);
  Channels c{Saturate8(l + ChromaBlueOffset(u)),
             Saturate8(l + ChromaGreenUOffset(u) + ChromaGreenVOffset(v)),
             Saturate8(l + ChromaRedOffset(v))};
  if (flip) std::swap(c.b, c.r);
  return c;
}

// memcpy stores the word in host byte order at an address that need not be aligned. Put16 keeps
// only the low 16 bits of w.
void Put32(uint8_t* d, uint32_t w) { std::memcpy(d, &w, 4); }
void Put16(uint8_t* d, uint32_t w) {
  const uint16_t h = static_cast<uint16_t>(w);
  std::memcpy(d, &h, 2);
}

// Pixel i reads chroma sample i / 2, so pixels 2j and 2j+1 share U and V. The word holds red in
// bits 16-23, green in 8-15 and blue in 0-7. With kWide each source pixel is written twice, 8
// bytes per pixel.
template <bool kWide, bool kGrey>
void Row32One(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a, uint8_t* d,
           int count, const KernelParams& p) {
  for (int i = 0; i < count; ++i) {
    uint32_t w;
    if (kGrey) {
      // Multiplying by 0x010101 copies the grey byte into the blue, green and red bytes: 0x40
      // becomes 0x404040.
      w = static_cast<uint32_t>(Saturate8(VectorLuma(y[i]))) * 0x010101u;
    } else {
      const Channels c = VectorColour(y[i], u[i / 2], v[i / 2], p.flip_rb);
      w = static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b);
    }
    // Without an alpha row the top byte stays zero.
    if (a) w |= static_cast<uint32_t>(a[i]) << 24;
    Put32(d, w);
    if (kWide) Put32(d + 4, w);
    d += kWide ? 8 : 4;
  }
}

template <bool kWide, bool kGrey>
void Row24One(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t*, uint8_t* d,
           int count, const KernelParams& p) {
  for (int i = 0; i < count; ++i) {
    uint8_t px[3];
    if (kGrey) {
      px[0] = px[1] = px[2] = Saturate8(VectorLuma(y[i]));
    } else {
      const Channels c = VectorColour(y[i], u[i / 2], v[i / 2], p.flip_rb);
      px[0] = static_cast<uint8_t>(c.b);
      px[1] = static_cast<uint8_t>(c.g);
      px[2] = static_cast<uint8_t>(c.r);
    }
    // Bytes go out blue, green, red, once per pixel or twice with kWide.
    for (int k = 0; k < (kWide ? 2 : 1); ++k, d += 3) std::memcpy(d, px, 3);
  }
}

// Mode 1 keeps the top four alpha bits at bits 12-15, and mode 2 keeps the top bit at bit 15. Any
// other value adds nothing and leaves a unread. For example, a = 0xC3 gives 0xC000 in mode 1 and
// 0x8000 in mode 2.
uint32_t Alpha16(const KernelParams& p, const uint8_t* a, int i) {
  if (p.alpha16 == 1) return static_cast<uint32_t>(a[i] & 0xF0) << 8;
  if (p.alpha16 == 2) return static_cast<uint32_t>(a[i] & 0x80) << 8;
  return 0;
}

template <bool kWide, bool kGrey>
void Row16One(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a, uint8_t* d,
           int count, const KernelParams& p) {
  const int grey_max = 0x7FFF - p.clamp16;
  for (int i = 0; i < count; ++i) {
    uint32_t w;
    if (kGrey) {
      // Luma up to 16 counts as 0, and the rest is scaled by scale16 / 65536. For example, y = 116
      // with scale16 = 0x8000 gives (100 * 32768) >> 16 = 50, which is then capped at grey_max and
      // multiplied by unit16.
      int g = ((y[i] > 16 ? y[i] - 16 : 0) * p.scale16) >> 16;
      if (g > grey_max) g = grey_max;
      w = static_cast<uint32_t>(g) * p.unit16;
    } else {
      const Channels c = VectorColour(y[i], u[i / 2], v[i / 2], p.flip_rb);
      const int ch[3] = {c.b, c.g, c.r};
      w = 0;
      // Each channel loses its low drop[k] bits and moves up by shift[k]. The fields are ORed
      // together, so overlapping fields would mix bits.
      for (int k = 0; k < 3; ++k) w |= static_cast<uint32_t>(ch[k] >> p.drop[k]) << p.shift[k];
    }
    w |= Alpha16(p, a, i);
    Put16(d, w);
    if (kWide) Put16(d + 2, w);
    d += kWide ? 4 : 2;
  }
}

template <bool kWide, bool kGrey>
void RowPackedOne(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t*, uint8_t* d,
               int count, const KernelParams& p) {
  // From the lowest byte, a word is U, Y0, V, Y1 with uyvy set, and Y0, U, Y1, V otherwise.
  auto word = [&](int y0, int y1, int cu, int cv) {
    return p.uyvy ? static_cast<uint32_t>(cu | y0 << 8 | cv << 16 | y1 << 24)
                  : static_cast<uint32_t>(y0 | cu << 8 | y1 << 16 | cv << 24);
  };
  // In the wide case each source pixel gets a word of its own, with its luma twice. Grey uses 128
  // for both chroma bytes.
  if (kWide) {
    for (int i = 0; i < count; ++i, d += 4)
      Put32(d, kGrey ? word(y[i], y[i], 0x80, 0x80) : word(y[i], y[i], u[i / 2], v[i / 2]));
    return;
  }
  // In the narrow case pixels 2k and 2k+1 share word k and chroma sample k.
  for (int k = 0; k < count / 2; ++k, d += 4)
    Put32(d, kGrey ? word(y[2 * k], y[2 * k + 1], 0x80, 0x80)
                   : word(y[2 * k], y[2 * k + 1], u[k], v[k]));
}

using OneRow = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int,
                        const KernelParams&);

// Each row of the pair on its own.
template <OneRow kOne>
void Rows(const KernelRows& r, int count, const KernelParams& p) {
  // A null luma pointer skips that row, so a single row can be passed with y[1] null.
  for (int k = 0; k < 2; ++k)
    if (r.y[k]) kOne(r.y[k], r.u, r.v, r.a[k], r.d[k], count, p);
}

template <int kKind, bool kWide, OneRow kOne>
void Band(const KernelRows& rows, const KernelRuns& runs, int pairs, const PairSteps& steps,
          const KernelParams& p) {
  // Every run ForEachRun hands over goes through the same per-row kernel as the row entry, so the
  // band and row paths produce the same bytes.
  ForEachRun<kKind, kWide>(rows, runs, pairs, steps, [&p](const KernelRows& r, int count) { Rows<kOne>(r, count, p); });
}

template <int kKind, bool kWide, bool kGrey, OneRow kOne>
void FillPlain(VectorKernels& k) {
  k.row[kKind][kWide][kGrey] = Rows<kOne>;
  k.band[kKind][kWide][kGrey] = Band<kKind, kWide, kOne>;
}

}  // namespace

// Fills the row and band slot of each combination of the four kinds with the wide and grey flags,
// 16 pairs in all.
void FillPlainKernels(VectorKernels& k) {
  FillPlain<kKernel32, false, false, Row32One<false, false>>(k);
  FillPlain<kKernel32, false, true, Row32One<false, true>>(k);
  FillPlain<kKernel32, true, false, Row32One<true, false>>(k);
  FillPlain<kKernel32, true, true, Row32One<true, true>>(k);
  FillPlain<kKernel24, false, false, Row24One<false, false>>(k);
  FillPlain<kKernel24, false, true, Row24One<false, true>>(k);
  FillPlain<kKernel24, true, false, Row24One<true, false>>(k);
  FillPlain<kKernel24, true, true, Row24One<true, true>>(k);
  FillPlain<kKernel16, false, false, Row16One<false, false>>(k);
  FillPlain<kKernel16, false, true, Row16One<false, true>>(k);
  FillPlain<kKernel16, true, false, Row16One<true, false>>(k);
  FillPlain<kKernel16, true, true, Row16One<true, true>>(k);
  FillPlain<kKernelPacked, false, false, RowPackedOne<false, false>>(k);
  FillPlain<kKernelPacked, false, true, RowPackedOne<false, true>>(k);
  FillPlain<kKernelPacked, true, false, RowPackedOne<true, false>>(k);
  FillPlain<kKernelPacked, true, true, RowPackedOne<true, true>>(k);
}

const VectorKernels& PlainKernels() {
  // The table is built once, on the first call; later calls return the same table.
  static const VectorKernels plain = [] {
    VectorKernels k;
    FillPlainKernels(k);
    return k;
  }();
  return plain;
}

const VectorKernels& VectorKernelsFor(uint32_t cpu_flags) {
  // One immutable table per combination of tiers, built once.
  static const std::array<VectorKernels, kCpuAllTiers + 1> tables = [] {
    std::array<VectorKernels, kCpuAllTiers + 1> t;
    // Each index gets the plain kernels first, so any slot a tier leaves unfilled keeps them. On
    // x86, SSSE3 and AVX2 are filled only on top of SSE2, so an index without the SSE2 bit stays
    // plain whatever its other bits are.
    for (uint32_t cpu = 0; cpu <= kCpuAllTiers; ++cpu) {
      FillPlainKernels(t[cpu]);
#if defined(__x86_64__) || defined(__i386__)
      if (!(cpu & kCpuSse2)) continue;
      FillSse2Kernels(t[cpu]);
      if (cpu & kCpuSsse3) FillSsse3Kernels(t[cpu]);
      if (cpu & kCpuAvx2) FillAvx2Kernels(t[cpu]);
#endif
    }
    return t;
  }();
  // ANDing with kCpuAllTiers drops any other bits, and the result can't exceed kCpuAllTiers, so
  // the index stays within the table.
  return tables[cpu_flags & kCpuAllTiers];
}

}  // namespace dova
