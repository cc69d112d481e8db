// Hand-built planes for every block type, and damaged planes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "plane_builder.h"
#include "video/coefficients.h"
#include "video/inverse_transform.h"
#include "video/plane_decoder.h"
#include "video/quant_tables.h"
#include "video/scan_orders.h"
#include "video/video_decoder.h"

namespace dova {
namespace {

using test::PlaneBuilder;

// The target starts filled with 0xEE, so untouched pixels stand out. The reference pixels are x *
// 7 + y * 13, so a block read from the wrong place shows. map holds one zeroed entry per 16x16
// area plus 16 more, and the tests expect a 1 where an area was marked.
struct PlaneFixture {
  uint32_t width, height;
  std::vector<uint8_t> target, reference, map, storage;
  PlaneResult result{};

  PlaneFixture(uint32_t w, uint32_t h) : width(w), height(h) {
    target.assign(size_t{w} * h, 0xEE);
    reference.resize(size_t{w} * h);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) reference[y * w + x] = static_cast<uint8_t>(x * 7 + y * 13);
    map.assign((w + 15) / 16 * ((h + 15) / 16) + 16, 0);
    storage.assign(VideoStreamStorageBytes(w), 0);
  }
  // Decodes with the plane's full size as its geometry and a change map whose rows are (width +
  // 15) / 16 entries long. The status is also kept in result.
  int Decode(const std::vector<uint8_t>& data, uint32_t flags = 0) {
    PlaneGeometry g{width, height, width, height};
    ChangeMap m{map.data(), (width + 15) / 16};
    PlaneStorage s{storage.data(), width};
    result = DecodePlane(target.data(), reference.data(), g, data.data(), data.size(), 1, m, s, flags,
                         GetQuantTables());
    return result.status;
  }
  uint8_t T(uint32_t x, uint32_t y) const { return target[y * width + x]; }
  uint8_t R(uint32_t x, uint32_t y) const { return reference[y * width + x]; }
  // Checks the 8x8 block at (bx, by) against expected(x, y) in block coordinates.
  template <typename F>
  void ExpectBlock(uint32_t bx, uint32_t by, F expected, const char* what) const {
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x)
        ASSERT_EQ(T(bx + x, by + y), expected(x, y)) << what << " at " << x << "," << y;
  }
};

// Type 0 copies the same place of the reference, and type 2 copies from the place moved by its
// motion. Types 10 and 11 leave the target as it was.
TEST(PlaneDecoder, CopyMotionAndUntouchedTypes) {
  PlaneFixture f(32, 16);
  PlaneBuilder b(32);
  b.BeginRow();
  b.Type(0);
  b.Type(11);
  b.Type(2), b.Motion(0, 0);
  b.Type(2), b.Motion(-8, 8);
  b.BeginRow();
  b.Type(10);
  b.Type(0);
  b.Type(2), b.Motion(-15, -8);
  b.Type(2), b.Motion(0, -8);
  ASSERT_EQ(f.Decode(b.Finish()), kVideoOk);
  f.ExpectBlock(0, 0, [&](uint32_t x, uint32_t y) { return f.R(x, y); }, "copy");
  f.ExpectBlock(8, 0, [](uint32_t, uint32_t) { return 0xEE; }, "type 11");
  f.ExpectBlock(16, 0, [&](uint32_t x, uint32_t y) { return f.R(16 + x, y); }, "motion 0,0");
  f.ExpectBlock(24, 0, [&](uint32_t x, uint32_t y) { return f.R(16 + x, 8 + y); }, "motion -8,8");
  f.ExpectBlock(0, 8, [](uint32_t, uint32_t) { return 0xEE; }, "type 10");
  f.ExpectBlock(8, 8, [&](uint32_t x, uint32_t y) { return f.R(8 + x, 8 + y); }, "copy");
  // The motion is added to the block's position: (-15, -8) at (16, 8) reads from (1, 0).
  f.ExpectBlock(16, 8, [&](uint32_t x, uint32_t y) { return f.R(1 + x, y); }, "motion -15,-8");
  f.ExpectBlock(24, 8, [&](uint32_t x, uint32_t y) { return f.R(24 + x, y); }, "motion 0,-8");
  // Copies and kept blocks do not mark their area; a motion block does, even (0, 0).
  EXPECT_EQ(f.map[0], 0);
  // Area 0 holds only a copy and type 11, while area 1 holds the four motion blocks, the (0, 0)
  // one included.
  EXPECT_EQ(f.map[1], 1);
}

TEST(PlaneDecoder, NeighbouringCopiesStopAtOtherTypesAndAtTheRowsEnd) {
  // One batch of types holds all rows, so copies at the end of a row run on
  // into copies at the start of the next; runs longer and shorter than
  // eight blocks, ending at every kind of place ('c' copy, 'f' fill).
  const char* const rows[] = {"fcccc", "ccfcc", "cccccccccccccccccfcc", "cccccccccccccccccccc",
                              "ccccccccfccccccccccf", "cccccccfcccccccccccc"};
  // Each width uses only the rows of that many blocks: two rows at 5 blocks and four rows at 20.
  for (uint32_t blocks : {5u, 20u}) {
    const uint32_t width = 8 * blocks;
    std::vector<const char*> plane;
    for (const char* row : rows)
      if (std::strlen(row) == blocks) plane.push_back(row);
    PlaneFixture f(width, 8 * static_cast<uint32_t>(plane.size()));
    PlaneBuilder b(width);
    for (const char* row : plane) {
      b.BeginRow();
      for (const char* c = row; *c; ++c) {
        // Type 6 is a fill and takes one colour. Type 0 takes nothing beyond its type.
        b.Type(*c == 'f' ? 6 : 0);
        if (*c == 'f') b.Colour(0x42);
      }
    }
    ASSERT_EQ(f.Decode(b.Finish()), kVideoOk);
    for (uint32_t by = 0; by < plane.size(); ++by) {
      for (uint32_t bx = 0; bx < blocks; ++bx) {
        if (plane[by][bx] == 'f') {
          f.ExpectBlock(bx * 8, by * 8, [](uint32_t, uint32_t) { return 0x42; }, "fill");
        } else {
          f.ExpectBlock(bx * 8, by * 8, [&](uint32_t x, uint32_t y) { return f.R(bx * 8 + x, by * 8 + y); }, "copy");
        }
      }
    }
  }
}

TEST(PlaneDecoder, CopiesAfterTheDataHasRunOutStopAfterOneBlock) {
  // The types fit in the first 16 bytes; the empty batches after them run
  // past the end. The plane stops after its first block as after any other.
  PlaneFixture f(32, 8);
  PlaneBuilder b(32);
  b.BeginRow();
  for (int i = 0; i < 4; ++i) b.Type(0);
  std::vector<uint8_t> data = b.Finish();
  ASSERT_GT(data.size(), 16u);
  // Only the first 16 bytes are kept, which the assertion above shows is less than the whole
  // plane.
  data.resize(16);
  EXPECT_EQ(f.Decode(data), kVideoDataOverrun);
  // The first copy is still made before the decoder stops, and nothing after it.
  f.ExpectBlock(0, 0, [&](uint32_t x, uint32_t y) { return f.R(x, y); }, "copy");
  f.ExpectBlock(8, 0, [](uint32_t, uint32_t) { return 0xEE; }, "after the stop");
}

TEST(PlaneDecoder, TypesTwelveToFifteenComeFromFillsAndKeepTheTarget) {
  for (uint32_t type = 12; type < 16; ++type) {
    PlaneFixture f(16, 8);
    PlaneBuilder b(16);
    b.BeginRow();
    // Two blocks of the same type make the builder use its single-value form, the only form that
    // can carry types 12 to 15.
    b.Type(type), b.Type(type);
    ASSERT_EQ(f.Decode(b.Finish()), kVideoOk);
    // Only the second block is checked. It keeps the target and, as map[0] shows, marks nothing.
    f.ExpectBlock(8, 0, [](uint32_t, uint32_t) { return 0xEE; }, "kept");
    EXPECT_EQ(f.map[0], 0);
  }
}

TEST(PlaneDecoder, FillRawAndPattern) {
  PlaneFixture f(32, 8);
  PlaneBuilder b(32);
  // Non-default tables go on the colour and pattern coders and on high-nibble coders 4 and 12. The
  // raw colour after 0x42 is coded with coder 4, and 0x43 after 200 (0xC8) with coder 12, so the
  // context passed between colours is exercised.
  b.SetTable(test::kSlotColours, 9);
  b.SetTable(test::kSlotPatterns, 15);
  b.SetTable(test::kSlotHighNibble + 4, 7);
  b.SetTable(test::kSlotHighNibble + 12, 14);
  b.BeginRow();
  b.Type(6), b.Colour(0x42);
  // Type 9 takes 64 colours in raster order.
  b.Type(9);
  for (uint32_t i = 0; i < 64; ++i) b.Colour(i * 3);
  const uint8_t rows[8] = {0x01, 0x80, 0xFF, 0x00, 0x55, 0xAA, 0x0F, 0xF0};
  // Type 8 takes two colours and eight pattern bytes. Bit x of byte y picks the second colour.
  b.Type(8), b.Colour(10), b.Colour(200);
  for (uint8_t r : rows) b.Value(kPatterns, r);
  b.Type(6), b.Colour(0x43);
  ASSERT_EQ(f.Decode(b.Finish()), kVideoOk);
  f.ExpectBlock(0, 0, [](uint32_t, uint32_t) { return 0x42; }, "fill");
  f.ExpectBlock(8, 0, [](uint32_t x, uint32_t y) { return static_cast<uint8_t>((y * 8 + x) * 3); }, "raw");
  f.ExpectBlock(16, 0, [&](uint32_t x, uint32_t y) { return (rows[y] >> x) & 1 ? 200 : 10; }, "pattern");
  f.ExpectBlock(24, 0, [](uint32_t, uint32_t) { return 0x43; }, "fill after");
  EXPECT_EQ(f.map[0], 1);
  EXPECT_EQ(f.map[1], 1);
}

TEST(PlaneDecoder, RunBlocksEndingAt64And63) {
  PlaneFixture f(24, 8);
  PlaneBuilder b(24);
  b.BeginRow();
  // Scan 5: one colour for 32 positions, then 32 colours in turn; ends at 64.
  b.Type(3), b.Bits(5, 4);
  // A flag of 1 repeats one colour. A run value of 15 covers 16 positions, so these two runs fill
  // positions 0 to 31.
  b.Bits(1, 1), b.Colour(7), b.Value(kRunLengths, 15), b.Bits(1, 1), b.Colour(7), b.Value(kRunLengths, 15);
  // A flag of 0 with a run value of 15 takes 16 colours in turn.
  b.Bits(0, 1), b.Value(kRunLengths, 15);
  for (uint32_t i = 0; i < 16; ++i) b.Colour(100 + i);
  b.Bits(0, 1), b.Value(kRunLengths, 15);
  for (uint32_t i = 16; i < 32; ++i) b.Colour(100 + i);
  // Scan 2: four runs of 16, 16, 16, 15 end at 63; the last position takes one more colour.
  b.Type(3), b.Bits(2, 4);
  for (uint32_t colour : {9u, 10u, 11u}) b.Bits(1, 1), b.Colour(colour), b.Value(kRunLengths, 15);
  // The runs cover 16 + 16 + 16 + 15 = 63 positions. Position 63 takes colour 99 with no flag or
  // run of its own.
  b.Bits(1, 1), b.Colour(12), b.Value(kRunLengths, 14);
  b.Colour(99);
  b.Type(6), b.Colour(0x33);  // takes the next colour only if the runs took exactly theirs
  ASSERT_EQ(f.Decode(b.Finish()), kVideoOk);
  uint8_t first[64], second[64];
  for (int i = 0; i < 64; ++i) {
    // Each scan order maps a coding position to its raster position, which is where the expected
    // colour is placed.
    first[kRunScanOrders[5][i]] = static_cast<uint8_t>(i < 32 ? 7 : 100 + i - 32);
    second[kRunScanOrders[2][i]] = static_cast<uint8_t>(i == 63 ? 99 : 9 + i / 16);
  }
  f.ExpectBlock(0, 0, [&](uint32_t x, uint32_t y) { return first[y * 8 + x]; }, "run to 64");
  f.ExpectBlock(8, 0, [&](uint32_t x, uint32_t y) { return second[y * 8 + x]; }, "run to 63");
  f.ExpectBlock(16, 0, [](uint32_t, uint32_t) { return 0x33; }, "fill");
}

TEST(PlaneDecoder, TransformAndResidueBlocks) {
  const QuantTables& quant = GetQuantTables();
  PlaneFixture f(32, 8);
  PlaneBuilder b(32);
  b.BeginRow();
  b.Type(5), b.Value(kIntraDc, 1024), b.BitString("0000 0000");                // DC only, q = 0
  b.Type(5), b.Value(kIntraDc, 512), b.BitString("1000 0 0 0 1 0 0 0  1100");  // +1 at raster 1, q = 3
  b.Type(7), b.Motion(1, 0), b.Value(kInterDc, -24), b.BitString("0000 0000");  // prediction - 3
  b.Type(4), b.Motion(-3, 0), b.Bits(127, 7), b.BitString("000 0 0 0 1 01 00 1 1");  // -1 at raster 0, +1 at 1
  ASSERT_EQ(f.Decode(b.Finish()), kVideoOk);
  f.ExpectBlock(0, 0, [](uint32_t, uint32_t) { return 128; }, "intra dc 1024");
  int16_t coefficients[64] = {512, 1};
  uint8_t intra[64];
  // The expected pixels come from the same inverse transform, with the same two coefficients and
  // the q = 3 intra table.
  InverseTransformPut(intra, 8, coefficients, quant.intra[3]);
  f.ExpectBlock(8, 0, [&](uint32_t x, uint32_t y) { return intra[y * 8 + x]; }, "intra with AC");
  // Motion (1, 0) on the block at x 16 reads from x 17. The residue block at x 24 with motion (-3,
  // 0) reads from x 21.
  f.ExpectBlock(16, 0, [&](uint32_t x, uint32_t y) { return static_cast<uint8_t>(f.R(17 + x, y) - 3); }, "inter");
  f.ExpectBlock(24, 0, [&](uint32_t x, uint32_t y) {
    int delta = y == 0 && x == 0 ? -1 : y == 0 && x == 1 ? 1 : 0;
    return static_cast<uint8_t>(f.R(21 + x, y) + delta);
  }, "residue");
}

// Type 1 entries draw 16x16 areas from 8x8 sources, with each source pixel doubled both ways.
TEST(PlaneDecoder, ScaledBlocksAndTheOddRowRule) {
  PlaneFixture f(32, 24);
  PlaneBuilder b(32);
  b.BeginRow();
  // Sub-type 6 fills its area with one colour. Sub-type 9 takes 64 raw colours.
  b.Type(1), b.Value(kScaledTypes, 6), b.Colour(0x50);
  b.Type(1), b.Value(kScaledTypes, 9);
  for (uint32_t i = 0; i < 64; ++i) b.Colour(i);
  b.BeginRow();  // odd row: the entries consume nothing
  b.Type(1);
  b.Type(1);
  b.BeginRow();  // last row of an odd count: only the upper 8 rows are drawn
  const uint8_t rows[8] = {0x0F, 0xF0, 0x3C, 0xC3, 0x01, 0x02, 0x04, 0x08};
  b.Type(1), b.Value(kScaledTypes, 8), b.Colour(1), b.Colour(2);
  for (uint8_t r : rows) b.Value(kPatterns, r);
  b.Type(1), b.Value(kScaledTypes, 4);  // a sub-type that draws nothing
  ASSERT_EQ(f.Decode(b.Finish()), kVideoOk);
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      ASSERT_EQ(f.T(x, y), 0x50) << x << "," << y;
      ASSERT_EQ(f.T(16 + x, y), (y / 2) * 8 + x / 2) << x << "," << y;
    }
  for (uint32_t y = 16; y < 24; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      // The pattern in the last row is doubled too: pixel (x, y) uses byte (y - 16) / 2 and bit x
      // / 2.
      ASSERT_EQ(f.T(x, y), (rows[(y - 16) / 2] >> (x / 2)) & 1 ? 2 : 1) << x << "," << y;
      ASSERT_EQ(f.T(16 + x, y), 0xEE);
    }
  // Every area is marked, including the one where sub-type 4 drew nothing.
  EXPECT_EQ(f.map[0], 1);
  EXPECT_EQ(f.map[1], 1);
  EXPECT_EQ(f.map[2], 1);
  EXPECT_EQ(f.map[3], 1);
}

TEST(PlaneDecoder, ScaledRunAndIntra) {
  PlaneFixture f(32, 16);
  PlaneBuilder b(32);
  b.BeginRow();
  // Sub-type 3 is a run block: a 4-bit scan, here 7, then four single-colour runs of 16.
  b.Type(1), b.Value(kScaledTypes, 3), b.Bits(7, 4);
  for (uint32_t colour : {20u, 21u, 22u, 23u}) b.Bits(1, 1), b.Colour(colour), b.Value(kRunLengths, 15);
  // Sub-type 5 is intra. DC 1024 is followed by four bits with no planes and four bits of q = 0,
  // which gives 128 over the whole area.
  b.Type(1), b.Value(kScaledTypes, 5), b.Value(kIntraDc, 1024), b.Bits(0, 4), b.Bits(0, 4);
  b.BeginRow();
  b.Type(1);
  b.Type(1);
  ASSERT_EQ(f.Decode(b.Finish()), kVideoOk);
  uint8_t run[64];
  for (int i = 0; i < 64; ++i) run[kRunScanOrders[7][i]] = static_cast<uint8_t>(20 + i / 16);
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      ASSERT_EQ(f.T(x, y), run[(y / 2) * 8 + x / 2]) << x << "," << y;
      ASSERT_EQ(f.T(16 + x, y), 128) << x << "," << y;
    }
}

TEST(PlaneDecoder, ColoursOfOlderRevisions) {
  PlaneFixture f(8, 8);
  PlaneBuilder b(8, true);
  b.BeginRow();
  b.Type(6), b.Colour(133);  // stored as the raw value 0x05
  // Flag 0x8000 selects the older colour form, which the builder writes when signed_colours is
  // true.
  ASSERT_EQ(f.Decode(b.Finish(), 0x8000), kVideoOk);
  EXPECT_EQ(f.T(3, 3), 133);
}

struct BadPlane {
  const char* name;
  uint32_t width;
  void (*build)(PlaneBuilder&);
  int status;
};

TEST(PlaneDecoder, DamagedPlanesStopCleanly) {
  // Each case is one block row. Motion -9 at x 8 reads from x -1. Motion (0, 1) on an 8-high plane
  // reads row 8. A residue at x 8 moved by 1 reads up to x 16 of a 16-wide plane. Runs covering 48
  // + 12 = 60 positions and then 16 more pass 64. A scaled entry at x 16 of a 24-wide plane needs
  // 16 columns where only 8 remain. One type for two blocks, or one colour where a pattern needs
  // two, leaves the stream dry.
  const BadPlane cases[] = {
      {"motion left of the plane", 16, [](PlaneBuilder& b) { b.Type(0), b.Type(2), b.Motion(-9, 0); }, kVideoBadMotion},
      {"motion below the plane", 16, [](PlaneBuilder& b) { b.Type(7), b.Motion(0, 1); }, kVideoBadMotion},
      {"residue right of the plane", 16, [](PlaneBuilder& b) { b.Type(0), b.Type(4), b.Motion(1, 0); },
       kVideoBadMotion},
      {"run passing 64", 8,
       [](PlaneBuilder& b) {
         b.Type(3), b.Bits(0, 4);
         for (int i = 0; i < 3; ++i) b.Bits(1, 1), b.Colour(1), b.Value(kRunLengths, 15);
         b.Bits(1, 1), b.Colour(1), b.Value(kRunLengths, 11);
         b.Bits(1, 1), b.Colour(1), b.Value(kRunLengths, 15);
       },
       kVideoBadRun},
      {"scaled at the right edge", 24, [](PlaneBuilder& b) { b.Type(0), b.Type(0), b.Type(1); }, kVideoBadScaled},
      {"too few block types", 16, [](PlaneBuilder& b) { b.Type(0); }, kVideoStreamDry},
      {"too few colours", 8, [](PlaneBuilder& b) { b.Type(8), b.Colour(1); }, kVideoStreamDry},
  };
  for (const BadPlane& c : cases) {
    PlaneFixture f(c.width, 8);
    PlaneBuilder b(c.width);
    b.BeginRow();
    c.build(b);
    EXPECT_EQ(f.Decode(b.Finish()), c.status) << c.name;
  }
}

// Every strict prefix of a good plane, the empty one included, must report a data overrun.
TEST(PlaneDecoder, TruncatedAndRandomDataNeverLeaveTheBuffers) {
  PlaneBuilder b(16);
  b.BeginRow();
  b.Type(9);
  for (uint32_t i = 0; i < 64; ++i) b.Colour(i);
  b.Type(6), b.Colour(3);
  std::vector<uint8_t> good = b.Finish();
  for (size_t cut = 0; cut < good.size(); ++cut) {
    PlaneFixture f(16, 8);
    std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<long>(cut));
    EXPECT_EQ(f.Decode(part), kVideoDataOverrun) << cut;
  }
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) {
    PlaneFixture f(48, 24);
    // Random inputs are 0 to 399 bytes long, and each must end with a status from kVideoOk to
    // kVideoBadGeometry.
    std::vector<uint8_t> data(rng() % 400);
    for (uint8_t& v : data) v = static_cast<uint8_t>(rng());
    int status = f.Decode(data);
    EXPECT_TRUE(status >= kVideoOk && status <= kVideoBadGeometry);
  }
}

}  // namespace
}  // namespace dova
