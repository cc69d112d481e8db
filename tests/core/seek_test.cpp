// Seeking: the picture shown after a seek is the one a plain decode from the
// start gives for that frame, whatever the decoding started from; damaged
// indexes and far targets are handled; a slow walk stops at its budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "core/seek.h"
#include "core/surface_copy.h"
#include "enc/container_writer.h"
#include "enc/scene_generator.h"
#include "enc/video_encoder.h"
#include "format/container_layout.h"
#include "platform/clock.h"
#include "support/movie_fixture.h"

namespace dova {
namespace {

constexpr uint32_t kFrames = 48, kWidth = 96, kHeight = 64;

// A moving scene with a key frame every keyint frames (0: the first only).
std::vector<uint8_t> SceneMovie(uint32_t keyint) {
  SceneGenerator generator;
  VideoEncoder encoder;
  EncoderSettings settings;
  settings.keyint = keyint;
  settings.scene_cuts = false;
  settings.fast = true;
  EXPECT_TRUE(generator.Init("mix", kWidth, kHeight, kFrames));
  EXPECT_TRUE(encoder.Open(settings, kWidth, kHeight));
  ContainerWriter writer('i', kWidth, kHeight, 8, 1, encoder.video_flags(), {});
  Picture picture;
  std::vector<uint8_t> video;
  for (uint32_t n = 0; n < kFrames; ++n) {
    generator.Render(n, false, picture);
    bool key = false;
    encoder.EncodeFrame(picture, video, key);
    writer.AddFrame({}, video, key);
  }
  return writer.Finish();
}

// Streamed through a small read-ahead ring, so that seeks move the reader.
Movie* OpenStreamed(const test::TempFile& file) {
  PresetReadAhead(16384);
  return OpenMovie(file.path().c_str(), kUseReadAhead);
}

std::vector<uint8_t> Planes(const Movie* m) {
  const uint8_t* p = m->frame_buffers[m->buffer_index];
  size_t bytes = size_t{m->plane_width} * m->plane_height + 2 * size_t{m->chroma_width} * m->chroma_height;
  return std::vector<uint8_t>(p, p + bytes);
}

// Every frame's planes, decoded from the start.
std::vector<std::vector<uint8_t>> PlainDecode(const test::TempFile& file) {
  std::vector<std::vector<uint8_t>> pictures;
  Movie* m = OpenStreamed(file);
  EXPECT_NE(m, nullptr);
  for (uint32_t n = 0; m && n < m->frame_count; ++n) {
    DecodeFrame(m);
    pictures.push_back(Planes(m));
    AdvanceFrame(m);
  }
  CloseMovie(m);
  return pictures;
}

std::vector<uint32_t> KeyFrames(const Movie* m) {
  std::vector<uint32_t> keys;
  for (uint32_t f = 1; f <= m->frame_count; ++f)
    if (m->frame_index[f - 1] & kKeyFrameBit) keys.push_back(f);
  return keys;
}

TEST(SeekFrame, ShowsTheTargetAsAPlainDecodeDoesFromTheRightStart) {
  test::TempFile file(SceneMovie(8));
  const std::vector<std::vector<uint8_t>> reference = PlainDecode(file);
  ASSERT_EQ(reference.size(), kFrames);
  struct {
    uint32_t played, target;  // frames shown before the seek; the frame asked for
    uint32_t start, landing;  // the frame decoding starts from (or goes on from); the frame shown
  } cases[] = {
      {5, 30, 25, 30},    // forward past key frames: from the last one before the target
      {5, 7, 5, 7},       // forward before the next key frame: on from the picture shown
      {30, 12, 9, 12},    // back
      {30, 17, 17, 17},   // onto a key frame
      {20, 20, 17, 20},   // the frame on the screen again
      {30, 1, 1, 1},      // to the start
      {5, 200, 41, 48},   // beyond the end: the last frame
      {48, 48, 41, 48},   // the last frame from itself
  };
  for (auto c : cases) {
    SCOPED_TRACE("from frame " + std::to_string(c.played) + " to " + std::to_string(c.target));
    Movie* m = OpenStreamed(file);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(KeyFrames(m), (std::vector<uint32_t>{1, 9, 17, 25, 33, 41}));
    for (uint32_t n = 1; n <= c.played; ++n) {
      DecodeFrame(m);
      if (n < c.played) AdvanceFrame(m);
    }
    uint32_t decoded_before = m->frames_decoded;
    SeekOutcome out = SeekFrame(m, c.target, 10000);
    EXPECT_EQ(out.frame, c.landing);
    EXPECT_EQ(out.start, c.start);
    EXPECT_TRUE(out.key_frames);
    EXPECT_FALSE(out.cut_short);
    EXPECT_EQ(m->current_frame, c.landing);
    EXPECT_EQ(m->frames_decoded, decoded_before);  // frames on the way are not counted as played
    ASSERT_EQ(DecodeFrame(m), 0);
    EXPECT_EQ(Planes(m), reference[c.landing - 1]);
    // The whole picture is converted and presented, though only part changed.
    std::vector<uint32_t> surface(kWidth * kHeight, 0xDEADBEEF);
    ConvertToSurface(m, reinterpret_cast<uint8_t*>(surface.data()), kWidth * 4, kHeight, 0, 0, 3);
    EXPECT_EQ(std::count(surface.begin(), surface.end(), 0xDEADBEEF), 0);
    ASSERT_EQ(ComputeChangedRects(m, 3), 1);
    EXPECT_EQ(m->update_rects[0].width * m->update_rects[0].height, int32_t{kWidth * kHeight});
    // Playing on from there.
    if (c.landing < kFrames) {
      AdvanceFrame(m);
      DecodeFrame(m);
      EXPECT_EQ(Planes(m), reference[c.landing]);
    }
    CloseMovie(m);
  }
}

TEST(SeekFrame, OnlyTheFirstKeyFrameDecodesFromTheStartOrOnFromTheScreen) {
  test::TempFile file(SceneMovie(0));
  const std::vector<std::vector<uint8_t>> reference = PlainDecode(file);
  Movie* m = OpenStreamed(file);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(KeyFrames(m), (std::vector<uint32_t>{1}));
  for (int n = 0; n < 20; ++n) DecodeFrame(m), AdvanceFrame(m);
  SeekOutcome back = SeekFrame(m, 10, 10000);
  EXPECT_FALSE(back.key_frames);
  EXPECT_EQ(back.start, 1u);
  DecodeFrame(m);
  EXPECT_EQ(Planes(m), reference[9]);
  SeekOutcome forward = SeekFrame(m, 40, 10000);
  EXPECT_EQ(forward.start, 10u);
  DecodeFrame(m);
  EXPECT_EQ(Planes(m), reference[39]);
  CloseMovie(m);
}

// A clock that moves 5 ms whenever it is read: decoding takes time.
class SlowClock : public ManualClock {
 public:
  uint64_t CounterValue() override {
    Advance(5);
    return ManualClock::CounterValue();
  }
};

TEST(SeekFrame, AWalkOverItsBudgetStopsOnACorrectPicture) {
  test::TempFile file(SceneMovie(0));
  const std::vector<std::vector<uint8_t>> reference = PlainDecode(file);
  SlowClock clock;
  InstallClock(&clock);
  Movie* m = OpenStreamed(file);
  ASSERT_NE(m, nullptr);
  DecodeFrame(m);
  SeekOutcome out = SeekFrame(m, 45, 60);
  EXPECT_TRUE(out.cut_short);
  EXPECT_GT(out.frame, 2u);
  EXPECT_LT(out.frame, 45u);
  EXPECT_EQ(m->current_frame, out.frame);
  DecodeFrame(m);
  EXPECT_EQ(Planes(m), reference[out.frame - 1]);
  CloseMovie(m);
  InstallClock(nullptr);
}

TEST(SeekFrame, AnIndexWithoutKeyMarksStillSeeks) {
  std::vector<uint8_t> bytes = SceneMovie(8);
  const uint32_t index = FrameIndexOffset(0);
  for (uint32_t k = 0; k < kFrames; ++k) bytes[index + 4 * k] &= ~kKeyFrameBit;
  test::TempFile file(bytes);
  Movie* m = OpenStreamed(file);
  ASSERT_NE(m, nullptr);
  for (int n = 0; n < 10; ++n) DecodeFrame(m), AdvanceFrame(m);
  for (uint32_t target : {3u, 47u, 0u, 1000u}) {
    SeekOutcome out = SeekFrame(m, target, 10000);
    EXPECT_FALSE(out.key_frames);
    EXPECT_EQ(out.frame, target == 0 ? 1u : std::min(target, kFrames));
    EXPECT_EQ(DecodeFrame(m), 0);
  }
  EXPECT_EQ(SeekFrame(nullptr, 3, 10).frame, 0u);
  CloseMovie(m);
}

TEST(SeekFrame, SecondsCountAtTheRateInUse) {
  Movie m{};
  m.frame_count = 100;
  m.rate_numerator = 30000;
  m.rate_denominator = 1001;
  EXPECT_EQ(FrameAfterSeconds(m, 10, 1), 39u);
  EXPECT_EQ(FrameAfterSeconds(m, 10, -1), 1u);
  EXPECT_EQ(FrameAfterSeconds(m, 90, 60), 100u);
  m.rate_numerator = 0;
  m.file_rate_numerator = 10;
  m.file_rate_denominator = 1;
  EXPECT_EQ(FrameAfterSeconds(m, 50, -4), 10u);
  EXPECT_EQ(FrameOnScreen(m), 1u);
}

}  // namespace
}  // namespace dova
