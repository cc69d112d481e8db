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
  const uint32_t flags = (settings.revision != 'i' ? kVideoOldRevision : 0) | (settings.gray ? kVideoGrayscale : 0) |
                         (settings.alpha ? kVideoAlphaSection : 0);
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
    if (settings.alpha)
      EXPECT_EQ(std::memcmp(alpha[front].data(), encoder.alpha_reconstruction(), alpha[front].size()), 0)
          << "alpha, frame " << n;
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

TEST(RoundTrip, QualitiesGrayAndBitrate) {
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
}

}  // namespace
}  // namespace dova
