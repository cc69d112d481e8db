// Holds a bit rate over every window of frames in one pass. A size model per
// frame kind (key frames and predicted frames), fitted as the movie goes,
// tells what a frame will cost at a quality before it is coded: each frame
// gets the highest quality at which every window it belongs to is expected
// to stay within its budget, counting the frames still to come in those
// windows (a key frame is planned together with the frames that share its
// windows, and finer than they at low rates, where the predicted frames
// mostly copy it and keep its detail). A frame whose coded size still breaks
// a window, or leaves the frames after it far less than it took, is coded
// again at a quality found from its own measurements, so a frame is seldom
// coded more than twice.
#pragma once
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

namespace dova {

// A frame's size against its quality: log2(bytes) = offset + quality / points_per_doubling.
struct FrameSizeModel {
  double offset = 0;
  double points_per_doubling = 12;
  double Bytes(double quality) const { return std::exp2(offset + quality / points_per_doubling); }
  void Through(double quality, double bytes) { offset = std::log2(bytes) - quality / points_per_doubling; }
};

// How the windows came out: one window ends at every frame (the first ones
// hold the frames so far).
struct RateWindowStats {
  uint64_t windows = 0;
  uint64_t windows_over = 0;  // windows above the budget
  uint64_t fullest = 0;       // bytes of the fullest window
};

class RateControl {
 public:
  // window_frames >= 1 frames hold at most window_bytes. Qualities lie in
  // [bottom, top]; pixels (of a frame) give the first guess of a key frame's size.
  void Start(uint64_t window_frames, uint64_t window_bytes, uint64_t pixels, float bottom, float top);

  // With a plan from a first pass, the ceilings given are the plan's
  // qualities, which already fit the windows under the plan's model: the
  // frames take them, and a frame is coded again only when it overfills a
  // window with the frames before it.
  void FollowPlan() { planned_ = true; }

  // The quality to code the next frame at, at most ceiling. keys_ahead[t]
  // (t from 1 to window_frames - 1) tells whether the t-th frame after this
  // one will be a key frame.
  float Choose(bool key, const std::vector<bool>& keys_ahead, float ceiling);
  // After the frame came out at `bytes` when coded at `quality` (attempt 0
  // for its first coding): true when it is kept; otherwise retry is the
  // quality to code it at again (higher only for a key frame far smaller
  // than expected, at most ceiling).
  bool Check(bool key, const std::vector<bool>& keys_ahead, float ceiling, float quality, size_t bytes, int attempt,
             float& retry);
  // Takes the kept frame into the window and the models. expected: the size
  // a plan expected of it (0 when not planned).
  void Commit(bool key, float quality, size_t bytes, double expected);

  const RateWindowStats& windows() const { return stats_; }
  uint64_t window_bytes() const { return window_bytes_; }
  // Over the frames of the current window that had a planned size: their
  // bytes and what the plan expected of them.
  uint64_t planned_bytes() const { return planned_bytes_; }
  double expected_bytes() const { return expected_bytes_; }

 private:
  // Bytes the model expects of the frames 1 .. j after the next one: key
  // frames (where they will be) at quality q, predicted frames `lead` points
  // coarser.
  void Future(const std::vector<bool>& keys_ahead, double q, double lead, std::vector<double>& out) const;
  // The highest quality in [bottom, ceiling] at which every window holding
  // the next frame (which costs self(q)) is expected within fill x budget,
  // the predicted frames among them planned `lead` points coarser.
  float Solve(const FrameSizeModel& self, const std::vector<bool>& keys_ahead, float ceiling, double fill,
              double lead) const;
  // Whether `bytes` for the next frame leaves every window room for the
  // frames after it at quality q.
  bool Fits(double bytes, const std::vector<bool>& keys_ahead, double q) const;
  void LoadPast();

  // A key frame's model: the predicted frames' one, scaled by their ratio.
  FrameSizeModel Model(bool key) const;
  // Fits the predicted frames' model to their last sizes.
  void FitPredicted();

  uint64_t window_frames_ = 1, window_bytes_ = 0;
  float bottom_ = 0, top_ = 100;
  struct Sample {
    double quality, log_bytes;
  };
  std::deque<Sample> samples_;  // the last predicted frames, newest last
  FrameSizeModel predicted_;
  double points_per_doubling_ = 12;  // the slope the fit leans on when its samples say little
  double key_ratio_ = 2;             // log2 of a key frame's size over a predicted frame's
  bool predicted_fitted_ = false;
  bool planned_ = false;
  float last_predicted_quality_ = -1e9f;
  std::deque<uint32_t> recent_;  // the last window_frames - 1 frames' bytes
  std::deque<double> recent_expected_;
  std::vector<uint64_t> past_;  // past_[m]: bytes of the last m frames
  mutable std::vector<double> future_;
  uint64_t planned_bytes_ = 0;
  double expected_bytes_ = 0;
  double tried_quality_ = 0, tried_bytes_ = 0;  // the frame's previous coding
  double key_lead_ = 0;                         // quality points key frames are planned finer
  RateWindowStats stats_;
};

}  // namespace dova
