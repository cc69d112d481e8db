// Decode speed of the video frame decoder over a synthetic sequence: a key
// frame of transform, fill, pattern, run and raw blocks, then inter frames of
// copies, motion, inter and residue blocks, decoded with double buffering.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "base/cpu.h"
#include "enc/container_writer.h"
#include "plane_builder.h"
#include "video/transform_kernels.h"
#include "video/video_decoder.h"

namespace dova {
namespace {

using test::PlaneBuilder;

// Coefficient bits that decode cleanly: DC only, one AC value, four AC values.
const char* const kCoefficientBits[] = {"0000", "1000 0 0 0 1 0 0 0",
                                        "0100 1 1111 0 0 0 0 0 0 1 0 1 1 0 1 0 0 0 0 0 0 0"};

// Each element of frames holds the bytes of one whole frame. plane_width and plane_height are the
// padded plane sizes computed in MakeSequence.
struct Sequence {
  uint32_t width, height, plane_width, plane_height;
  std::vector<std::vector<uint8_t>> frames;
};

// Weights out of 10: type 5 takes five, type 6 takes two, and types 8, 3 and 9 take one each.
void KeyBlock(PlaneBuilder& b, std::mt19937& rng) {
  uint32_t pick = rng() % 10;
  if (pick < 5) {
    b.Type(5), b.Value(kIntraDc, static_cast<int32_t>(600 + rng() % 800));
    b.BitString(kCoefficientBits[rng() % 3]), b.Bits(rng() % 16, 4);
  } else if (pick < 7) {
    b.Type(6), b.Colour(16 + rng() % 220);
  } else if (pick < 8) {
    b.Type(8), b.Colour(rng() % 256), b.Colour(rng() % 256);
    for (int i = 0; i < 8; ++i) b.Value(kPatterns, static_cast<int32_t>(rng() % 256));
  } else if (pick < 9) {
    b.Type(3), b.Bits(rng() % 16, 4);
    // Writes four runs, each as a 1 bit, a colour and run-length value 15.
    for (int i = 0; i < 4; ++i) b.Bits(1, 1), b.Colour(rng() % 256), b.Value(kRunLengths, 15);
  } else {
    b.Type(9);
    for (int i = 0; i < 64; ++i) b.Colour(rng() % 256);
  }
}

// Weights out of 20: type 0 takes ten, type 2 four, type 7 three and type 4 two. The last one
// falls back to a key block.
void InterBlock(PlaneBuilder& b, std::mt19937& rng, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  auto motion = [&] {
    // Each component is in -4..4. It is zeroed when the 8x8 source would leave w by h. For
    // example, x=0 with dx=-3 gives dx=0. The int64_t cast keeps a negative x+dx from wrapping to
    // a large unsigned value.
    int32_t dx = static_cast<int32_t>(rng() % 9) - 4, dy = static_cast<int32_t>(rng() % 9) - 4;
    if (int64_t{x} + dx < 0 || x + dx + 8 > w) dx = 0;
    if (int64_t{y} + dy < 0 || y + dy + 8 > h) dy = 0;
    b.Motion(dx, dy);
  };
  uint32_t pick = rng() % 20;
  if (pick < 10) {
    b.Type(0);
  } else if (pick < 14) {
    b.Type(2), motion();
  } else if (pick < 17) {
    b.Type(7), motion(), b.Value(kInterDc, static_cast<int32_t>(rng() % 41) - 20);
    b.BitString(kCoefficientBits[rng() % 3]), b.Bits(rng() % 16, 4);
  } else if (pick < 19) {
    b.Type(4), motion(), b.Bits(127, 7), b.BitString("000 0 0 0 1 01 00 1 1");
  } else {
    KeyBlock(b, rng);
  }
}

std::vector<uint8_t> MakePlane(uint32_t w, uint32_t h, bool key, std::mt19937& rng) {
  PlaneBuilder b(w);
  b.SetTable(test::kSlotBlockTypes, 3);
  b.SetTable(test::kSlotColours, 4);
  for (uint32_t y = 0; y < h; y += 8) {
    b.BeginRow();
    for (uint32_t x = 0; x < w; x += 8) key ? KeyBlock(b, rng) : InterBlock(b, rng, x, y, w, h);
  }
  return b.Finish();
}

Sequence MakeSequence(uint32_t width, uint32_t height, int count) {
  // Half of each size is rounded up to a multiple of 8 and then doubled, so both chroma planes are
  // whole 8-pixel blocks. For width 1000: (500+7)&~7 = 504, which gives 1008. For 1280 and 720 the
  // result is unchanged.
  Sequence s{width, height, 2 * ((((width + 1) / 2) + 7) & ~7u), 2 * ((((height + 1) / 2) + 7) & ~7u), {}};
  std::mt19937 rng(1);
  for (int i = 0; i < count; ++i) {
    bool key = i == 0;
    std::vector<uint8_t> frame;
    // The luma plane is coded at the picture size rounded up to 8. It is preceded by a word
    // holding its size plus 4, which counts the word itself. The two chroma planes follow with no
    // prefix.
    std::vector<uint8_t> luma = MakePlane((width + 7) & ~7u, (height + 7) & ~7u, key, rng);
    PutWord(frame, static_cast<uint32_t>(luma.size() + 4));
    frame.insert(frame.end(), luma.begin(), luma.end());
    for (int c = 0; c < 2; ++c) {
      std::vector<uint8_t> chroma = MakePlane(s.plane_width / 2, s.plane_height / 2, key, rng);
      frame.insert(frame.end(), chroma.begin(), chroma.end());
    }
    s.frames.push_back(std::move(frame));
  }
  return s;
}

void DecodeSequence(benchmark::State& state) {
  // 30 frames, of which only the first is a key frame.
  const Sequence s = MakeSequence(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)), 30);
  size_t frame_bytes = size_t{s.plane_width} * s.plane_height * 3 / 2;
  std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(frame_bytes), std::vector<uint8_t>(frame_bytes)};
  // One byte for each 16x16 area, plus 16 bytes of slack.
  std::vector<uint8_t> map(s.plane_width / 16 * (s.plane_height / 16) + 16);
  std::vector<uint8_t> storage(VideoStreamStorageBytes(s.plane_width));
  int index = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    for (const std::vector<uint8_t>& frame : s.frames) {
      // The two buffers trade roles every frame. index is never reset, and the frame count is
      // even, so each pass starts with the same parity.
      int status = DecodeVideoFrame(buffers[index ^ 1].data(), nullptr, buffers[index].data(), nullptr, map.data(),
                                    s.width, s.height, s.plane_width, s.plane_height, frame.data(), frame.size(),
                                    false, reinterpret_cast<VideoStreamStorage*>(storage.data()), 0, 0);
      // Marks the run as failed, but the loop keeps going.
      if (status != 0) state.SkipWithError("frame damaged");
      index ^= 1;
      bytes += frame.size();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.frames.size()));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_DecodeSequence(benchmark::State& state) { DecodeSequence(state); }
BENCHMARK(BM_DecodeSequence)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);

// The same with the plain inverse transform, to see what the vector tiers give.
void BM_DecodeSequencePlainTransform(benchmark::State& state) {
  // Mask 0 makes the whole run take the plain routines. The full mask is restored afterwards so
  // later benchmarks are not affected.
  SetCpuMask(0);
  DecodeSequence(state);
  SetCpuMask(~0u);
}
BENCHMARK(BM_DecodeSequencePlainTransform)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dova

BENCHMARK_MAIN();
