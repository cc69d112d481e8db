// Where each row of a conversion reads and writes: the field geometry of the
// scaling mode and the cursor set-up for a row or a row pair.
#pragma once
#include <algorithm>
#include <utility>

#include "blit/driver.h"
#include "blit/pixels.h"

namespace dova {

struct FieldGeometry {
  int mode;
  int src_y, src_h;  // rows of the picture as converted (halved in field mode)
  ptrdiff_t stride;  // distance between those rows
  ptrdiff_t pitch;   // the caller's pitch, doubled in the skip-line and field modes
};

inline int ScaleMode(uint32_t flags) {
  return static_cast<int>((flags & kScaleModeMask) >> kScaleModeShift);
}

inline FieldGeometry MakeFieldGeometry(const ConvertArgs& a) {
  FieldGeometry g{ScaleMode(a.flags), a.src_y, a.src_h, a.stride, a.pitch};
  if (g.mode == 6) {
    g.src_y /= 2;
    g.src_h /= 2;
    g.stride *= 2;
    g.pitch *= 2;
  }
  if (g.mode == 2 || g.mode == 5) g.pitch *= 2;
  return g;
}

struct RowPointers {
  const uint8_t* y;
  const uint8_t* u;
  const uint8_t* v;
  const uint8_t* alpha;  // null unless an alpha family
  ptrdiff_t stride;
  int src_y;
  uint8_t* first;  // destination of relative row 0, column dest_x
  ptrdiff_t row_pitch;
  bool swap;

  // Points the cursor at relative row r (and r + 1 for a pair), source column
  // col, destination dest_offset bytes right of the rectangle's left edge.
  void Point(ConversionCursor& c, int r, int col, ptrdiff_t dest_offset, bool pair) const {
    const ptrdiff_t sr = src_y + r;
    c.y0 = y + sr * stride + col;
    c.u = u + (sr / 2) * (stride / 2) + col / 2;
    c.v = v + (sr / 2) * (stride / 2) + col / 2;
    if (swap) std::swap(c.u, c.v);
    if (alpha) c.a0 = alpha + sr * stride + col;
    c.d0 = first + r * row_pitch + dest_offset;
    if (pair) {
      c.y1 = c.y0 + stride;
      if (alpha) c.a1 = c.a0 + stride;
      c.d1 = c.d0 + row_pitch;
    }
  }

  // The same row pair as a row kernel's arguments (col even), built apart
  // from the cursor: no stores for the kernel to wait on. Chroma planes as
  // stored, exchanged when swap_chroma is set.
  KernelRows Kernel(int r, int col, ptrdiff_t dest_offset, bool swap_chroma) const {
    const ptrdiff_t sr = src_y + r;
    const ptrdiff_t chroma = (sr / 2) * (stride / 2) + col / 2;
    KernelRows k;
    k.y[0] = y + sr * stride + col;
    k.y[1] = k.y[0] + stride;
    k.a[0] = alpha ? alpha + sr * stride + col : nullptr;
    k.a[1] = alpha ? k.a[0] + stride : nullptr;
    k.d[0] = first + r * row_pitch + dest_offset;
    k.d[1] = k.d[0] + row_pitch;
    k.u = (swap_chroma ? v : u) + chroma;
    k.v = (swap_chroma ? u : v) + chroma;
    return k;
  }

  // From the row pair at an even source row to the next one.
  PairSteps Steps() const { return {2 * stride, stride / 2, 2 * row_pitch}; }
};

inline RowPointers MakeRowPointers(const ConvertArgs& a, const FieldGeometry& g,
                                   const BlitterTable& table, const Selection& sel) {
  RowPointers p;
  p.y = a.y_plane;
  p.v = VPlane(a.y_plane, a.stride, a.plane_height);
  p.u = UPlane(a.y_plane, a.stride, a.plane_height);
  p.alpha = HasAlpha(table.family) ? a.alpha_plane : nullptr;
  p.stride = g.stride;
  p.src_y = g.src_y;
  p.first = a.dest + static_cast<ptrdiff_t>(table.bytes_per_pixel) * a.dest_x + a.pitch * a.dest_y;
  p.row_pitch = sel.pair_pitch;
  p.swap = a.flags & kChromaSwapFlag;
  return p;
}

}  // namespace dova
