#include "enc/motion_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/cpu.h"

namespace dova {
namespace {

// Totals of every 4x4 square of a plane: sums[y * width + x] covers
// (x..x+3, y..y+3), for x and y up to the size less 4.
void QuadSums(const uint8_t* plane, uint32_t stride, uint32_t width, uint32_t height, std::vector<uint32_t>& columns,
              std::vector<uint16_t>& sums) {
  sums.resize(size_t{width} * height + 8);  // the search reads up to 8 entries at once
  columns.assign(width, 0);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* add = plane + size_t{y} * stride;
    for (uint32_t x = 0; x < width; ++x) columns[x] += add[x];
    if (y >= 4) {
      const uint8_t* drop = plane + size_t{y - 4} * stride;
      for (uint32_t x = 0; x < width; ++x) columns[x] -= drop[x];
    }
    if (y < 3) continue;
    uint16_t* out = sums.data() + size_t{y - 3} * width;
    uint32_t sum = columns[0] + columns[1] + columns[2];
    for (uint32_t x = 0; x + 3 < width; ++x) {
      sum += columns[x + 3];
      out[x] = static_cast<uint16_t>(sum);
      sum -= columns[x];
    }
  }
}

}  // namespace

void MotionSearch::Prepare(const PlaneJob& job, const RateModel& rate) {
  job_ = &job;
  kernels_ = &MotionKernelsFor(CpuFlags());
  distance_ = &DistanceKernelsFor(CpuFlags());
  const float weight = std::sqrt(job.lambda) * 0.7f;
  for (int my = -15; my <= 15; ++my)
    for (int mx = -15; mx <= 15; ++mx)
      vector_penalty_[my + 15][mx + 15] = static_cast<uint32_t>(weight * rate.Motion(mx, my));
  for (int my = 0; my < 31; ++my) {
    for (int mx = 0; mx < 31; ++mx)
      vector_penalty16_[my][mx] = static_cast<uint16_t>(std::min<uint32_t>(vector_penalty_[my][mx], 0xFFFF));
    std::fill(vector_penalty16_[my] + 31, vector_penalty16_[my] + 40, uint16_t{0xFFFF});
  }
  // Where the diamond's best is this good, a better vector cannot change much.
  exhaustive_from_ = job.fast ? UINT32_MAX : static_cast<uint32_t>(24 * std::sqrt(job.lambda));
  if (!job.key && !job.hints) QuadSums(job.reference, job.stride, job.width, job.height, column_sums_, quad_sums_);
}

bool MotionSearch::Valid(int x, int y, int mx, int my) const {
  return mx >= -15 && mx <= 15 && my >= -15 && my <= 15 && x + mx >= 0 && y + my >= 0 &&
         x + mx + 8 <= static_cast<int>(job_->width) && y + my + 8 <= static_cast<int>(job_->height);
}

// Predictive search: the zero vector, the neighbours' and last frame's
// vectors (and the luma vector for chroma), then a shrinking diamond around
// the best, priced by SAD plus an estimate of the vector's bits. For luma
// and alpha, where that leaves a sizeable distance, every other vector in
// range follows: content kept by copy blocks lags behind a moving picture by
// several frames' motion, which no neighbour's vector predicts.
void MotionSearch::Search(int x, int y, const uint8_t src[64], int& best_x, int& best_y) {
  const uint32_t columns = job_->width / 8;
  const uint32_t bx = static_cast<uint32_t>(x) / 8, by = static_cast<uint32_t>(y) / 8;
  uint32_t best = UINT32_MAX;
  best_x = best_y = 0;
  // Each vector is priced once per search: the stamp marks the ones seen.
  ++search_stamp_;
  auto test = [&](int mx, int my) {
    if (!Valid(x, y, mx, my)) return;
    uint32_t& seen = searched_[my + 15][mx + 15];
    if (seen == search_stamp_) return;
    seen = search_stamp_;
    uint32_t penalty = vector_penalty_[my + 15][mx + 15];
    if (penalty >= best) return;
    const uint8_t* ref = job_->reference + size_t(y + my) * job_->stride + (x + mx);
    uint32_t cost = distance_->block_sad(src, ref, job_->stride) + penalty;
    if (cost < best) {
      best = cost;
      best_x = mx;
      best_y = my;
    }
  };
  test(0, 0);
  const int8_t* v = job_->vectors;
  if (bx > 0) test(v[(by * columns + bx - 1) * 2], v[(by * columns + bx - 1) * 2 + 1]);
  if (by > 0) test(v[((by - 1) * columns + bx) * 2], v[((by - 1) * columns + bx) * 2 + 1]);
  if (by > 0 && bx + 1 < columns) test(v[((by - 1) * columns + bx + 1) * 2], v[((by - 1) * columns + bx + 1) * 2 + 1]);
  test(v[(by * columns + bx) * 2], v[(by * columns + bx) * 2 + 1]);  // still last frame's vector here
  if (job_->hints) {
    const int8_t* h = job_->hints + (size_t(by * 2) * job_->hint_columns + bx * 2) * 2;
    // An odd luma vector falls between two chroma vectors: both are tried.
    auto away = [](int v) { return (v + (v > 0) - (v < 0)) / 2; };
    test(h[0] / 2, h[1] / 2);
    test(away(h[0]), away(h[1]));
  }
  for (int step : {4, 2, 1}) {
    bool moved = true;
    for (int round = 0; moved && round < 8; ++round) {
      int cx = best_x, cy = best_y;
      test(cx + step, cy);
      test(cx - step, cy);
      test(cx, cy + step);
      test(cx, cy - step);
      moved = best_x != cx || best_y != cy;
    }
  }
  if (job_->hints || best < exhaustive_from_) return;
  // Vectors whose distance provably exceeds the best are skipped: the sum of
  // the four 4x4 quadrants' differences of totals is a lower bound of the SAD.
  uint16_t quads[4];
  for (int q = 0; q < 4; ++q) {
    uint32_t sum = 0;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) sum += src[((q >> 1) * 4 + r) * 8 + (q & 1) * 4 + c];
    quads[q] = static_cast<uint16_t>(sum);  // at most 16 x 255
  }

  const int lo_y = std::max(-15, -y), hi_y = std::min(15, static_cast<int>(job_->height) - 8 - y);
  const int lo_x = std::max(-15, -x), hi_x = std::min(15, static_cast<int>(job_->width) - 8 - x);
  // A vector that passes the bound is measured on its upper half first.
  FarSearch far;
  far.totals = quad_sums_.data() + size_t(y + lo_y) * job_->width + x + lo_x;
  far.stride = job_->width;
  far.penalties = &vector_penalty16_[lo_y + 15][lo_x + 15];
  for (int q = 0; q < 4; ++q) far.quads[q] = quads[q];
  far.lo_x = lo_x, far.hi_x = hi_x, far.lo_y = lo_y, far.hi_y = hi_y;
  far.source = src;
  far.reference = job_->reference + size_t(y + lo_y) * job_->stride + (x + lo_x);
  far.reference_stride = job_->stride;
  far.prices = &vector_penalty_[lo_y + 15][lo_x + 15];
  far.seen = &searched_[lo_y + 15][lo_x + 15];
  far.stamp = search_stamp_;
  far.best = best;
  far.best_x = best_x;
  far.best_y = best_y;
  kernels_->search_far(far);
  best_x = far.best_x;
  best_y = far.best_y;
}

}  // namespace dova
