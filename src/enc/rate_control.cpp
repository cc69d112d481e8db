#include "enc/rate_control.h"

#include <algorithm>

namespace dova {
namespace {

// The share of its window a frame is planned to, so that a frame somewhat
// larger than its model expects still fits without a second coding.
constexpr double kPlannedFill = 0.99;
// A first key frame of a picture is guessed at a quarter of a byte per
// pixel at quality 60, and a predicted frame at a fifth of a key frame:
// both models follow the measured frames from then on. (A first key frame
// planned for dearer predicted frames comes out too coarse on clean
// pictures, whose predicted frames mostly copy it.)
constexpr double kFirstKeyBytesPerPixel = 0.25;
constexpr double kFirstPredictedShare = 0.2;
// The predicted frames' model is fitted to the last frames, the newer
// weighing more; with their qualities close together the fit keeps nearly
// the slope it had (its weight in squared quality points).
constexpr size_t kFittedFrames = 12;
constexpr double kAgeWeight = 0.85;
constexpr double kSlopeWeight = 16;
// With a first pass, the model of the frames' sizes over it starts at this
// slope (measured on photographs and generated scenes: 16 to 18).
constexpr double kFirstPassPointsPerDoubling = 16;
// A kept frame must leave the frames after it in its windows room for this
// many quality points below its own; otherwise it is coded again.
constexpr double kMostQualityGap = 12;
// Predicted frames rise by at most this many quality points over the
// predicted frame before, so that the quality changes smoothly.
constexpr float kMostRise = 5;
// A key frame below this share of its expected size is coded again finer,
// when that gains at least kLeastGain points: every frame after it
// predicts from it, and the room its windows kept for it is used.
constexpr double kSmallKeyShare = 0.9;
constexpr double kLeastGain = 2;
// A key frame is planned this many quality points (its lead) finer than the
// predicted frames that share its windows: fully at and below kFullLeadBits
// bits per pixel of a frame's share of the rate, not at all from
// kNoLeadBits up. At low rates the predicted frames copy most of their key
// frame and keep its detail; at high rates they code most blocks again and
// a finer key frame only takes their bits.
constexpr double kMostLead = 12;
constexpr double kFullLeadBits = 0.12;
constexpr double kNoLeadBits = 0.3;
// Codings of one frame at most; the last one is kept whatever it costs.
constexpr int kMostCodings = 4;
// Points per doubling of a frame's size that a model may assume.
constexpr double kSlopeRange[2] = {3, 40};
// The plan is made again about this many times per window's length (every
// frame for windows up to this many frames).
constexpr uint64_t kPlansPerWindow = 128;

}  // namespace

void RateControl::Start(uint64_t window_frames, uint64_t window_bytes, uint64_t pixels, float bottom, float top) {
  window_frames_ = std::max<uint64_t>(1, window_frames);
  window_bytes_ = window_bytes;
  bottom_ = bottom;
  top_ = top;
  points_per_doubling_ = 12;
  key_points_per_doubling_ = 12;
  predicted_ = FrameSizeModel{};
  predicted_.points_per_doubling = points_per_doubling_;
  predicted_.Through(60, std::max(1.0, double(pixels) * kFirstKeyBytesPerPixel * kFirstPredictedShare));
  key_quality_ = 60;
  key_log_bytes_ = std::log2(std::max(1.0, double(pixels) * kFirstKeyBytesPerPixel));
  predicted_fitted_ = false;
  samples_.clear();
  last_predicted_quality_ = -1e9f;
  first_sizes_.clear();
  relative_samples_.clear();
  frame_ = 0;
  least_bytes_ = 0;
  plan_ = RatePlan{};
  plan_from_ = 0;
  replan_every_ = std::max<uint64_t>(1, window_frames_ / kPlansPerWindow);
  recent_.clear();
  past_.assign(window_frames_, 0);
  future_.assign(window_frames_, 0);
  stats_ = RateWindowStats{};
  const double bits_per_pixel =
      8.0 * double(window_bytes) / (double(window_frames_) * double(std::max<uint64_t>(1, pixels)));
  key_lead_ = kMostLead * std::clamp((kNoLeadBits - bits_per_pixel) / (kNoLeadBits - kFullLeadBits), 0.0, 1.0);
}

FrameSizeModel RateControl::Model(bool key) const {
  FrameSizeModel m = predicted_;
  if (key) {
    m.points_per_doubling = key_points_per_doubling_;
    m.offset = key_log_bytes_ - key_quality_ / m.points_per_doubling;
  }
  return m;
}

void RateControl::FirstKey(double bytes, float quality) {
  key_quality_ = quality;
  key_log_bytes_ = std::log2(std::max(1.0, bytes));
  predicted_.Through(quality, std::max(1.0, bytes * kFirstPredictedShare));
}

void RateControl::FollowPlan(const std::vector<uint32_t>& first_sizes, float first_quality) {
  first_sizes_ = first_sizes;
  first_quality_ = first_quality;
  relative_ = FrameSizeModel{};
  relative_.points_per_doubling = kFirstPassPointsPerDoubling;
  relative_.Through(first_quality, 1);
  relative_samples_.clear();
  plan_ = RatePlan{};
}

FrameSizeModel RateControl::Fit(const std::deque<Sample>& samples, double points_per_doubling) {
  double sw = 0, sq = 0, sy = 0, w = 1;
  for (auto it = samples.rbegin(); it != samples.rend(); ++it, w *= kAgeWeight) {
    sw += w;
    sq += w * it->quality;
    sy += w * it->log_bytes;
  }
  const double mq = sq / sw, my = sy / sw;
  double sqq = 0, sqy = 0;
  w = 1;
  for (auto it = samples.rbegin(); it != samples.rend(); ++it, w *= kAgeWeight) {
    sqq += w * (it->quality - mq) * (it->quality - mq);
    sqy += w * (it->quality - mq) * (it->log_bytes - my);
  }
  const double slope = std::clamp((sqy + kSlopeWeight / points_per_doubling) / (sqq + kSlopeWeight), 1 / kSlopeRange[1],
                                  1 / kSlopeRange[0]);
  FrameSizeModel m;
  m.points_per_doubling = 1 / slope;
  m.offset = my - slope * mq;
  return m;
}

void RateControl::Keep(std::deque<Sample>& samples, Sample sample) {
  samples.push_back(sample);
  if (samples.size() > kFittedFrames) samples.pop_front();
}

FrameSizeModel RateControl::Own(bool key) const {
  FrameSizeModel m = frame_ < first_sizes_.size() ? relative_ : Model(key);
  if (frame_ < first_sizes_.size())
    m.offset += std::log2(std::max(1.0, double(first_sizes_[frame_])));
  else
    m.offset += std::log2(scale_);
  return m;
}

float RateControl::Plan(const FramesAhead& keys_ahead) {
  const uint64_t n = std::max<size_t>(1, keys_ahead.size());
  if (frame_ < plan_from_ + replan_every_ && frame_ - plan_from_ < plan_.quality.size())
    return plan_.quality[frame_ - plan_from_];
  // The frames' sizes at a reference quality: from the first pass, or from
  // the models (key frames at their lead).
  const bool first_pass = frame_ < first_sizes_.size();
  // (near the qualities to come, where the two kinds' slopes matter least).
  const double reference = first_pass                        ? first_quality_
                           : last_predicted_quality_ > -1e8f ? last_predicted_quality_
                                                             : 60.0;
  const FrameSizeModel& scale = first_pass ? relative_ : predicted_;
  plan_sizes_.resize(n);
  for (uint64_t t = 0; t < n; ++t) {
    double bytes;
    if (first_pass)
      bytes = std::max(1.0, double(first_sizes_[std::min<uint64_t>(frame_ + t, first_sizes_.size() - 1)])) *
              relative_.Bytes(reference);
    else
      bytes = keys_ahead.Scale(t, keys_ahead.Key(t)) *
              (keys_ahead.Key(t) ? Model(true).Bytes(reference + key_lead_) : predicted_.Bytes(reference));
    plan_sizes_[t] = bytes;
  }
  plan_past_.assign(recent_.begin(), recent_.end());
  // A movie shorter than a window holds its share of the window's bytes.
  const double share = std::min(1.0, double(frame_ + n) / double(window_frames_));
  plan_ = PlanQualities(plan_sizes_, static_cast<float>(reference), scale.points_per_doubling, window_frames_,
                        kPlannedFill * share * double(window_bytes_), bottom_, top_, plan_past_);
  plan_from_ = frame_;
  return plan_.quality[0];
}

void RateControl::Future(const FramesAhead& keys_ahead, double q, double lead, std::vector<double>& out,
                         double floor) const {
  const double key = Model(true).Bytes(q), predicted = predicted_.Bytes(q - lead);
  out[0] = 0;
  for (uint64_t t = 1; t < Windows(keys_ahead); ++t)
    out[t] =
        out[t - 1] + std::max(floor, keys_ahead.Scale(t, keys_ahead.Key(t)) * (keys_ahead.Key(t) ? key : predicted));
}

bool RateControl::Fits(double bytes, const FramesAhead& keys_ahead, double q, double floor) const {
  Future(keys_ahead, q, 0, future_, floor);
  const uint64_t k = window_frames_;
  for (uint64_t j = 0; j < Windows(keys_ahead); ++j)
    if (double(past_[k - 1 - j]) + bytes + future_[j] > double(window_bytes_)) return false;
  return true;
}

float RateControl::Solve(const FrameSizeModel& self, const FramesAhead& keys_ahead, float ceiling, double fill,
                         double lead) const {
  auto feasible = [&](double q) {
    Future(keys_ahead, q, lead, future_);
    const double budget = fill * double(window_bytes_), own = self.Bytes(q);
    const uint64_t k = window_frames_;
    for (uint64_t j = 0; j < Windows(keys_ahead); ++j)
      if (double(past_[k - 1 - j]) + own + future_[j] > budget) return false;
    return true;
  };
  ceiling = std::max(ceiling, bottom_);
  if (feasible(ceiling)) return ceiling;
  if (!feasible(bottom_)) return bottom_;
  double lo = bottom_, hi = ceiling;
  while (hi - lo > 0.05) {
    const double mid = 0.5 * (lo + hi);
    (feasible(mid) ? lo : hi) = mid;
  }
  return static_cast<float>(lo);
}

float RateControl::Choose(bool key, const FramesAhead& keys_ahead, float ceiling) {
  scale_ = keys_ahead.Scale(0, key);
  const bool first_pass = frame_ < first_sizes_.size();
  float quality = Plan(keys_ahead) + (key && !first_pass ? static_cast<float>(key_lead_) : 0.0f);
  if (!key && last_predicted_quality_ > -1e8f) ceiling = std::min(ceiling, last_predicted_quality_ + kMostRise);
  return std::clamp(quality, bottom_, std::max(bottom_, std::min(ceiling, top_)));
}

bool RateControl::Check(bool key, const FramesAhead& keys_ahead, float ceiling, float quality, size_t bytes,
                        int attempt, float& retry) {
  const double size = std::max<double>(1, double(bytes));
  if (attempt + 1 >= kMostCodings) return true;
  // The frame's own model: through this coding, with the slope between its
  // two codings once there are two (which the fit then leans on).
  FrameSizeModel self = Own(key);
  const double expected = self.Bytes(quality);
  if (attempt > 0 && (tried_quality_ - quality) * (tried_bytes_ - size) > 0) {
    const double slope =
        std::clamp((tried_quality_ - quality) / std::log2(tried_bytes_ / size), kSlopeRange[0], kSlopeRange[1]);
    self.points_per_doubling = slope;
    double& kind = key ? key_points_per_doubling_ : points_per_doubling_;
    kind = 0.5 * (kind + slope);
  }
  self.Through(quality, size);
  tried_quality_ = quality;
  tried_bytes_ = size;
  // Before any predicted frame, the first key frame is all there is to go by.
  if (key && !predicted_fitted_) predicted_.Through(quality, size / scale_ * kFirstPredictedShare);
  if (key && attempt == 0 && size < kSmallKeyShare * expected) {
    retry = Solve(self, keys_ahead, std::min(ceiling, top_), kPlannedFill, key_lead_);
    return retry < quality + kLeastGain;
  }
  if (quality <= bottom_) return true;
  // First the frames after it should keep nearly its quality; a frame coded
  // again already has to leave them only what the coarsest coding needs.
  const double after =
      attempt == 0 ? std::max<double>(bottom_, quality - (key ? key_lead_ : 0) - kMostQualityGap) : bottom_;
  const bool first_pass = frame_ < first_sizes_.size();
  // With a first pass the plan has already spread the windows; the frame
  // must leave the others of its windows what their coarsest coding needs,
  // and frames whose size hardly follows the quality (a still picture) need
  // as much as the smallest frame so far.
  if (first_pass ? Fits(size, keys_ahead, bottom_, double(least_bytes_)) : Fits(size, keys_ahead, after, 0))
    return true;
  retry = Solve(self, keys_ahead, quality - 1, kPlannedFill, key ? key_lead_ : 0);
  return false;
}

void RateControl::Commit(bool key, float quality, size_t bytes) {
  // The models are of the first scene.
  const double size = std::max<double>(1, double(bytes)) / scale_;
  if (frame_ < first_sizes_.size()) {
    Keep(relative_samples_,
         {quality, std::log2(std::max<double>(1, double(bytes)) / std::max(1.0, double(first_sizes_[frame_])))});
    relative_ = Fit(relative_samples_, kFirstPassPointsPerDoubling);
  }
  ++frame_;
  if (!key) least_bytes_ = least_bytes_ == 0 ? bytes : std::min<uint64_t>(least_bytes_, bytes);
  if (key) {
    // The next key frame is expected to cost what this one did; before any
    // predicted frame, this one also gives their first guess.
    key_quality_ = quality;
    key_log_bytes_ = std::log2(size);
    if (!predicted_fitted_) predicted_.Through(quality, size * kFirstPredictedShare);
  } else {
    Keep(samples_, {quality, std::log2(size)});
    predicted_fitted_ = true;
    predicted_ = Fit(samples_, points_per_doubling_);
    last_predicted_quality_ = quality;
  }

  const uint64_t window = past_[window_frames_ - 1] + bytes;
  ++stats_.windows;
  stats_.windows_over += window > window_bytes_;
  stats_.fullest = std::max(stats_.fullest, window);

  recent_.push_back(static_cast<uint32_t>(bytes));
  if (recent_.size() > window_frames_) recent_.pop_front();
  LoadPast();
}

void RateControl::LoadPast() {
  const uint64_t k = window_frames_;
  uint64_t sum = 0;
  size_t m = 0;
  for (auto it = recent_.rbegin(); m + 1 < k; ++m) {
    past_[m] = sum;
    if (it != recent_.rend()) sum += *it++;
  }
  past_[k - 1] = sum;
}

}  // namespace dova
