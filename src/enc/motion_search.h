// The encoder's motion search for one plane: a predictive search (the zero
// vector, the neighbours' and last frame's vectors, the luma vector for
// chroma) refined by a shrinking diamond, then, where that leaves a sizeable
// distance, every other vector in range that a lower bound cannot rule out.
#pragma once
#include <cstdint>
#include <vector>

#include "enc/block_candidates.h"
#include "enc/distance_kernels.h"
#include "enc/motion_kernels.h"
#include "enc/plane_job.h"

namespace dova {

class MotionSearch {
 public:
  // Prices every vector for the plane and, for a predicted plane searched in
  // full, takes the 4x4 totals of its reference.
  void Prepare(const PlaneJob& job, const RateModel& rate);

  // True when the block at (x, y) moved by (mx, my) lies inside the plane.
  bool Valid(int x, int y, int mx, int my) const;

  // The best vector for the 8x8 source block at (x, y).
  void Search(int x, int y, const uint8_t src[64], int& best_x, int& best_y);

 private:
  const PlaneJob* job_ = nullptr;
  const MotionKernels* kernels_ = nullptr;
  const DistanceKernels* distance_ = nullptr;
  uint32_t searched_[31][31] = {};          // the stamp of the search that priced each vector
  uint32_t vector_penalty_[31][31] = {};    // the price of each vector's bits
  uint16_t vector_penalty16_[31][40] = {};  // the same capped at 16 bits, rows padded for 8-lane reads
  uint32_t exhaustive_from_ = 0;            // the distance from which every vector is tried
  uint32_t search_stamp_ = 0;
  std::vector<uint16_t> quad_sums_;  // 4x4 totals of the reference at every position
  std::vector<uint32_t> column_sums_;
};

}  // namespace dova
