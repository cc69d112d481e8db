#include "enc/rate_plan.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace dova {
namespace {

// Range add and range minimum over a fixed number of values.
class MinTree {
 public:
  explicit MinTree(const std::vector<double>& values) {
    while (size_ < values.size()) size_ *= 2;
    min_.assign(2 * size_, 1e300);
    add_.assign(2 * size_, 0);
    for (size_t i = 0; i < values.size(); ++i) min_[size_ + i] = values[i];
    for (size_t i = size_; i-- > 1;) min_[i] = std::min(min_[2 * i], min_[2 * i + 1]);
  }
  // Adds d to the values first..last (inclusive).
  void Add(size_t first, size_t last, double d) { Add(1, 0, size_ - 1, first, last, d); }
  double Min(size_t first, size_t last) const { return Min(1, 0, size_ - 1, first, last); }

 private:
  void Add(size_t node, size_t lo, size_t hi, size_t first, size_t last, double d) {
    if (last < lo || hi < first) return;
    if (first <= lo && hi <= last) {
      min_[node] += d;
      add_[node] += d;
      return;
    }
    size_t mid = (lo + hi) / 2;
    Add(2 * node, lo, mid, first, last, d);
    Add(2 * node + 1, mid + 1, hi, first, last, d);
    min_[node] = std::min(min_[2 * node], min_[2 * node + 1]) + add_[node];
  }
  double Min(size_t node, size_t lo, size_t hi, size_t first, size_t last) const {
    if (last < lo || hi < first) return 1e300;
    if (first <= lo && hi <= last) return min_[node];
    size_t mid = (lo + hi) / 2;
    return std::min(Min(2 * node, lo, mid, first, last), Min(2 * node + 1, mid + 1, hi, first, last)) + add_[node];
  }
  size_t size_ = 1;
  std::vector<double> min_, add_;
};

}  // namespace

RatePlan PlanQualities(const std::vector<double>& sizes, float first_quality, double points_per_doubling,
                       uint64_t window_frames, double window_bytes, float bottom, float top,
                       const std::vector<double>& past) {
  const size_t n = sizes.size();
  const size_t k = static_cast<size_t>(std::max<uint64_t>(1, window_frames));
  RatePlan plan;
  plan.quality.resize(n);
  plan.planned_size.resize(n);
  if (n == 0) return plan;
  auto size_at = [&](size_t i, double q) { return sizes[i] * std::exp2((q - first_quality) / points_per_doubling); };
  // fixed[e]: the bytes of the past frames in the window ending at planned
  // frame e, which holds the last k - 1 - e of them.
  std::vector<double> fixed(n, 0);
  size_t oldest = past.size() - std::min(past.size(), k - 1);
  double held = 0;
  for (size_t j = oldest; j < past.size(); ++j) held += past[j];
  for (size_t e = 0; e < n && e + 1 < k; ++e) {
    while (past.size() - oldest > k - 1 - e) held -= past[oldest++];
    fixed[e] = held;
  }
  // The constant quality that fills the window ending at each frame (the
  // first windows are shorter: they hold the frames so far).
  std::vector<double> fill(n);
  double sum = 0;
  for (size_t e = 0; e < n; ++e) {
    sum += sizes[e];
    if (e >= k) sum -= sizes[e - k];
    const double room = window_bytes - fixed[e];
    fill[e] = sum <= 0 ? top : room <= 0 ? bottom : first_quality + points_per_doubling * std::log2(room / sum);
  }
  // Frame i belongs to the windows ending at i .. i + k - 1: the least of
  // their qualities, by a sliding minimum from the end. No window overfills.
  std::deque<size_t> least;  // window ends, their qualities increasing
  for (size_t i = n; i-- > 0;) {
    while (!least.empty() && fill[least.back()] >= fill[i]) least.pop_back();
    least.push_back(i);
    while (least.front() >= i + k) least.pop_front();
    plan.quality[i] = static_cast<float>(std::clamp(fill[least.front()], double(bottom), double(top)));
    plan.planned_size[i] = size_at(i, plan.quality[i]);
  }
  // Only the tightest windows are full now. What the others leave is given
  // out a quality point per round, to every frame whose windows all have
  // room, so that the qualities rise evenly.
  std::vector<double> room(n);
  double window_sum = 0;
  for (size_t e = 0; e < n; ++e) {
    window_sum += plan.planned_size[e];
    if (e >= k) window_sum -= plan.planned_size[e - k];
    room[e] = window_bytes - fixed[e] - window_sum;
  }
  MinTree rooms(room);
  for (int round = 0; round < 200; ++round) {
    bool raised = false;
    for (size_t i = 0; i < n; ++i) {
      double q = plan.quality[i];
      if (q >= top) continue;
      const size_t last = std::min(n - 1, i + k - 1);
      double free = rooms.Min(i, last);
      if (free <= 0) continue;
      double want = std::min<double>(q + 1, top), grown = size_at(i, want) - plan.planned_size[i];
      if (grown > free) {
        grown = free;
        want = first_quality + points_per_doubling * std::log2((plan.planned_size[i] + grown) / sizes[i]);
      }
      if (sizes[i] <= 0 || grown <= 0) continue;
      rooms.Add(i, last, -grown);
      plan.quality[i] = static_cast<float>(want);
      plan.planned_size[i] += grown;
      raised = true;
    }
    if (!raised) break;
  }
  return plan;
}

}  // namespace dova
