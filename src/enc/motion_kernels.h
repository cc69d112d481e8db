// The motion search's sweep over every vector in range, with a lower bound
// of each vector's distance that skips most of them, and the measurement of
// the vectors the bound leaves. The plain routine defines which vectors are
// measured, in which order, and what they cost; the SSE2 routine must give
// the same.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dova {

// The far part of a block's search: vectors (mx, my) for my in [lo_y, hi_y]
// and mx in [lo_x, hi_x], eight of a row at a time.
struct FarSearch {
  const uint16_t* totals;     // the reference's 4x4 totals at (x + lo_x, y + lo_y)
  size_t stride;              // of the totals
  const uint16_t* penalties;  // the price of (lo_x, lo_y); rows 40 apart
  uint16_t quads[4];          // the source block's quadrant totals
  int lo_x, hi_x, lo_y, hi_y;
  // What a vector that passes the bound is measured with.
  const uint8_t* source;     // the 8x8 source block (stride 8)
  const uint8_t* reference;  // the reference at (x + lo_x, y + lo_y)
  size_t reference_stride;
  const uint32_t* prices;  // the full price of (lo_x, lo_y); rows 31 apart
  uint32_t* seen;          // the stamp of the search that measured (lo_x, lo_y); rows 31 apart
  uint32_t stamp;          // this search's stamp
  // The best so far (distance plus price) and its vector, lowered in place.
  uint32_t best;
  int best_x, best_y;
};

struct MotionKernels {
  // For each eight vectors of a row, the bound of each vector (below) is
  // compared with min(best, 0xFFFF) as it stands before the eight; every
  // vector whose bound lies below it is measured, in order: unless seen
  // holds the stamp already, it gets the stamp, and its cost is its price
  // plus the SAD of the source and the reference block, the upper four rows
  // first (when price and upper rows reach best, the rest is left out); a
  // cost below best becomes the best.
  //
  // The bound of a vector: the sum of the four 4x4 quadrants' differences of
  // totals between the source block and the reference (quadrants at +0, +4,
  // +4 * stride and +4 * stride + 4 of the vector's totals), plus its price,
  // in saturating 16-bit arithmetic. Reads the totals and prices of each row
  // up to a multiple of eight vectors.
  void (*search_far)(FarSearch& search);
};

// The table for the given processor tiers (base/cpu.h).
const MotionKernels& MotionKernelsFor(uint32_t cpu_flags);

// The tiers, for tests and for the table.
void FillPlainMotionKernels(MotionKernels& k);
void FillSse2MotionKernels(MotionKernels& k);

}  // namespace dova
