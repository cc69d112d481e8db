/*
 * Exercises the per-frame cycle and surface conversion on synthetic movies built by the fixture
 * helpers. DecodeFrame decodes the current frame at most once. AdvanceFrame moves on and wraps
 * after the last frame. ConvertToSurface and ConvertRectToSurface write the newest picture into a
 * caller's 32-bit surface. Each test opens a movie, calls DecodeFrame and AdvanceFrame in turn,
 * checks fields of the Movie, and ends with CloseMovie.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "core/surface_copy.h"
#include "support/movie_fixture.h"

namespace dova {
namespace {

// Builds the fixture into the caller's vector and opens it as a memory image. The source records
// only the vector's address and size, and extra request flags are ORed with kSourceMemoryImage.
Movie* OpenFixture(std::vector<uint8_t>& bytes, const test::FixtureOptions& o, uint32_t request = 0) {
  bytes = test::MakeMovie(o);
  MovieSource s;
  s.image = bytes.data();
  s.image_size = bytes.size();
  return OpenMovie(s, kSourceMemoryImage | request);
}

TEST(FrameCycle, DecodingTwiceDecodesOnceAndAdvanceWrapsToTheStart) {
  test::FixtureOptions o;
  o.frame_count = 3;
  std::vector<uint8_t> bytes;
  Movie* m = OpenFixture(bytes, o);
  // Two decodes of the same frame: the second does no work, so frames_decoded stays 1 and
  // decoded_frame names frame 1.
  EXPECT_EQ(DecodeFrame(m), 0);
  EXPECT_EQ(DecodeFrame(m), 0);
  EXPECT_EQ(m->frames_decoded, 1u);
  EXPECT_EQ(m->decoded_frame, 1u);
  // Recorded to show that the next frame lands in the other of the two buffers.
  uint32_t first_buffer = m->buffer_index;
  AdvanceFrame(m);
  DecodeFrame(m);
  EXPECT_NE(m->buffer_index, first_buffer);  // double buffering
  AdvanceFrame(m);
  DecodeFrame(m);
  // After two advances the movie stands on its last frame, 3 of 3.
  EXPECT_EQ(m->current_frame, 3u);
  // A nonzero base time, so that the wrap's reset of it can be seen.
  m->timing_base_time = 77;
  // Advancing past frame 3 wraps to frame 1, and last_frame keeps the frame just left.
  AdvanceFrame(m);
  EXPECT_EQ(m->current_frame, 1u);
  EXPECT_EQ(m->last_frame, 3u);
  EXPECT_EQ(m->timing_base_time, 0u);  // the schedule restarts
  EXPECT_EQ(DecodeFrame(m), 0);
  // Frames 1, 2 and 3 and the wrapped frame 1 each count once, giving four decodes.
  EXPECT_EQ(m->frames_decoded, 4u);
  // The fixture's frames hold no valid video: each is counted as damaged.
  EXPECT_EQ(m->damaged_frames, 4u);
  CloseMovie(m);
}

TEST(FrameCycle, AReadErrorStopsDecoding) {
  test::FixtureOptions o;
  o.frame_count = 5;
  std::vector<uint8_t> bytes = test::MakeMovie(o);
  test::TempFile file(bytes);
  // A file-backed movie has a reader whose error field the test can set; no background reading is
  // asked for.
  Movie* m = OpenMovie(file.path().c_str(), kNoBackgroundReading);
  ASSERT_NE(m, nullptr);
  // With the reader's error set, DecodeFrame returns 1, copies the error into the Movie's
  // read_error and counts no decode.
  m->reader.read_error = 1;
  EXPECT_EQ(DecodeFrame(m), 1);
  EXPECT_EQ(m->read_error, 1u);
  EXPECT_EQ(m->frames_decoded, 0u);
  CloseMovie(m);
}

TEST(FrameCycle, PacketsRunningPastTheFrameMarkItDamaged) {
  test::FixtureOptions o;
  o.frame_count = 2;
  o.tracks = {{0x7000AC44, 0}};
  std::vector<uint8_t> bytes = test::MakeMovie(o);
  // Frame 1's packet claims more bytes than the frame has.
  size_t first = 44 + 12 + 4 * 3;
  // The word at byte 68 (44 + 12 + 4 * 3) is set to 0x7FFFFFFF as the packet's byte count.
  SetWord(bytes, first, 0x7FFFFFFF);
  MovieSource s;
  s.image = bytes.data();
  s.image_size = bytes.size();
  Movie* m = OpenMovie(s, kSourceMemoryImage);
  // The oversized packet does not make DecodeFrame fail: it returns 0 and only counts the frame as
  // damaged.
  EXPECT_EQ(DecodeFrame(m), 0);
  EXPECT_EQ(m->damaged_frames, 1u);
  CloseMovie(m);
}

// The newest picture set to mid grey, the surface to a marker.
struct CopyFixture {
  // Opens a 64 x 32 movie and decodes frame 1. It then fills the current buffer with 128 over
  // plane_width * plane_height * 3 / 2 bytes: one luma plane plus two quarter-size chroma planes.
  CopyFixture() {
    test::FixtureOptions o;
    o.width = 64;
    o.height = 32;
    m = OpenFixture(bytes, o);
    DecodeFrame(m);
    uint8_t* planes = m->frame_buffers[m->buffer_index];
    std::fill(planes, planes + m->plane_width * m->plane_height * 3 / 2, 128);
  }
  ~CopyFixture() { CloseMovie(m); }
  std::vector<uint8_t> bytes;
  Movie* m;
};

TEST(SurfaceCopy, OnlyChangedBlocksAreConvertedUnlessAFullCopyIsAsked) {
  CopyFixture f;
  std::vector<uint32_t> surface(64 * 32, 0xDEADBEEF);
  // Clearing the whole map and marking entry 1 leaves one 16 x 16 block to convert: the second
  // block of the top row.
  std::fill(f.m->change_map, f.m->change_map + f.m->map_size, 0);
  f.m->change_map[1] = 1;  // block (16..31, 0..15)
  EXPECT_EQ(ConvertToSurface(f.m, reinterpret_cast<uint8_t*>(surface.data()), 64 * 4, 32, 0, 0, 3), 0);
  // Pixel 0 lies in block 0 and pixel 16 * 64 + 16 in the block under block 1, so both keep the
  // marker; pixel 16 starts block 1 and is converted.
  EXPECT_EQ(surface[0], 0xDEADBEEFu);
  EXPECT_NE(surface[16], 0xDEADBEEFu);
  EXPECT_EQ(surface[16 * 64 + 16], 0xDEADBEEFu);
  // kFullCopyFlag ORed into the last argument converts every block whatever the change map holds.
  ConvertToSurface(f.m, reinterpret_cast<uint8_t*>(surface.data()), 64 * 4, 32, 0, 0, 3 | kFullCopyFlag);
  for (uint32_t px : surface) ASSERT_NE(px, 0xDEADBEEFu);
}

TEST(SurfaceCopy, ABottomUpSurfaceStartsAtItsLastRow) {
  CopyFixture f;
  std::fill(f.m->change_map, f.m->change_map + f.m->map_size, 1);
  // A 64 x 40 surface stored bottom up; the picture goes to rows 0..31 from the top.
  std::vector<uint32_t> surface(64 * 40, 0xDEADBEEF);
  uint8_t* base = reinterpret_cast<uint8_t*>(surface.data());
  // With a pitch of -256 bytes and a height of 40, the on-screen top row is memory row 39. The 32
  // picture rows fill memory rows 39 down to 8, so row 7 keeps the marker.
  EXPECT_EQ(ConvertToSurface(f.m, base, -64 * 4, 40, 0, 0, 3), 0);
  EXPECT_NE(surface[39 * 64], 0xDEADBEEFu);  // top row = last row in memory
  EXPECT_NE(surface[8 * 64], 0xDEADBEEFu);
  EXPECT_EQ(surface[7 * 64], 0xDEADBEEFu);   // rows below the picture untouched
}

TEST(SurfaceCopy, AnEmptyRectangleOrNullDestinationDoesNothing) {
  CopyFixture f;
  std::vector<uint32_t> surface(64 * 32, 0xDEADBEEF);
  uint8_t* dst = reinterpret_cast<uint8_t*>(surface.data());
  // The rectangle here has a zero dimension, so nothing is converted even with a full copy. A null
  // destination or a null Movie also returns 0.
  EXPECT_EQ(ConvertRectToSurface(f.m, dst, 256, 32, 0, 0, 10, 10, 0, 5, 3 | kFullCopyFlag), 0);
  EXPECT_EQ(ConvertRectToSurface(f.m, nullptr, 256, 32, 0, 0, 0, 0, 64, 32, 3), 0);
  EXPECT_EQ(ConvertRectToSurface(nullptr, dst, 256, 32, 0, 0, 0, 0, 64, 32, 3), 0);
  // None of the three calls touched a pixel.
  for (uint32_t px : surface) ASSERT_EQ(px, 0xDEADBEEFu);
}

}  // namespace
}  // namespace dova
