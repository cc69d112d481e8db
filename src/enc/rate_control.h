// Holds a bit rate over every window of frames in one pass. A size model per
// frame kind (key frames and predicted frames), fitted as the movie goes,
// tells what a frame will cost at a quality before it is coded; with a first
// pass, the frames' own sizes at one quality, scaled by a model fitted the
// same way, tell it. Each frame's quality comes from a plan of the frames in
// its windows and the next ones (up to the movie's end, when known, so that
// the last frames take the room nothing after them needs): as high as every
// window allows, the qualities rising evenly where windows have room (a key
// frame is planned finer than the predicted frames that share its windows
// at low rates, where they mostly copy it and keep its detail). A frame whose coded size still breaks a window, or
// leaves the frames after it far less than it took, is coded again at a quality found from its own measurements, so a
// frame is seldom coded more than twice.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "enc/rate_plan.h"

namespace dova {

// A frame's size against its quality: log2(bytes) = offset + quality / points_per_doubling.
struct FrameSizeModel {
  double offset = 0;
  double points_per_doubling = 12;
  double Bytes(double quality) const { return std::exp2(offset + quality / points_per_doubling); }
  void Through(double quality, double bytes) { offset = std::log2(bytes) - quality / points_per_doubling; }
};

// The frames from the next one on (index 0: the next one), up to the plan's
// horizon or the movie's end: which ones are key frames, and how costly each
// one's scene is for a key frame and for a predicted frame (against the
// first scene, as a scan measured them; without scales, all alike).
struct FramesAhead {
  std::vector<bool> keys;
  std::vector<float> key_scales, predicted_scales;
  size_t size() const { return keys.size(); }
  bool Key(size_t t) const { return t < keys.size() && keys[t]; }
  double Scale(size_t t, bool key) const {
    const std::vector<float>& scales = key ? key_scales : predicted_scales;
    return t < scales.size() && scales[t] > 0 ? scales[t] : 1.0;
  }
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

  // The first key frame's size coded at quality, when a scan measured it:
  // the models start from it instead of a guess.
  void FirstKey(double bytes, float quality);

  // The sizes of all frames of the movie coded at constant first_quality by
  // a first pass: the frames are planned from them, and a frame is coded
  // again only when it overfills a window with the frames before it.
  void FollowPlan(const std::vector<uint32_t>& first_sizes, float first_quality);

  // How many frames, the next one first, the plan looks at: ahead holds as
  // many, or fewer where the movie ends sooner.
  uint64_t horizon() const { return 2 * window_frames_; }

  // The quality to code the next frame at, at most ceiling; no frames follow
  // the last one of ahead when it holds fewer than horizon().
  float Choose(bool key, const FramesAhead& ahead, float ceiling);
  // After the frame came out at `bytes` when coded at `quality` (attempt 0
  // for its first coding): true when it is kept; otherwise retry is the
  // quality to code it at again (higher only for a key frame far smaller
  // than expected, at most ceiling).
  bool Check(bool key, const FramesAhead& keys_ahead, float ceiling, float quality, size_t bytes, int attempt,
             float& retry);
  // Takes the kept frame into the window and the models.
  void Commit(bool key, float quality, size_t bytes);

  const RateWindowStats& windows() const { return stats_; }
  uint64_t window_bytes() const { return window_bytes_; }

 private:
  struct Sample {
    double quality, log_bytes;
  };
  // The plan's quality for the next frame (before a key frame's lead).
  float Plan(const FramesAhead& keys_ahead);
  // The model of the next frame's size.
  FrameSizeModel Own(bool key) const;
  // Windows that hold the next frame and end within the movie.
  uint64_t Windows(const FramesAhead& keys_ahead) const {
    return std::min<uint64_t>(window_frames_, std::max<size_t>(1, keys_ahead.size()));
  }
  // out[j]: bytes the model expects of the frames 1 .. j after the next one
  // (for the windows that end within the movie): key frames (where they
  // will be) at quality q, predicted frames `lead` points coarser, none
  // below floor bytes.
  void Future(const FramesAhead& keys_ahead, double q, double lead, std::vector<double>& out, double floor = 0) const;
  // The highest quality in [bottom, ceiling] at which every window holding
  // the next frame (which costs self(q)) is expected within fill x budget,
  // the predicted frames among them planned `lead` points coarser.
  float Solve(const FrameSizeModel& self, const FramesAhead& keys_ahead, float ceiling, double fill, double lead) const;
  // Whether `bytes` for the next frame leaves every window room for the
  // frames after it at quality q (at least floor bytes each).
  bool Fits(double bytes, const FramesAhead& keys_ahead, double q, double floor) const;
  void LoadPast();

  // A key frame's model: through the last key frame, with the predicted
  // frames' slope.
  FrameSizeModel Model(bool key) const;
  // Fits a model to samples (the newest last), leaning on a slope of
  // points_per_doubling where they say little of it.
  static FrameSizeModel Fit(const std::deque<Sample>& samples, double points_per_doubling);
  static void Keep(std::deque<Sample>& samples, Sample sample);

  uint64_t window_frames_ = 1, window_bytes_ = 0;
  float bottom_ = 0, top_ = 100;
  std::deque<Sample> samples_;  // the last predicted frames, newest last
  FrameSizeModel predicted_;
  double points_per_doubling_ = 12;              // the slope the fit leans on when its samples say little
  double key_points_per_doubling_ = 12;          // key frames' slope, from key frames coded twice
  double key_quality_ = 60, key_log_bytes_ = 0;  // the last key frame
  bool predicted_fitted_ = false;
  // With a first pass: its sizes, and the model of the frames' sizes over
  // them (log2 of the ratio against the quality), fitted to the last frames.
  std::vector<uint32_t> first_sizes_;
  float first_quality_ = 0;
  std::deque<Sample> relative_samples_;
  FrameSizeModel relative_;
  uint64_t frame_ = 0;        // frames committed
  double scale_ = 1;          // the next frame's scale: the models are of the first scene
  uint64_t least_bytes_ = 0;  // the smallest predicted frame so far
  // The plan, made for the frames from plan_from_ on, and made again every
  // replan_every_ frames.
  RatePlan plan_;
  uint64_t plan_from_ = 0, replan_every_ = 1;
  std::vector<double> plan_sizes_, plan_past_;
  float last_predicted_quality_ = -1e9f;
  std::deque<uint32_t> recent_;  // the last window_frames frames' bytes
  std::vector<uint64_t> past_;   // past_[m]: bytes of the last m frames
  mutable std::vector<double> future_;
  double tried_quality_ = 0, tried_bytes_ = 0;  // the frame's previous coding
  double key_lead_ = 0;                         // quality points key frames are planned finer
  RateWindowStats stats_;
};

}  // namespace dova
