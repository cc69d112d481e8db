// Encoding speed of the default setting, and decoding speed of the
// encoder's movies, at 640x480 and 1280x720 on the built-in "mix" scene; and
// the speed of making that scene's pictures (the demo encodes them as made).
#include <benchmark/benchmark.h>

#include <vector>

#include "enc/scene_generator.h"
#include "enc/video_encoder.h"
#include "video/video_decoder.h"

namespace dova {
namespace {

constexpr uint32_t kFrames = 30;

// One encoded movie: each frame's bytes and key mark, plus the picture and plane sizes and video
// flags the decoder is given.
struct Movie {
  uint32_t width = 0, height = 0, plane_width = 0, plane_height = 0, video_flags = 0;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<bool> keys;
};

// The 30 pictures are rendered up front, so encoding and decoding times exclude scene generation.
std::vector<Picture> Pictures(uint32_t w, uint32_t h) {
  SceneGenerator generator;
  generator.Init("mix", w, h, kFrames);
  std::vector<Picture> pictures(kFrames);
  for (uint32_t n = 0; n < kFrames; ++n) generator.Render(n, false, pictures[n]);
  return pictures;
}

// One encoder takes the pictures in order and records each frame's bytes and key mark.
Movie Encode(const std::vector<Picture>& pictures) {
  Movie m;
  VideoEncoder encoder;
  encoder.Open(EncoderSettings{}, pictures[0].width, pictures[0].height);
  m.width = pictures[0].width;
  m.height = pictures[0].height;
  m.plane_width = encoder.plane_width();
  m.plane_height = encoder.plane_height();
  m.video_flags = encoder.video_flags();
  for (const Picture& p : pictures) {
    std::vector<uint8_t> video;
    bool key;
    encoder.EncodeFrame(p, video, key);
    m.frames.push_back(video);
    m.keys.push_back(key);
  }
  return m;
}

void BM_Encode(benchmark::State& state) {
  std::vector<Picture> pictures = Pictures(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)));
  VideoEncoder encoder;
  std::vector<uint8_t> video;
  size_t n = 0;
  encoder.Open(EncoderSettings{}, pictures[0].width, pictures[0].height);
  for (auto _ : state) {
    bool key;
    // Cycles the 30 pictures; the encoder is kept across iterations, so after picture 29 it goes
    // on with picture 0.
    encoder.EncodeFrame(pictures[n++ % kFrames], video, key);
    benchmark::DoNotOptimize(video.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Generate(benchmark::State& state) {
  // The scene is set up for 90 frames and the index wraps at 90.
  constexpr uint32_t kSceneFrames = 90;
  SceneGenerator generator;
  generator.Init("mix", static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)), kSceneFrames);
  Picture picture;
  uint32_t n = 0;
  for (auto _ : state) {
    generator.Render(n++ % kSceneFrames, false, picture);
    benchmark::DoNotOptimize(picture.y.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Decode(benchmark::State& state) {
  Movie m = Encode(Pictures(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1))));
  // I420 size of the plane dimensions; e.g. 640×480 planes take 640 × 480 × 3 / 2 = 460,800 bytes.
  size_t frame_bytes = size_t{m.plane_width} * m.plane_height * 3 / 2;
  std::vector<uint8_t> planes[2] = {std::vector<uint8_t>(frame_bytes), std::vector<uint8_t>(frame_bytes)};
  // Bytes divided by 4, plus one word, so the 32-bit storage covers at least the bytes asked for.
  std::vector<uint32_t> storage(VideoStreamStorageBytes(m.plane_width) / 4 + 1);
  // One byte per 16×16 block of the plane, plus 16 spare bytes.
  std::vector<uint8_t> change_map(size_t{m.plane_width / 16} * (m.plane_height / 16) + 16);
  size_t n = 0;
  int front = 0;
  for (auto _ : state) {
    // The index wraps after 30 frames back to the first encoded frame.
    size_t f = n++ % kFrames;
    // The two plane buffers swap roles each frame through front, so the buffer passed first on one
    // call is passed third on the next.
    int status = DecodeVideoFrame(planes[front ^ 1].data(), nullptr, planes[front].data(), nullptr, change_map.data(),
                                  m.width, m.height, m.plane_width, m.plane_height, m.frames[f].data(),
                                  m.frames[f].size(), m.keys[f], reinterpret_cast<VideoStreamStorage*>(storage.data()),
                                  0, m.video_flags);
    // A nonzero status marks the run as errored.
    if (status != 0) state.SkipWithError("decode failed");
    front ^= 1;
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Each benchmark runs at 640×480 and 1280×720.
BENCHMARK(BM_Encode)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generate)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dova

BENCHMARK_MAIN();
