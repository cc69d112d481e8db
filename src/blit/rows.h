// Plain row and group routines of every family, written once as templates.
// kMode: 0 normal, 1 double width, 2 double height, 3 double both.
#pragma once
#include <utility>

#include "blit/pixels.h"

namespace dova {

template <Family F, int kMode>
struct Emitter {
  static constexpr int kBpp = BytesPerPixel(F);
  static constexpr bool kWide = kMode == 1 || kMode == 3;
  static constexpr bool kTall = kMode >= 2;
  static constexpr int kStep = kWide ? 2 * kBpp : kBpp;
  // 16-bit pixels doubled in width come from the pair tables: one store.
  static constexpr bool kPair = kWide && kBpp == 2;
  static void Put(uint8_t* d, uint32_t w, ptrdiff_t pitch) {
    if (kPair) {
      PutPixel<4>(d, w);
      if (kTall) PutPixel<4>(d + pitch, w);
      return;
    }
    PutPixel<kBpp>(d, w);
    if (kWide) PutPixel<kBpp>(d + kBpp, w);
    if (kTall) {
      PutPixel<kBpp>(d + pitch, w);
      if (kWide) PutPixel<kBpp>(d + pitch + kBpp, w);
    }
  }
};

template <Family F, bool kGrey, bool kPair>
inline uint32_t PlainPixel(const ColourTables& t, const uint8_t* y, const uint8_t* u,
                           const uint8_t* v, const uint8_t* a) {
  const int alpha = HasAlpha(F) ? *a : 0;
  return kGrey ? GreyPixel<F, kPair>(t, *y, alpha) : ColourPixel<F, kPair>(t, *y, *u, *v, alpha);
}

// RGB and 16-bit families: one pixel at a time, chroma steps after odd columns.
template <Family F, int kMode, bool kGrey>
void RowSingle(ConversionCursor& c, int x, int count) {
  using E = Emitter<F, kMode>;
  const ColourTables& t = *c.tables;
  for (int i = 0; i < count; ++i) {
    E::Put(c.d0, PlainPixel<F, kGrey, E::kPair>(t, c.y0, c.u, c.v, c.a0), c.pitch);
    ++c.y0;
    if (HasAlpha(F)) ++c.a0;
    c.d0 += E::kStep;
    if (!(++x & 1)) {
      ++c.u;
      ++c.v;
    }
  }
}

template <Family F, int kMode, bool kGrey>
int RowPair(ConversionCursor& c, int count, int x) {
  using E = Emitter<F, kMode>;
  const ColourTables& t = *c.tables;
  for (int i = 0; i < count; ++i) {
    E::Put(c.d0, PlainPixel<F, kGrey, E::kPair>(t, c.y0, c.u, c.v, c.a0), c.pitch);
    E::Put(c.d1, PlainPixel<F, kGrey, E::kPair>(t, c.y1, c.u, c.v, c.a1), c.pitch);
    ++c.y0;
    ++c.y1;
    if (HasAlpha(F)) {
      ++c.a0;
      ++c.a1;
    }
    c.d0 += E::kStep;
    c.d1 += E::kStep;
    if (!(++x & 1)) {
      ++c.u;
      ++c.v;
    }
  }
  return x;
}

// Packed YUV: normal width writes count / 2 pixel pairs, each with the chroma
// sample under the cursor (an odd last pixel is skipped); double width makes
// every source pixel a pair of its own, with the chroma of its column.
template <Family F, int kMode, bool kGrey>
void PackedRow(uint8_t*& d, const uint8_t*& y, const uint8_t*& u, const uint8_t*& v, int& x,
               int count, ptrdiff_t pitch) {
  constexpr bool kWide = kMode == 1 || kMode == 3;
  constexpr bool kTall = kMode >= 2;
  auto put = [&](uint8_t* at, uint32_t w) {
    PutPixel<4>(at, w);
    if (kTall) PutPixel<4>(at + pitch, w);
  };
  if (kWide) {
    for (int i = 0; i < count; ++i, d += 4, ++y) {
      put(d, kGrey ? PackedWord<F>(*y, *y, 0x80, 0x80) : PackedWord<F>(*y, *y, *u, *v));
      if (!(++x & 1)) {
        ++u;
        ++v;
      }
    }
    return;
  }
  for (int k = 0; k < count / 2; ++k, d += 4, y += 2, ++u, ++v)
    put(d, kGrey ? PackedWord<F>(y[0], y[1], 0x80, 0x80) : PackedWord<F>(y[0], y[1], *u, *v));
  if (count & 1) {
    ++y;
    d += 2;
  }
  x += count;
}

template <Family F, int kMode, bool kGrey>
void PackedRowSingle(ConversionCursor& c, int x, int count) {
  PackedRow<F, kMode, kGrey>(c.d0, c.y0, c.u, c.v, x, count, c.pitch);
}

template <Family F, int kMode, bool kGrey>
int PackedRowPair(ConversionCursor& c, int count, int x) {
  const uint8_t* u = c.u;
  const uint8_t* v = c.v;
  int x1 = x;
  PackedRow<F, kMode, kGrey>(c.d1, c.y1, u, v, x1, count, c.pitch);
  PackedRow<F, kMode, kGrey>(c.d0, c.y0, c.u, c.v, x, count, c.pitch);
  return x;
}

// Plain group routines: 4 x n pixels of both rows with the plain formulas.
template <Family F, int kMode, bool kGrey, int kParity>
void PlainGroup(ConversionCursor& c, int n) {
  if constexpr (IsPacked(F))
    PackedRowPair<F, kMode, kGrey>(c, 4 * n, kParity);
  else
    RowPair<F, kMode, kGrey>(c, 4 * n, kParity);
}

// Vector group routines: the row kernel of the family on both rows at once,
// the odd first pixel of an odd-column run on its own so the kernel starts on
// an even column.
template <Family F, bool kWide, bool kGrey, int kParity>
void VectorGroup(ConversionCursor& c, int n) {
  const RowKernel kernel = c.kernels->row[KindOf(F)][kWide][kGrey];
  const int count = 4 * n;
  const int out = BytesPerPixel(F) * (kWide ? 2 : 1);
  KernelRows rows{{c.y0, c.y1}, {nullptr, nullptr}, {c.d0, c.d1}, c.u, c.v};
  if (HasAlpha(F)) {
    rows.a[0] = c.a0;
    rows.a[1] = c.a1;
  }
  if (!IsPacked(F) && c.planes_swapped) std::swap(rows.u, rows.v);
  if (kParity && !(IsPacked(F) && !kWide)) {
    kernel(rows, 1, c.kernel);
    rows = rows.Skip(1, out);
    rows.u += 1;  // the odd pixel ended its chroma pair
    rows.v += 1;
    kernel(rows, count - 1, c.kernel);
  } else {
    kernel(rows, count, c.kernel);
  }
  c.y0 += count;
  c.y1 += count;
  if (HasAlpha(F)) {
    c.a0 += count;
    c.a1 += count;
  }
  c.d0 += count * out;
  c.d1 += count * out;
  c.u += count / 2;
  c.v += count / 2;
}

}  // namespace dova
