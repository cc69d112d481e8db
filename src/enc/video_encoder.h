// The frame encoder: turns pictures into the video data of frames (alpha,
// luma and chroma planes), keeps the reconstruction the decoder will have,
// places key frames, and holds a constant quality or a bit rate.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "enc/picture.h"
#include "enc/plane_encoder.h"
#include "enc/rate_control.h"
#include "enc/stress_chooser.h"

namespace dova {

struct EncoderSettings {
  char revision = 'i';            // 'f', 'g', 'h' or 'i'
  float quality = 60;             // 0 (smallest) to 100 (best); under a bit rate the quality
                                  // goes from -50 (coarser decisions still) up to 130
  uint32_t bitrate = 0;           // bits per second held over every window of frames; 0: constant quality
  double rate_window = 1;         // the window's length in seconds (whole frames: rounded)
  uint32_t rate_numerator = 30;   // frames per second = numerator / denominator
  uint32_t rate_denominator = 1;
  uint32_t keyint = 150;          // a key frame at least every keyint frames (0: only the first)
  bool scene_cuts = true;         // key frames where the picture changes completely
  bool gray = false;              // luma only; the header's grayscale bit
  bool alpha = false;             // code the alpha plane
  uint32_t scale_mode = 0;        // the header's default scaling mode, 0 to 6
  bool fast = false;              // fewer searches and trials: quicker, somewhat larger
  bool stress = false;            // random valid choices instead of rate-distortion ones
  uint32_t stress_seed = 0;
};

struct EncodeStats {
  uint32_t frames = 0;
  uint32_t key_frames = 0;
  uint64_t bytes = 0;
  uint32_t largest_frame = 0;
  double sse[4] = {};             // Y, U, V, alpha over the visible area
  uint64_t samples[4] = {};
  PlaneStats planes;              // block types, scaled sub-types, scans, stream forms
  uint32_t quality_topped = 0;    // frames under a bit rate coded at the top quality
  uint32_t quality_bottomed = 0;  // frames under a bit rate coded at the bottom quality
  uint64_t codings = 0;           // frames coded, counting every coding of a frame coded again
  RateWindowStats windows;        // under a bit rate: how the windows came out
  uint64_t window_bytes = 0;      // under a bit rate: a window's budget
  double Psnr(int plane) const;
};

class VideoEncoder {
 public:
  // False for settings that cannot be coded (size, revision, scaling mode).
  bool Open(const EncoderSettings& settings, uint32_t width, uint32_t height);

  // Under a bit rate: plans the quality of every frame from a first pass,
  // the sizes of the same frames coded at constant first_quality (same
  // settings otherwise). Without a plan the quality follows the frames'
  // sizes as they come.
  void PlanRate(const std::vector<uint32_t>& first_pass_sizes, float first_quality);

  // Whether the next picture would be a key frame (the first, a scene cut,
  // or the key frame interval); for the key frame of a new scene its size
  // coded as one at the settings' quality, and for the frame after it its
  // size coded as a predicted frame (0 otherwise): they tell how costly the
  // scene is against the others. Scanning a movie with an encoder of its own gives what
  // PlanKeys takes.
  struct Scanned {
    bool key = false;
    uint32_t bytes = 0;
  };
  Scanned ScanKey(const Picture& picture);
  // The key frames of the movie, from a scan (true for each key frame), so
  // that a bit rate can make room for a key frame before it comes; with the
  // scan's sizes (empty without them), the frames of a costlier scene are
  // expected to cost more.
  void PlanKeys(std::vector<bool> keys, const std::vector<uint32_t>& scanned_bytes = {});

  // Encodes the next picture (the size given to Open; alpha plane when
  // coding alpha) into video (replaced). key tells whether it is a key frame.
  void EncodeFrame(const Picture& picture, std::vector<uint8_t>& video, bool& key);

  uint32_t video_flags() const;
  uint32_t plane_width() const { return plane_width_; }
  uint32_t plane_height() const { return plane_height_; }
  // The newest reconstruction in the decoder's layout: Y (stride
  // plane_width), then the first and the second chroma plane as coded.
  const uint8_t* reconstruction() const { return frames_[current_].data(); }
  const uint8_t* alpha_reconstruction() const { return alpha_frames_[current_].data(); }
  const EncodeStats& stats() const { return stats_; }
  const EncoderSettings& settings() const { return settings_; }

 private:
  struct Plane {
    const uint8_t* source;
    uint32_t source_stride;
    size_t offset;  // in the frame buffers
    uint32_t stride, width, height;
    int cost_kind;  // 0 luma, 1 chroma, 2 alpha
    std::vector<int8_t>* vectors;
    const int8_t* hints;
  };
  void PadSource(const Picture& picture);
  bool SceneCut() const;
  bool DecideKey() const;
  // Fills ahead_ for the frame being coded (key tells whether it is one).
  void LookAhead(bool key);
  void EncodeAll(bool key, float quality, std::vector<uint8_t>& video);
  void EncodePlane(const Plane& p, bool key, float quality, uint8_t* target, const uint8_t* reference,
                   std::vector<uint8_t>& video);
  void Measure(const Picture& picture);
  uint64_t WindowFrames() const;
  uint64_t WindowBytes() const;

  EncoderSettings settings_;
  uint32_t width_ = 0, height_ = 0, plane_width_ = 0, plane_height_ = 0, chroma_width_ = 0, chroma_height_ = 0;
  uint32_t luma_width_ = 0, luma_height_ = 0;  // decode size of luma and alpha
  std::vector<uint8_t> frames_[2], alpha_frames_[2];
  int current_ = 0;
  std::vector<uint8_t> source_y_, source_u_, source_v_, source_a_, previous_y_;
  std::vector<int8_t> vectors_[4];  // luma, first chroma, second chroma, alpha
  SymbolCosts costs_[3];
  PlaneEncoder plane_encoder_;
  BitWriter plane_bits_;  // one plane's bits, kept to reuse its storage
  std::unique_ptr<StressChooser> stress_;  // the stress mode's choices, else null
  RateControl rate_;
  uint32_t since_key_ = 0;
  std::vector<bool> planned_keys_;     // from a scan, when there is one
  std::vector<float> key_scales_, predicted_scales_;  // each frame's scene's cost, from a scan
  bool scene_measured_ = false;                       // a scan coded the frame before
  FramesAhead ahead_;                  // the frames from the current one on
  EncodeStats stats_;
  PlaneStats frame_planes_;
  SymbolCosts saved_costs_[3];          // state to put back before a frame is coded again
  std::vector<int8_t> saved_vectors_[4];
};

}  // namespace dova
