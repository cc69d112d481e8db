#include "enc/encode_movie.h"

#include <chrono>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "enc/audio_packet_plan.h"
#include "enc/audio_sound_file.h"
#include "enc/container_writer.h"
#include "enc/png_reader.h"
#include "enc/scene_generator.h"
#include "enc/y4m_reader.h"

namespace dova {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// True when both paths name the same existing file (also through links).
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (a == b) return true;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// One run of EncodeMovie: its sources, the coded frames and the result.
class MovieJob {
 public:
  MovieJob(const EncodeMovieOptions& options, EncodeMovieResult* result)
      : options_(options), result_(*result), settings_(result->settings) {
    settings_ = options.settings;
  }

  bool Run() {
    if (!CheckOutput() || !OpenPictures()) return false;
    if (!encoder_.Open(settings_, width_, height_)) return Error("these settings cannot be coded");
    if (!ReadSound()) return false;
    start_ = Clock::now();
    if (!CodePictures() || !CodeSound() || !Write()) return false;
    result_.width = width_;
    result_.height = height_;
    result_.stats = encoder_.stats();
    result_.seconds = SecondsSince(start_);
    return true;
  }

 private:
  enum Kind { kScene, kY4m, kPng };

  bool Error(std::string text) {
    result_.error = std::move(text);
    return false;
  }

  // The output must not overwrite what is read.
  bool CheckOutput() {
    const std::string& output = options_.output;
    if (output == "-") return Error("the output must be a file");
    if (!options_.input.empty() && options_.input != "-" && SameFile(options_.input, output))
      return Error("the output " + output + " is the input; choose another name");
    for (const SoundRequest& request : options_.sound)
      if (SameFile(request.path, output))
        return Error("the output " + output + " is the sound file " + request.path + "; choose another name");
    return true;
  }

  bool OpenPictures() {
    const std::string& input = options_.input;
    if (!options_.scene.empty()) {
      if (frame_limit_ == 0) frame_limit_ = 60;
      if (!generator_.Init(options_.scene, width_, height_, frame_limit_))
        return Error("unknown scene " + options_.scene + " (scenes: " + SceneGenerator::Names() + ")");
    } else if (IsPngPattern(input)) {
      kind_ = kPng;
      if (!png_.Open(input, settings_.alpha)) return Error(png_.error());
      for (uint32_t n = png_.first_number(); access(png_.PathOf(n).c_str(), F_OK) == 0; ++n)
        if (SameFile(png_.PathOf(n), options_.output))
          return Error("the output " + options_.output + " is one of the input pictures; choose another name");
      width_ = png_.width();
      height_ = png_.height();
    } else {
      kind_ = kY4m;
      if (!y4m_.Open(input)) return Error(y4m_.error());
      width_ = y4m_.width();
      height_ = y4m_.height();
      if (!options_.rate_given) {
        settings_.rate_numerator = y4m_.rate_numerator();
        settings_.rate_denominator = y4m_.rate_denominator();
      }
    }
    return true;
  }

  // Sound files are read first, so a bad one fails before the long part.
  bool ReadSound() {
    clips_.resize(options_.sound.size());
    for (size_t t = 0; t < options_.sound.size(); ++t) {
      const std::string& path = options_.sound[t].path;
      std::string error;
      if (!ReadSoundFile(path, &clips_[t], &error)) return Error(path + ": " + error);
      if (clips_[t].sample_rate > 0xFFFF)
        return Error(path + ": " + std::to_string(clips_[t].sample_rate) + " Hz is above the 65535 Hz a track holds");
    }
    return true;
  }

  double FrameRate() const { return double(settings_.rate_numerator) / settings_.rate_denominator; }

  // Reads picture n into picture_: 1, or 0 at the end, or -1 with error set.
  int Read(uint32_t n, std::string& error) {
    if (frame_limit_ != 0 && n >= frame_limit_) return 0;
    if (kind_ == kScene) {
      generator_.Render(n, settings_.alpha, picture_);
      return 1;
    }
    bool ok = kind_ == kPng ? png_.ReadFrame(picture_) : y4m_.ReadFrame(picture_);
    error = kind_ == kPng ? png_.error() : y4m_.error();
    return ok ? 1 : error.empty() ? 0 : -1;
  }

  // Codes every picture of the input with coder, handing each frame's data
  // (in video_) to keep; false with the error set when the input fails.
  template <typename Keep>
  bool CodeAll(VideoEncoder& coder, const char* pass, Keep&& keep) {
    for (uint32_t n = 0;; ++n) {
      std::string error;
      int got = Read(n, error);
      if (got < 0) return Error(error);
      if (got == 0) return true;
      bool key;
      auto before = Clock::now();
      coder.EncodeFrame(picture_, video_, key);
      result_.encode_seconds += SecondsSince(before);
      keep(key);
      if (options_.progress) options_.progress(EncodeProgress{pass, &coder.stats(), SecondsSince(start_), FrameRate()});
    }
  }

  // Reads every picture and notes which ones will be key frames, and what
  // each scene costs.
  bool ScanKeys(std::vector<bool>& keys, std::vector<uint32_t>& bytes) {
    VideoEncoder scan;
    scan.Open(settings_, width_, height_);
    for (uint32_t n = 0;; ++n) {
      std::string error;
      int got = Read(n, error);
      if (got < 0) return Error(error);
      if (got == 0) return true;
      const VideoEncoder::Scanned scanned = scan.ScanKey(picture_);
      keys.push_back(scanned.key);
      bytes.push_back(scanned.bytes);
    }
  }

  // The pictures are coded first; the sound is cut to the picture's length,
  // which a stream input only tells at its end.
  bool CodePictures() {
    // Under a bit rate the key frames are found first (in an input that can
    // be read twice), so that the frames before a scene cut leave room in
    // their windows for its key frame. Under windows longer than a second,
    // a first pass at constant quality also measures every frame, so that
    // the frames' qualities can be planned against the windows: steering by
    // the sizes as they come spends a long window like a short one.
    if (settings_.bitrate && !settings_.stress && options_.input != "-") {
      std::vector<bool> keys;
      std::vector<uint32_t> scanned_bytes;
      if (settings_.rate_window > 1 && !options_.one_pass) {
        EncoderSettings first = settings_;
        first.bitrate = 0;
        VideoEncoder measure;
        measure.Open(first, width_, height_);
        std::vector<uint32_t> sizes;
        if (!CodeAll(measure, "pass 1: ", [&](bool key) {
              sizes.push_back(static_cast<uint32_t>(video_.size()));
              keys.push_back(key);
            }))
          return false;
        encoder_.PlanRate(sizes, first.quality);
      } else if (!ScanKeys(keys, scanned_bytes)) {
        return false;
      }
      encoder_.PlanKeys(std::move(keys), scanned_bytes);
      bool reopened =
          kind_ == kScene || (kind_ == kPng ? png_.Open(options_.input, settings_.alpha) : y4m_.Open(options_.input));
      if (!reopened) return Error(kind_ == kPng ? png_.error() : y4m_.error());
    }
    if (!CodeAll(encoder_, "", [&](bool key) {
          videos_.push_back(video_);
          keys_.push_back(key);
        }))
      return false;
    if (encoder_.stats().frames == 0) return Error("no pictures in the input");
    return true;
  }

  bool CodeSound() {
    const uint32_t frames = encoder_.stats().frames;
    tracks_.resize(options_.sound.size());
    for (size_t t = 0; t < options_.sound.size(); ++t) {
      const SoundRequest& request = options_.sound[t];
      AudioTrackOptions track_options = request.options;
      if (!request.bitrate_given) track_options.bitrate = options_.sound_bitrate;
      if (MovieSoundFrames(clips_[t].sample_rate, settings_.rate_numerator, settings_.rate_denominator, frames) == 0)
        return Error(request.path + ": at " + std::to_string(clips_[t].sample_rate) +
                     " Hz the movie lasts less than one sound sample; the track cannot be coded");
      if (!EncodeTrack(clips_[t], track_options, settings_.rate_numerator, settings_.rate_denominator, frames,
                       &tracks_[t]))
        return Error(request.path + ": the sound cannot be coded (it needs 1 or 2 channels at 1 to 65535 Hz)");
      result_.tracks.push_back(SoundTrackSummary{tracks_[t].description.id, clips_[t].sample_rate,
                                                 clips_[t].channels, tracks_[t].bitstream_bytes});
    }
    return true;
  }

  bool Write() {
    std::vector<TrackDescription> descriptions;
    for (const EncodedTrack& track : tracks_) descriptions.push_back(track.description);
    ContainerWriter writer(settings_.revision, width_, height_, settings_.rate_numerator, settings_.rate_denominator,
                           encoder_.video_flags(), descriptions);
    for (size_t n = 0; n < videos_.size(); ++n) {
      std::vector<AudioPacket> packets;
      for (const EncodedTrack& track : tracks_) packets.push_back(track.packets[n]);
      writer.AddFrame(packets, videos_[n], keys_[n]);
    }
    std::string error;
    if (!writer.WriteFile(options_.output, &error)) return Error("cannot write " + options_.output + ": " + error);
    return true;
  }

  const EncodeMovieOptions& options_;
  EncodeMovieResult& result_;
  EncoderSettings& settings_;  // the result's copy, completed from the input
  Kind kind_ = kScene;
  uint32_t width_ = options_.width, height_ = options_.height, frame_limit_ = options_.frame_limit;
  SceneGenerator generator_;
  Y4mReader y4m_;
  PngSequenceReader png_;
  VideoEncoder encoder_;
  std::vector<SoundClip> clips_;
  Picture picture_;
  std::vector<uint8_t> video_;
  std::vector<std::vector<uint8_t>> videos_;
  std::vector<bool> keys_;
  std::vector<EncodedTrack> tracks_;
  Clock::time_point start_ = Clock::now();
};

}  // namespace

bool EncodeMovie(const EncodeMovieOptions& options, EncodeMovieResult* result) {
  *result = EncodeMovieResult();
  return MovieJob(options, result).Run();
}

}  // namespace dova
