/*
 * Checks how ComputeChangedRects turns a movie's per-block change map into update rectangles in
 * display coordinates. MapFixture opens a generated 256 x 128 movie from memory, clears its map
 * and sets the rectangle count to -1 so the next call computes afresh. Tests then mark blocks by
 * hand and read back the rectangles. They cover an empty map, separate versus bounding rectangles,
 * caching per frame, the cap of eight, scale modes and clipping.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/open_movie.h"
#include "core/surface_copy.h"
#include "support/movie_fixture.h"

namespace dova {
namespace {

// A 256 x 128 movie (16 x 8 blocks) whose change map the test sets by hand.
struct MapFixture {
  // The scale mode goes in bits 28 and up, both when opening and as the last copy flags.
  explicit MapFixture(uint32_t mode = 0) {
    test::FixtureOptions o;
    o.width = 256;
    o.height = 128;
    o.frame_count = 2;
    bytes = test::MakeMovie(o);
    MovieSource s;
    s.image = bytes.data();
    s.image_size = bytes.size();
    m = OpenMovie(s, kSourceMemoryImage | (mode << 28));
    std::memset(m->change_map, 0, m->map_size);
    m->last_copy_flags = mode << 28;
    // A count of -1 makes the next call compute; the caching test shows a count already set is
    // returned as it stands.
    m->update_rect_count = -1;
  }
  ~MapFixture() { CloseMovie(m); }
  // The map is row-major with map_columns entries per row, 16 for this movie.
  void Mark(uint32_t bx, uint32_t by) { m->change_map[by * m->map_columns + bx] = 1; }
  std::vector<UpdateRect> Rects(uint32_t surface_flags = 0) {
    // A negative count is read as no rectangles.
    int n = ComputeChangedRects(m, surface_flags);
    return std::vector<UpdateRect>(m->update_rects, m->update_rects + (n > 0 ? n : 0));
  }
  std::vector<uint8_t> bytes;
  Movie* m;
};

bool operator==(const UpdateRect& a, const UpdateRect& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

TEST(ChangedRects, NothingChangedGivesNoRectangle) {
  MapFixture f;
  EXPECT_EQ(ComputeChangedRects(f.m, 0), 0);
}

// 16-pixel blocks at opposite corners stay apart: block (15,7) starts at pixel 240,112.
TEST(ChangedRects, OppositeCornersGiveTwoSmallRectangles) {
  MapFixture f;
  f.Mark(0, 0);
  f.Mark(15, 7);
  auto rects = f.Rects();
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_TRUE((rects[0] == UpdateRect{0, 0, 16, 16}));
  EXPECT_TRUE((rects[1] == UpdateRect{240, 112, 16, 16}));
  // Shown scaled: one bounding rectangle.
  f.m->update_rect_count = -1;
  auto scaled = f.Rects(kScalingRequested);
  ASSERT_EQ(scaled.size(), 1u);
  EXPECT_TRUE((scaled[0] == UpdateRect{0, 0, 256, 128}));
}

TEST(ChangedRects, AreComputedOncePerFrameAndNotForDirectSurfaces) {
  MapFixture f;
  f.Mark(3, 3);
  // Surfaces shown directly get no rectangles and leave the count unset, so the next call still
  // computes 1.
  EXPECT_EQ(ComputeChangedRects(f.m, kShownDirectly), 0);
  EXPECT_EQ(ComputeChangedRects(f.m, 0), 1);
  f.Mark(10, 1);  // not seen until the next decode resets the count
  EXPECT_EQ(ComputeChangedRects(f.m, 0), 1);
}

// Every third column of every other row marks 6 x 4 = 24 blocks, which must merge into exactly
// eight rectangles sorted by top, then left, with every marked block covered.
TEST(ChangedRects, ManyScatteredBlocksStopAtEightInReadingOrder) {
  MapFixture f;
  for (uint32_t by = 0; by < 8; by += 2)
    for (uint32_t bx = 0; bx < 16; bx += 3) f.Mark(bx, by);
  auto rects = f.Rects();
  ASSERT_EQ(rects.size(), 8u);
  for (size_t i = 1; i < rects.size(); ++i) {
    int64_t prev = int64_t{rects[i - 1].top} * 65536 + rects[i - 1].left;
    EXPECT_LT(prev, int64_t{rects[i].top} * 65536 + rects[i].left);
  }
  // Every changed block is covered.
  for (uint32_t by = 0; by < 8; by += 2)
    for (uint32_t bx = 0; bx < 16; bx += 3) {
      bool covered = false;
      for (const UpdateRect& r : rects)
        covered |= int(bx * 16) >= r.left && int(bx * 16) < r.left + r.width && int(by * 16) >= r.top &&
                   int(by * 16) < r.top + r.height;
      EXPECT_TRUE(covered) << bx << "," << by;
    }
}

// Block (1,2) sits at 16,32. Mode 5 doubles both axes, mode 3 doubles only the width, mode 1
// doubles only the height, and modes 0 and 6 leave it as it is.
TEST(ChangedRects, ScalingModesMapToDisplayCoordinates) {
  struct {
    uint32_t mode;
    UpdateRect expect;
  } cases[] = {
      {0, {16, 32, 16, 16}}, {5, {32, 64, 32, 32}}, {3, {32, 32, 32, 16}}, {1, {16, 64, 16, 32}}, {6, {16, 32, 16, 16}},
  };
  for (auto c : cases) {
    MapFixture f(c.mode);
    f.Mark(1, 2);
    auto rects = f.Rects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_TRUE(rects[0] == c.expect) << "mode " << c.mode << ": " << rects[0].left << "," << rects[0].top << ","
                                      << rects[0].width << "," << rects[0].height;
  }
}

TEST(ChangedRects, AreClippedToTheDisplaySize) {
  test::FixtureOptions o;
  o.width = 40;
  o.height = 20;
  auto bytes = test::MakeMovie(o);
  MovieSource s;
  s.image = bytes.data();
  s.image_size = bytes.size();
  Movie* m = OpenMovie(s, kSourceMemoryImage);
  // Every entry is marked, so the single rectangle is cut to 40 x 20 rather than to whole blocks.
  std::memset(m->change_map, 1, m->map_size);
  m->update_rect_count = -1;
  ASSERT_EQ(ComputeChangedRects(m, 0), 1);
  EXPECT_EQ(m->update_rects[0].width, 40);
  EXPECT_EQ(m->update_rects[0].height, 20);
  CloseMovie(m);
}

}  // namespace
}  // namespace dova
