// The block decisions the plane encoder leaves to a chooser: the type and
// contents of every 8x8 block, and whether a 16x16 area is coded scaled. The
// encoder's own chooser (RateDistortionChooser) takes what costs least; the
// stress chooser takes random valid choices.
#pragma once
#include <cstdint>
#include <cstring>

#include "enc/block_candidates.h"
#include "enc/block_choice.h"
#include "enc/motion_search.h"
#include "enc/plane_job.h"

namespace dova {

// The plane being coded, as the plane encoder shares it with its chooser.
struct PlaneScope {
  const PlaneJob& job;
  CandidateContext& ctx;
  MotionSearch& motion;
};

class BlockChooser {
 public:
  virtual ~BlockChooser() = default;
  // Before the blocks of the rows at y and, when pair, y + 8.
  virtual void StartRows(const PlaneScope& plane, int y, bool pair) = 0;
  // The 8x8 block at (x, y); previous_type is the type of the block to its
  // left in the row, or -1.
  virtual void ChooseBlock(const PlaneScope& plane, int x, int y, int previous_type, BlockChoice& c) = 0;
  // True, with scaled filled, when the 16x16 area at (x, y) is coded as one
  // scaled area instead of its four blocks, which cost blocks_cost.
  virtual bool ChooseScaled(const PlaneScope& plane, int x, int y, double blocks_cost, BlockChoice& scaled) = 0;
};

// The 8x8 block of a plane at (x, y).
inline void LoadBlock(const uint8_t* plane, uint32_t stride, int x, int y, uint8_t out[64]) {
  for (int r = 0; r < 8; ++r) std::memcpy(out + r * 8, plane + size_t(y + r) * stride + x, 8);
}

// The 16x16 source area at (x, y).
inline void LoadArea(const PlaneJob& job, int x, int y, uint8_t out[256]) {
  for (int r = 0; r < 16; ++r) std::memcpy(out + r * 16, job.source + size_t(y + r) * job.source_stride + x, 16);
}

}  // namespace dova
