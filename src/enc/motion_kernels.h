// The motion search's sweep over every vector in range, with a lower bound
// of each vector's distance that skips most of them. The plain routine
// defines which vectors are measured and in which order; the SSE2 routine
// must measure the same ones in the same order.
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
  // Measures vector (mx, my) and lowers *best when it is better.
  void (*test)(void* context, int mx, int my);
  void* context;
  const uint32_t* best;  // the best cost so far, read before each eight
};

struct MotionKernels {
  // For each eight vectors of a row, the bound of each vector (below) is
  // compared with min(*best, 0xFFFF) as it stands before the eight; test is
  // called, in order, for every vector whose bound lies below it.
  //
  // The bound of a vector: the sum of the four 4x4 quadrants' differences of
  // totals between the source block and the reference (quadrants at +0, +4,
  // +4 * stride and +4 * stride + 4 of the vector's totals), plus its price,
  // in saturating 16-bit arithmetic. Reads the totals and prices of each row
  // up to a multiple of eight vectors.
  void (*search_far)(const FarSearch& search);
};

// The table for the given processor tiers (base/cpu.h).
const MotionKernels& MotionKernelsFor(uint32_t cpu_flags);

// The tiers, for tests and for the table.
void FillPlainMotionKernels(MotionKernels& k);
void FillSse2MotionKernels(MotionKernels& k);

}  // namespace dova
