// Plain-path pixels of each family, by table look-ups only (no per-pixel
// multiplication), and how a family sits in the row kernels.
#pragma once
#include <cstdint>
#include <cstring>

#include "blit/blitter.h"
#include "blit/colour_tables.h"

namespace dova {

constexpr bool HasAlpha(Family f) {
  return f == Family::k32Alpha || f == Family::k32ReversedAlpha || f == Family::k4444 ||
         f == Family::k5551;
}
constexpr bool IsPacked(Family f) { return f == Family::kYuy2 || f == Family::kUyvy; }
constexpr bool IsReversed(Family f) {
  return f == Family::k32Reversed || f == Family::k32ReversedAlpha || f == Family::k24Reversed;
}
constexpr int BytesPerPixel(Family f) {
  switch (f) {
    case Family::k24:
    case Family::k24Reversed:
      return 3;
    case Family::k32:
    case Family::k32Reversed:
    case Family::k32Alpha:
    case Family::k32ReversedAlpha:
      return 4;
    default:
      return 2;
  }
}
constexpr KernelKind KindOf(Family f) {
  return BytesPerPixel(f) == 4 ? kKernel32
         : BytesPerPixel(f) == 3 ? kKernel24
         : IsPacked(f)           ? kKernelPacked
                                 : kKernel16;
}

// The alpha bits of the 16-bit alpha families (in both halves for kPair).
template <Family F, bool kPair>
inline uint32_t Alpha16(const ColourTables& t, int a) {
  uint32_t bits = 0;
  if constexpr (F == Family::k4444) bits = static_cast<uint32_t>(t.alpha_nibble[a]);
  if constexpr (F == Family::k5551) bits = static_cast<uint32_t>(a & 0x80) << 8;
  return kPair ? bits * 0x10001u : bits;
}

// One pixel's value as the bytes it stores (little-endian), plain formulas.
// kPair (16-bit families): the pixel twice, for one 32-bit store.
template <Family F, bool kPair = false>
inline uint32_t ColourPixel(const ColourTables& t, int y, int u, int v, int a) {
  if constexpr (BytesPerPixel(F) >= 3) {
    const int32_t* e = t.luma_clamp_entry[y];
    const uint32_t b = static_cast<uint32_t>(e[t.chroma[kBlueU][u]]);
    const uint32_t g = static_cast<uint32_t>(e[t.chroma[kGreenU][u] + t.chroma[kGreenV][v]]);
    const uint32_t r = static_cast<uint32_t>(e[t.chroma[kRedV][v]]);
    const uint32_t w = IsReversed(F) ? (b << 16 | g << 8 | r) : (r << 16 | g << 8 | b);
    return HasAlpha(F) ? w | static_cast<uint32_t>(a) << 24 : w;
  } else {
    const int k = t.luma_scale[y];
    const ClampedTable* pack = kPair ? t.pack_pair : t.pack;
    uint32_t w = static_cast<uint32_t>(pack[2].At()[k + t.chroma[kRedV][v]] |
                                       pack[1].At()[k + t.chroma[kGreenU][u] + t.chroma[kGreenV][v]] |
                                       pack[0].At()[k + t.chroma[kBlueU][u]]);
    return w | Alpha16<F, kPair>(t, a);
  }
}

template <Family F, bool kPair = false>
inline uint32_t GreyPixel(const ColourTables& t, int y, int a) {
  if constexpr (BytesPerPixel(F) >= 3)
    return HasAlpha(F) ? t.gray24[y] | static_cast<uint32_t>(a) << 24 : t.gray24[y];
  else
    return (kPair ? t.gray16_pair[y] : t.gray16[y]) | Alpha16<F, kPair>(t, a);
}

template <int kBytes>
inline void PutPixel(uint8_t* d, uint32_t w) {
  std::memcpy(d, &w, kBytes);  // little-endian: the low bytes first
}

// A packed YUV pixel pair.
template <Family F>
inline uint32_t PackedWord(int y0, int y1, int u, int v) {
  return F == Family::kUyvy ? static_cast<uint32_t>(u | y0 << 8 | v << 16 | y1 << 24)
                            : static_cast<uint32_t>(y0 | u << 8 | y1 << 16 | v << 24);
}

}  // namespace dova
