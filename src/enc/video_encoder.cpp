#include "enc/video_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/cpu.h"
#include "enc/container_writer.h"
#include "enc/distance_kernels.h"
#include "format/flags.h"

namespace dova {
namespace {

constexpr float kQuantScale[16] = {1, 4.0f / 3, 5.0f / 3, 2, 8.0f / 3, 3.5f, 4, 5, 6, 8, 12, 17, 22, 28, 34, 44};
constexpr float kLambdaPerStep = 0.4f;
constexpr float kKeyQualityBoost = 8;
// Chroma is coded a little coarser than luma: its errors show less.
constexpr float kChromaStep = 1.25f;
// Under a bit rate the quality may pass 100: the quantiser stays at its
// finest and the decisions value bits ever less against error (up to about
// four times the rate of quality 100 on photographs). Below 0 the quantiser
// stays at its coarsest and the decisions value bits ever more, down to
// copies and flat areas.
constexpr double kBitrateQualityTop = 130;
constexpr double kBitrateQualityBottom = -50;

// The quantiser step (in pixel-domain DCT units) a quality stands for.
float StepOf(float quality) { return std::pow(44.0f, (100.0f - quality) / 100.0f); }

int BaseQuantiser(float step) {
  int best = 0;
  for (int q = 1; q < 16; ++q)
    if (std::fabs(std::log(kQuantScale[q] / step)) < std::fabs(std::log(kQuantScale[best] / step))) best = q;
  return best;
}

// Copies a w x h plane into a pw x ph plane, repeating the last column and row.
void Pad(const uint8_t* src, uint32_t w, uint32_t h, uint8_t* dst, uint32_t pw, uint32_t ph) {
  for (uint32_t y = 0; y < ph; ++y) {
    const uint8_t* s = src + size_t{std::min(y, h - 1)} * w;
    uint8_t* d = dst + size_t{y} * pw;
    std::memcpy(d, s, w);
    std::memset(d + w, s[w - 1], pw - w);
  }
}

double PlaneSse(const uint8_t* a, uint32_t a_stride, const uint8_t* b, uint32_t b_stride, uint32_t w, uint32_t h) {
  const DistanceKernels& k = DistanceKernelsFor(CpuFlags());
  uint64_t sse = 0;
  for (uint32_t y = 0; y < h; ++y) sse += k.row_sse(a + size_t{y} * a_stride, b + size_t{y} * b_stride, w);
  return static_cast<double>(sse);
}

}  // namespace

double EncodeStats::Psnr(int plane) const {
  if (samples[plane] == 0) return 0;
  double mse = sse[plane] / static_cast<double>(samples[plane]);
  return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

bool VideoEncoder::Open(const EncoderSettings& settings, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || width > 8192 || height > 8192) return false;
  if (settings.revision < 'f' || settings.revision > 'i' || settings.scale_mode > 6) return false;
  if (settings.rate_numerator == 0 || settings.rate_denominator == 0) return false;
  if (!(settings.rate_window > 0 && settings.rate_window <= 3600)) return false;
  settings_ = settings;
  width_ = width;
  height_ = height;
  chroma_width_ = ((width + 1) / 2 + 7) & ~7u;
  chroma_height_ = ((height + 1) / 2 + 7) & ~7u;
  plane_width_ = chroma_width_ * 2;
  plane_height_ = chroma_height_ * 2;
  luma_width_ = (width + 7) & ~7u;
  luma_height_ = (height + 7) & ~7u;
  size_t frame_bytes = size_t{plane_width_} * plane_height_ + 2 * size_t{chroma_width_} * chroma_height_;
  for (int i = 0; i < 2; ++i) {
    frames_[i].assign(frame_bytes, 0);
    alpha_frames_[i].assign(settings.alpha ? size_t{plane_width_} * plane_height_ : 0, 0);
  }
  source_y_.assign(size_t{luma_width_} * luma_height_, 0);
  source_a_.assign(settings.alpha ? source_y_.size() : 0, 0);
  source_u_.assign(size_t{chroma_width_} * chroma_height_, 0);
  source_v_.assign(source_u_.size(), 0);
  previous_y_.clear();
  vectors_[0].assign(size_t{luma_width_ / 8} * (luma_height_ / 8) * 2, 0);
  vectors_[3] = vectors_[0];
  vectors_[1].assign(size_t{chroma_width_ / 8} * (chroma_height_ / 8) * 2, 0);
  vectors_[2] = vectors_[1];
  for (SymbolCosts& c : costs_) c.Reset();
  stress_.reset(settings.stress ? new StressChooser(settings.stress_seed) : nullptr);
  plane_encoder_.UseChoosers(stress_.get(), stress_.get());
  since_key_ = 0;
  stats_ = EncodeStats{};
  planned_keys_.clear();
  key_scales_.clear();
  predicted_scales_.clear();
  scene_measured_ = false;
  rate_.Start(WindowFrames(), WindowBytes(), uint64_t{width} * height,
              static_cast<float>(kBitrateQualityBottom), static_cast<float>(kBitrateQualityTop));
  stats_.window_bytes = settings.bitrate ? WindowBytes() : 0;
  current_ = 0;
  return true;
}

uint32_t VideoEncoder::video_flags() const {
  return (settings_.gray ? kGrayscaleFlag : 0) | (settings_.alpha ? kAlphaPlane : 0) |
         settings_.scale_mode << kScaleModeShift;
}

void VideoEncoder::PadSource(const Picture& p) {
  Pad(p.y.data(), p.width, p.height, source_y_.data(), luma_width_, luma_height_);
  Pad(p.u.data(), p.chroma_width, p.chroma_height, source_u_.data(), chroma_width_, chroma_height_);
  Pad(p.v.data(), p.chroma_width, p.chroma_height, source_v_.data(), chroma_width_, chroma_height_);
  if (settings_.alpha) {
    if (p.has_alpha)
      Pad(p.a.data(), p.width, p.height, source_a_.data(), luma_width_, luma_height_);
    else
      std::fill(source_a_.begin(), source_a_.end(), 255);
  }
}

// A picture unlike the one before: mean absolute luma difference (on a
// sparse grid) above what motion usually explains.
bool VideoEncoder::SceneCut() const {
  if (previous_y_.empty()) return false;
  uint64_t sum = 0, n = 0;
  for (uint32_t y = 0; y < luma_height_; y += 4)
    for (uint32_t x = 0; x < luma_width_; x += 4) {
      size_t at = size_t{y} * luma_width_ + x;
      sum += static_cast<uint64_t>(std::abs(source_y_[at] - previous_y_[at]));
      ++n;
    }
  return sum > 24 * n;
}

// Whether the padded source picture is a key frame.
bool VideoEncoder::DecideKey() const {
  return stats_.frames == 0 || (settings_.keyint != 0 && since_key_ + 1 >= settings_.keyint) ||
         (settings_.scene_cuts && SceneCut());
}

// Only a new scene's key frame and the frame after it are coded: a key
// frame of the interval keeps its scene's costs.
VideoEncoder::Scanned VideoEncoder::ScanKey(const Picture& picture) {
  PadSource(picture);
  Scanned scanned;
  scanned.key = DecideKey();
  const bool new_scene = stats_.frames == 0 || (settings_.scene_cuts && SceneCut());
  if (new_scene || (scene_measured_ && !scanned.key)) {
    std::vector<uint8_t> video;
    EncodeAll(scanned.key, settings_.quality, video);
    scanned.bytes = static_cast<uint32_t>(video.size());
    current_ ^= 1;
  }
  scene_measured_ = new_scene;
  previous_y_ = source_y_;
  since_key_ = scanned.key ? 0 : since_key_ + 1;
  ++stats_.frames;
  return scanned;
}

// A frame's scene's costs are its scene's key frame's size and the size of
// the frame after that one, against the first scene's.
void VideoEncoder::PlanKeys(std::vector<bool> keys, const std::vector<uint32_t>& scanned_bytes) {
  planned_keys_ = std::move(keys);
  key_scales_.clear();
  predicted_scales_.clear();
  const size_t n = planned_keys_.size();
  if (scanned_bytes.size() != n || n == 0 || scanned_bytes[0] == 0) return;
  rate_.FirstKey(scanned_bytes[0], settings_.quality);
  if (n < 2 || scanned_bytes[1] == 0) return;
  float key = 1, predicted = 1;
  for (size_t i = 0; i < n; ++i) {
    if (planned_keys_[i] && scanned_bytes[i] > 0) key = float(scanned_bytes[i]) / float(scanned_bytes[0]);
    if (!planned_keys_[i] && scanned_bytes[i] > 0) predicted = float(scanned_bytes[i]) / float(scanned_bytes[1]);
    key_scales_.push_back(key);
    predicted_scales_.push_back(predicted);
  }
}

// Key frames from the current one on where the scan found them, up to the
// movie's end; without a scan where the interval places them.
void VideoEncoder::LookAhead(bool key) {
  uint64_t frames = rate_.horizon();
  if (!planned_keys_.empty() && stats_.frames < planned_keys_.size())
    frames = std::min<uint64_t>(frames, planned_keys_.size() - stats_.frames);
  ahead_.keys.assign(frames, false);
  ahead_.keys[0] = key;
  ahead_.key_scales.clear();
  ahead_.predicted_scales.clear();
  for (uint64_t t = 0; t < frames && stats_.frames + t < key_scales_.size(); ++t) {
    ahead_.key_scales.push_back(key_scales_[stats_.frames + t]);
    ahead_.predicted_scales.push_back(predicted_scales_[stats_.frames + t]);
  }
  uint32_t since = key ? 0 : since_key_ + 1;
  for (uint64_t t = 1; t < frames; ++t) {
    const uint64_t n = stats_.frames + t;
    const bool next =
        n < planned_keys_.size() ? planned_keys_[n] : settings_.keyint != 0 && since + 1 >= settings_.keyint;
    ahead_.keys[t] = next;
    since = next ? 0 : since + 1;
  }
}

void VideoEncoder::EncodePlane(const Plane& p, bool key, float quality, uint8_t* target, const uint8_t* reference,
                               std::vector<uint8_t>& video) {
  PlaneJob job;
  job.source = p.source;
  job.source_stride = p.source_stride;
  job.reference = reference + p.offset;
  job.target = target + p.offset;
  job.stride = p.stride;
  job.width = p.width;
  job.height = p.height;
  job.key = key;
  job.old_revision = settings_.revision != 'i';
  job.fast = settings_.fast;
  // Every frame up to the next key frame predicts from a key frame, so one
  // followed by others is worth a finer quantiser.
  if (key && settings_.keyint != 1) quality += kKeyQualityBoost;
  float step = StepOf(quality);
  if (p.cost_kind == 1) step *= kChromaStep;
  job.q = BaseQuantiser(step);
  job.lambda = kLambdaPerStep * step * step;
  job.vectors = p.vectors->data();
  job.hints = p.hints;
  job.hint_columns = luma_width_ / 8;
  plane_bits_.Clear();
  plane_encoder_.Encode(job, costs_[p.cost_kind], plane_bits_, frame_planes_);
  plane_bits_.AppendTo(video);
}

void VideoEncoder::EncodeAll(bool key, float quality, std::vector<uint8_t>& video) {
  video.clear();
  if (stress_) stress_->StartFrame(!key && stats_.frames >= 2);
  uint8_t* target = frames_[current_ ^ 1].data();
  const uint8_t* reference = frames_[current_].data();
  const size_t luma_bytes = size_t{plane_width_} * plane_height_;
  const size_t chroma_bytes = size_t{chroma_width_} * chroma_height_;
  if (settings_.alpha) {
    size_t at = video.size();
    PutWord(video, 0);
    Plane a{source_a_.data(), luma_width_, 0, plane_width_, luma_width_, luma_height_, 2, &vectors_[3], nullptr};
    EncodePlane(a, key, quality, alpha_frames_[current_ ^ 1].data(), alpha_frames_[current_].data(), video);
    SetWord(video, at, static_cast<uint32_t>(video.size() - at));
  }
  size_t luma_at = video.size();
  bool length_word = settings_.revision == 'i';  // older revisions have no luma length word
  if (length_word) PutWord(video, 0);
  Plane y{source_y_.data(), luma_width_, 0, plane_width_, luma_width_, luma_height_, 0, &vectors_[0], nullptr};
  EncodePlane(y, key, quality, target, reference, video);
  if (length_word) SetWord(video, luma_at, static_cast<uint32_t>(video.size() - luma_at));
  if (settings_.gray) return;
  // Revisions f and g store the blue-difference plane first.
  bool swapped = settings_.revision == 'f' || settings_.revision == 'g';
  const uint8_t* first = swapped ? source_u_.data() : source_v_.data();
  const uint8_t* second = swapped ? source_v_.data() : source_u_.data();
  Plane c1{first, chroma_width_, luma_bytes, chroma_width_, chroma_width_, chroma_height_, 1, &vectors_[1],
           vectors_[0].data()};
  Plane c2{second, chroma_width_, luma_bytes + chroma_bytes, chroma_width_, chroma_width_, chroma_height_, 1,
           &vectors_[2], vectors_[0].data()};
  EncodePlane(c1, key, quality, target, reference, video);
  EncodePlane(c2, key, quality, target, reference, video);
}

uint64_t VideoEncoder::WindowFrames() const {
  const double fps = double(settings_.rate_numerator) / settings_.rate_denominator;
  return std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(fps * settings_.rate_window)));
}

uint64_t VideoEncoder::WindowBytes() const {
  return uint64_t{settings_.bitrate} * WindowFrames() * settings_.rate_denominator /
         (8ull * settings_.rate_numerator);
}

void VideoEncoder::PlanRate(const std::vector<uint32_t>& first_pass_sizes, float first_quality) {
  rate_.FollowPlan(first_pass_sizes, first_quality);
}

void VideoEncoder::EncodeFrame(const Picture& picture, std::vector<uint8_t>& video, bool& key) {
  PadSource(picture);
  key = stats_.frames < planned_keys_.size() ? planned_keys_[stats_.frames] : DecideKey();
  // The frames since the last key frame, this one included.
  const uint32_t since_key = key ? 0 : since_key_ + 1;
  float quality = settings_.quality, ceiling = quality;
  // Under a bit rate the quality comes from the frames' size models; a frame
  // that would still overfill a window is coded again, coarser, with the
  // state it changed put back first.
  if (settings_.bitrate) {
    ceiling = static_cast<float>(kBitrateQualityTop);
    LookAhead(key);
    quality = rate_.Choose(key, ahead_, ceiling);
    std::copy(costs_, costs_ + 3, saved_costs_);
    for (int i = 0; i < 4; ++i) saved_vectors_[i] = vectors_[i];
  }
  for (int attempt = 0;; ++attempt) {
    frame_planes_ = PlaneStats{};
    EncodeAll(key, quality, video);
    ++stats_.codings;
    float retry = quality;
    if (!settings_.bitrate || rate_.Check(key, ahead_, ceiling, quality, video.size(), attempt, retry)) break;
    quality = retry;
    std::copy(saved_costs_, saved_costs_ + 3, costs_);
    for (int i = 0; i < 4; ++i) vectors_[i] = saved_vectors_[i];
  }
  if (settings_.bitrate) {
    rate_.Commit(key, quality, video.size());
    stats_.quality_topped += quality >= kBitrateQualityTop;
    stats_.quality_bottomed += quality <= kBitrateQualityBottom;
    stats_.windows = rate_.windows();
  }
  current_ ^= 1;
  previous_y_ = source_y_;
  since_key_ = since_key;
  ++stats_.frames;
  stats_.key_frames += key;
  stats_.bytes += video.size();
  stats_.largest_frame = std::max<uint32_t>(stats_.largest_frame, static_cast<uint32_t>(video.size()));
  stats_.planes.Merge(frame_planes_);
  Measure(picture);
}

void VideoEncoder::Measure(const Picture& p) {
  const uint8_t* recon = frames_[current_].data();
  stats_.sse[0] += PlaneSse(p.y.data(), p.width, recon, plane_width_, p.width, p.height);
  stats_.samples[0] += uint64_t{p.width} * p.height;
  if (!settings_.gray) {
    bool swapped = settings_.revision == 'f' || settings_.revision == 'g';
    const uint8_t* first = recon + size_t{plane_width_} * plane_height_;
    const uint8_t* second = first + size_t{chroma_width_} * chroma_height_;
    const uint8_t* u = swapped ? first : second;
    const uint8_t* v = swapped ? second : first;
    stats_.sse[1] += PlaneSse(p.u.data(), p.chroma_width, u, chroma_width_, p.chroma_width, p.chroma_height);
    stats_.sse[2] += PlaneSse(p.v.data(), p.chroma_width, v, chroma_width_, p.chroma_width, p.chroma_height);
    stats_.samples[1] += uint64_t{p.chroma_width} * p.chroma_height;
    stats_.samples[2] += uint64_t{p.chroma_width} * p.chroma_height;
  }
  if (settings_.alpha && p.has_alpha) {
    stats_.sse[3] += PlaneSse(p.a.data(), p.width, alpha_frames_[current_].data(), plane_width_, p.width, p.height);
    stats_.samples[3] += uint64_t{p.width} * p.height;
  }
}

}  // namespace dova
