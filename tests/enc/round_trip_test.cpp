// The decoder's planes must equal the encoder's reconstruction, bit for bit,
// frame after frame: generated scenes at odd and even sizes, every revision,
// with and without alpha, grayscale, rate control and the stress mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "enc/scene_generator.h"
#include "enc/video_encoder.h"
#include "video/video_decoder.h"

namespace dova {
namespace {

struct RoundTrip {
  EncodeStats stats;
  size_t bytes = 0;
};

// Encodes frames of a scene and decodes each frame with the decoder into its
// own double buffer, comparing with the encoder's reconstruction.
RoundTrip EncodeAndDecode(const std::string& scene, uint32_t w, uint32_t h, uint32_t frames,
                          const EncoderSettings& settings) {
  RoundTrip result;
  SceneGenerator generator;
  EXPECT_TRUE(generator.Init(scene, w, h, frames));
  VideoEncoder encoder;
  EXPECT_TRUE(encoder.Open(settings, w, h));
  const uint32_t pw = encoder.plane_width(), ph = encoder.plane_height();
  const size_t frame_bytes = size_t{pw} * ph + size_t{pw} * ph / 2;
  std::vector<uint8_t> planes[2] = {std::vector<uint8_t>(frame_bytes, 0), std::vector<uint8_t>(frame_bytes, 0)};
  std::vector<uint8_t> alpha[2] = {std::vector<uint8_t>(size_t{pw} * ph, 0), std::vector<uint8_t>(size_t{pw} * ph, 0)};
  std::vector<uint32_t> storage(VideoStreamStorageBytes(pw) / 4 + 1);
  std::vector<uint8_t> change_map(size_t{pw / 16} * (ph / 16) + 16);
  const uint32_t flags = (settings.revision != 'i' ? kOldBitstream : 0) | (settings.gray ? kGrayscaleFlag : 0) |
                         (settings.alpha ? kAlphaPlane : 0);
  Picture picture;
  std::vector<uint8_t> video;
  int front = 0;
  for (uint32_t n = 0; n < frames; ++n) {
    generator.Render(n, settings.alpha, picture);
    bool key;
    encoder.EncodeFrame(picture, video, key);
    result.bytes += video.size();
    int status = DecodeVideoFrame(planes[front ^ 1].data(), alpha[front ^ 1].data(), planes[front].data(),
                                  alpha[front].data(), change_map.data(), w, h, pw, ph, video.data(), video.size(),
                                  key, reinterpret_cast<VideoStreamStorage*>(storage.data()), flags,
                                  encoder.video_flags());
    front ^= 1;
    EXPECT_EQ(status, 0) << scene << " " << w << "x" << h << " frame " << n;
    size_t compared = settings.gray ? size_t{pw} * ph : frame_bytes;
    bool same = std::memcmp(planes[front].data(), encoder.reconstruction(), compared) == 0;
    EXPECT_TRUE(same) << scene << " " << w << "x" << h << " rev " << settings.revision << " frame " << n;
    if (settings.alpha) {
      EXPECT_EQ(std::memcmp(alpha[front].data(), encoder.alpha_reconstruction(), alpha[front].size()), 0)
          << "alpha, frame " << n;
    }
    if (!same || status != 0) break;
  }
  result.stats = encoder.stats();
  return result;
}

TEST(RoundTrip, ScenesSizesAndRevisions) {
  struct Case {
    const char* scene;
    uint32_t w, h;
    char revision;
    bool alpha;
  } cases[] = {
      {"mix", 33, 17, 'i', false},   {"mix", 100, 75, 'i', true},   {"mix", 64, 48, 'h', false},
      {"shapes", 100, 75, 'g', true}, {"text", 96, 64, 'f', false},  {"pan", 80, 40, 'i', false},
      {"noise", 40, 24, 'i', false}, {"gradient", 48, 40, 'h', true}, {"cut", 64, 64, 'i', false},
      {"mix", 8, 8, 'i', true},      {"mix", 1, 1, 'g', false},
  };
  for (const Case& c : cases) {
    EncoderSettings s;
    s.revision = c.revision;
    s.alpha = c.alpha;
    s.keyint = 7;
    EncodeAndDecode(c.scene, c.w, c.h, 10, s);
  }
}

TEST(RoundTrip, QualitiesGrayBitrateAndFast) {
  for (float quality : {0.0f, 35.0f, 80.0f, 100.0f}) {
    EncoderSettings s;
    s.quality = quality;
    EncodeAndDecode("mix", 72, 56, 6, s);
  }
  EncoderSettings gray;
  gray.gray = true;
  gray.scale_mode = 4;
  EncodeAndDecode("mix", 50, 30, 6, gray);
  EncoderSettings rate;
  rate.bitrate = 100000;
  rate.rate_numerator = 10;
  EncodeAndDecode("mix", 96, 80, 12, rate);
  EncoderSettings fast;
  fast.fast = true;
  fast.quality = 70;
  EncodeAndDecode("pan", 96, 80, 8, fast);
}

// The stress mode makes random valid choices; its movies must still round
// trip, and together they must show every block type, scaled sub-type, scan
// order and stream form.
TEST(RoundTrip, StressCoversEveryForm) {
  PlaneStats seen;
  struct Case {
    uint32_t w, h;
    char revision;
    bool alpha;
    uint32_t seed;
  } cases[] = {{64, 48, 'i', true, 1},   {33, 17, 'h', false, 2}, {100, 75, 'f', false, 3},
               {48, 64, 'g', true, 4},   {320, 48, 'i', false, 5}};
  for (const Case& c : cases) {
    EncoderSettings s;
    s.stress = true;
    s.stress_seed = c.seed;
    s.revision = c.revision;
    s.alpha = c.alpha;
    s.keyint = 5;
    RoundTrip r = EncodeAndDecode("mix", c.w, c.h, 12, s);
    seen.Merge(r.stats.planes);
  }
  for (int t = 0; t < 16; ++t) {
    EXPECT_GT(seen.blocks[t], 0u) << "block type " << t;
    EXPECT_GT(seen.scaled[t], 0u) << "scaled sub-type " << t;
    EXPECT_TRUE(seen.scan[t]) << "scan order " << t;
    EXPECT_TRUE(seen.forms.table[t]) << "code table " << t;
  }
  EXPECT_TRUE(seen.forms.form[0] && seen.forms.form[1]) << "both map forms";
  for (int r = 0; r < 4; ++r) EXPECT_TRUE(seen.forms.repeat[r]) << "repeat symbol " << 12 + r;
  for (int s : {kBlockTypes, kScaledTypes, kColours, kMotionX, kMotionY, kRunLengths})
    EXPECT_TRUE(seen.forms.fill[s]) << "fill batch in stream " << s;
  // Every block row takes block types, so only the other streams can run out.
  for (int s = 0; s < kStreamCount; ++s) {
    if (s != kBlockTypes) {
      EXPECT_TRUE(seen.forms.exhausted[s]) << "exhausted stream " << s;
    }
    EXPECT_TRUE(seen.forms.multi_row[s]) << "multi-row batch in stream " << s;
  }
}

// The stress choices follow the seed alone: the same seed gives the same
// movie, from a new encoder or from one opened again, and another seed
// another movie.
TEST(RoundTrip, StressMoviesFollowTheSeed) {
  auto movie = [](VideoEncoder& encoder, uint32_t seed) {
    EncoderSettings s;
    s.stress = true;
    s.stress_seed = seed;
    s.alpha = true;
    SceneGenerator generator;
    EXPECT_TRUE(generator.Init("mix", 48, 32, 6));
    EXPECT_TRUE(encoder.Open(s, 48, 32));
    std::vector<uint8_t> all, video;
    Picture picture;
    for (uint32_t n = 0; n < 6; ++n) {
      bool key;
      generator.Render(n, true, picture);
      encoder.EncodeFrame(picture, video, key);
      all.insert(all.end(), video.begin(), video.end());
    }
    return all;
  };
  VideoEncoder first, second;
  const std::vector<uint8_t> reference = movie(first, 9);
  EXPECT_EQ(movie(second, 9), reference);
  EXPECT_NE(movie(second, 10), reference);
  EXPECT_EQ(movie(second, 9), reference);
}

}  // namespace
}  // namespace dova
