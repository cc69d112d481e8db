// Whole frames: the layout of the video data, revisions, alpha, grayscale,
// double buffering and damaged frames.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "enc/container_writer.h"
#include "plane_builder.h"
#include "video/video_decoder.h"
#include "video/video_status.h"

namespace dova {
namespace {

using test::PlaneBuilder;

// Two pictures and two alpha planes are swapped on each Decode. All are pre-filled with 0xEE so
// that bytes the decoder never writes can be told apart.
struct FrameFixture {
  uint32_t width, height, plane_width, plane_height;
  std::vector<uint8_t> buffers[2], alpha[2], map, storage;
  int index = 0;  // the newest picture

  FrameFixture(uint32_t w, uint32_t h) : width(w), height(h) {
    // Half the width is rounded up, then up to a multiple of 8, then doubled, so chroma width is a
    // multiple of 8 and luma a multiple of 16. For example 636 gives 318, then 320, then 640; 20
    // gives 10, then 16, then 32.
    plane_width = 2 * ((((w + 1) / 2) + 7) & ~7u);
    plane_height = 2 * ((((h + 1) / 2) + 7) & ~7u);
    // A luma plane plus two quarter-size chroma planes makes 3/2 of the luma size.
    size_t frame = size_t{plane_width} * plane_height * 3 / 2;
    for (int i = 0; i < 2; ++i) {
      buffers[i].assign(frame, 0xEE);
      alpha[i].assign(size_t{plane_width} * plane_height, 0xEE);
    }
    // The map has one byte per 16x16 block plus 16 spare bytes. For 640x480 that is 40 * 30 = 1200
    // entries, and the test checks that byte 1200 stays 0.
    map.assign(plane_width / 16 * (plane_height / 16) + 16, 0);
    storage.assign(VideoStreamStorageBytes(plane_width), 0);
  }
  // Decodes into the back buffer, reading the current picture as the previous one, then swaps.
  // index therefore names the new picture even when the status is an error.
  int Decode(const std::vector<uint8_t>& data, uint32_t flags = 0, uint32_t video_flags = 0) {
    std::fill(map.begin(), map.end(), 0);
    int back = index ^ 1;
    int status = DecodeVideoFrame(buffers[back].data(), alpha[back].data(), buffers[index].data(),
                                  alpha[index].data(), map.data(), width, height, plane_width, plane_height,
                                  data.data(), data.size(), false,
                                  reinterpret_cast<VideoStreamStorage*>(storage.data()), flags, video_flags);
    index = back;
    return status;
  }
  uint32_t ChromaWidth() const { return plane_width / 2; }
  uint32_t ChromaHeight() const { return plane_height / 2; }
  const uint8_t* Y() const { return buffers[index].data(); }
  // In the buffer, luma comes first, then V, then U.
  const uint8_t* V() const { return Y() + size_t{plane_width} * plane_height; }
  const uint8_t* U() const { return V() + size_t{ChromaWidth()} * ChromaHeight(); }
  // The luma area that UniformFrame codes is the coded size rounded up to 8, which can be narrower
  // than the plane: width 20 gives 24 against a plane width of 32.
  uint32_t LumaWidth() const { return (width + 7) & ~7u; }
  uint32_t LumaHeight() const { return (height + 7) & ~7u; }
};

// A plane of fill blocks of one colour (or of copy blocks when colour < 0).
std::vector<uint8_t> UniformPlane(uint32_t w, uint32_t h, int colour, bool old_colours = false) {
  // One BeginRow per 8-row strip and one Type per 8x8 block; only type 6 is followed by a colour.
  PlaneBuilder b(w, old_colours);
  for (uint32_t y = 0; y < h; y += 8) {
    b.BeginRow();
    for (uint32_t x = 0; x < w; x += 8) {
      if (colour < 0) {
        b.Type(0);
      } else {
        b.Type(6);
        b.Colour(static_cast<uint32_t>(colour));
      }
    }
  }
  return b.Finish();
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& plane, bool length_word) {
  // The length word counts its own 4 bytes as well as the plane.
  if (length_word) PutWord(out, static_cast<uint32_t>(plane.size() + 4));
  out.insert(out.end(), plane.begin(), plane.end());
}

// Video data of one frame of uniform planes (alpha < 0: no alpha section).
std::vector<uint8_t> UniformFrame(const FrameFixture& f, int luma, int v, int u, int alpha = -1, bool old = false) {
  std::vector<uint8_t> out;
  // Section order: alpha (always with a length word), luma (with one unless old), then V and U
  // without length words.
  if (alpha >= 0) Append(out, UniformPlane(f.LumaWidth(), f.LumaHeight(), alpha), true);
  Append(out, UniformPlane(f.LumaWidth(), f.LumaHeight(), luma, old), !old);
  Append(out, UniformPlane(f.ChromaWidth(), f.ChromaHeight(), v, old), false);
  Append(out, UniformPlane(f.ChromaWidth(), f.ChromaHeight(), u, old), false);
  return out;
}

// Checks that plane holds value inside w x h and keep outside it.
void ExpectPlane(const uint8_t* plane, uint32_t stride, uint32_t rows, uint32_t w, uint32_t h, uint8_t value,
                 uint8_t keep, const char* what) {
  // The whole stride by rows is scanned, so bytes past w or h must still hold keep.
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < stride; ++x)
      ASSERT_EQ(plane[y * stride + x], x < w && y < h ? value : keep) << what << " at " << x << "," << y;
}

TEST(VideoFrame, PlanesOfTheCurrentRevision) {
  FrameFixture f(636, 476);
  EXPECT_EQ(f.plane_width, 640u);
  EXPECT_EQ(f.plane_height, 480u);
  std::vector<uint8_t> data = UniformFrame(f, 0x10, 0x20, 0x30);
  ASSERT_EQ(f.Decode(data), kVideoOk);
  ExpectPlane(f.Y(), 640, 480, 640, 480, 0x10, 0xEE, "Y");
  ExpectPlane(f.V(), 320, 240, 320, 240, 0x20, 0xEE, "V");
  ExpectPlane(f.U(), 320, 240, 320, 240, 0x30, 0xEE, "U");
  // After a frame of fill blocks, every one of the 40 x 30 map entries is 1, and the first spare
  // byte after them is still 0.
  for (size_t i = 0; i < 40 * 30; ++i) ASSERT_EQ(f.map[i], 1);
  EXPECT_EQ(f.map[40 * 30], 0);
  // The U plane ends exactly at the end of the frame.
  data.resize(data.size() - 4);
  // Dropping the last 4 bytes makes the U plane run past the data.
  EXPECT_EQ(f.Decode(data), kVideoDataOverrun);
}

TEST(VideoFrame, LumaDecodeSizeIsTheCodedSizeRoundedToEight) {
  FrameFixture f(20, 4);  // planes 32 x 16, luma decoded 24 x 8, chroma 16 x 8
  ASSERT_EQ(f.Decode(UniformFrame(f, 0x10, 0x20, 0x30)), kVideoOk);
  ExpectPlane(f.Y(), 32, 16, 24, 8, 0x10, 0xEE, "Y");
  ExpectPlane(f.V(), 16, 8, 16, 8, 0x20, 0xEE, "V");
}

TEST(VideoFrame, OlderRevisionHasNoLumaLengthWord) {
  FrameFixture f(32, 16);
  std::vector<uint8_t> data = UniformFrame(f, 0x11, 133, 0x33, -1, true);
  // The kOldBitstream flag tells the decoder that the data was built with old = true, so no luma
  // length word is expected.
  ASSERT_EQ(f.Decode(data, kOldBitstream), kVideoOk);
  ExpectPlane(f.Y(), 32, 16, 32, 16, 0x11, 0xEE, "Y");
  ExpectPlane(f.V(), 16, 8, 16, 8, 133, 0xEE, "V");
  ExpectPlane(f.U(), 16, 8, 16, 8, 0x33, 0xEE, "U");
}

TEST(VideoFrame, AlphaSectionDecodedOrSteppedOver) {
  FrameFixture f(32, 16);
  std::vector<uint8_t> data = UniformFrame(f, 0x11, 0x22, 0x33, 0x99);
  ASSERT_EQ(f.Decode(data, kAlphaPlane, kAlphaPlane), kVideoOk);
  ExpectPlane(f.alpha[f.index].data(), 32, 16, 32, 16, 0x99, 0xEE, "alpha");
  ExpectPlane(f.U(), 16, 8, 16, 8, 0x33, 0xEE, "U");

  FrameFixture g(32, 16);
  // With kAlphaPlane only in the video flags, the alpha section is stepped over using its length
  // word. The alpha plane keeps 0xEE while luma and chroma still decode after it.
  ASSERT_EQ(g.Decode(data, 0, kAlphaPlane), kVideoOk);
  ExpectPlane(g.alpha[g.index].data(), 32, 16, 32, 16, 0xEE, 0xEE, "alpha not requested");
  ExpectPlane(g.Y(), 32, 16, 32, 16, 0x11, 0xEE, "Y");
  ExpectPlane(g.U(), 16, 8, 16, 8, 0x33, 0xEE, "U");
}

TEST(VideoFrame, GrayscaleDecodesNoChroma) {
  FrameFixture f(32, 16);
  std::vector<uint8_t> data;
  // Only a luma section is given, so V must keep its 0xEE fill.
  Append(data, UniformPlane(32, 16, 0x44), true);  // no chroma data at all
  ASSERT_EQ(f.Decode(data, kGrayscaleFlag), kVideoOk);
  ExpectPlane(f.Y(), 32, 16, 32, 16, 0x44, 0xEE, "Y");
  ExpectPlane(f.V(), 16, 8, 16, 8, 0xEE, 0xEE, "V");
}

TEST(VideoFrame, DoubleBufferingReadsThePreviousPicture) {
  FrameFixture f(32, 16);
  ASSERT_EQ(f.Decode(UniformFrame(f, 0x10, 0x20, 0x30)), kVideoOk);
  // Copy blocks read from the other buffer, which holds frame 1, so its colours reappear.
  ASSERT_EQ(f.Decode(UniformFrame(f, -1, -1, -1)), kVideoOk);  // copies of frame 1
  ExpectPlane(f.Y(), 32, 16, 32, 16, 0x10, 0xEE, "Y");
  ExpectPlane(f.U(), 16, 8, 16, 8, 0x30, 0xEE, "U");
  // A 32x16 picture has two 16x16 blocks; copy blocks leave both map entries 0.
  EXPECT_EQ(f.map[0] | f.map[1], 0);
}

TEST(VideoFrame, KeyFrameMovieWithOneBuffer) {
  FrameFixture f(16, 16);
  std::vector<uint8_t> data = UniformFrame(f, 0x10, -1, 0x30);
  // The same buffer serves as target and previous picture, with the key-frame argument true and no
  // alpha planes. Y takes 256 bytes and V 64, so U starts at 256 + 64.
  uint8_t* buffer = f.buffers[0].data();
  int status = DecodeVideoFrame(buffer, nullptr, buffer, nullptr, f.map.data(), 16, 16, 16, 16, data.data(),
                                data.size(), true, reinterpret_cast<VideoStreamStorage*>(f.storage.data()), 0, 0);
  ASSERT_EQ(status, kVideoOk);
  EXPECT_EQ(buffer[0], 0x10);
  EXPECT_EQ(buffer[256], 0xEE);  // V: copy blocks of itself
  EXPECT_EQ(buffer[256 + 64], 0x30);
}

TEST(VideoFrame, DamagedFramesReportAndDoNotPoisonTheNext) {
  FrameFixture f(32, 16);
  std::vector<uint8_t> good = UniformFrame(f, 0x10, 0x20, 0x30);
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    uint32_t video_flags;
    int status;
  };
  std::vector<uint8_t> long_luma = good;
  // The luma length is set one byte past the end of the data.
  SetWord(long_luma, 0, static_cast<uint32_t>(good.size() + 1));
  std::vector<uint8_t> short_luma = good;
  // 3 is below the 4 bytes of the length word itself.
  SetWord(short_luma, 0, 3);
  // An alpha length far beyond the data is put in front of an otherwise good frame.
  std::vector<uint8_t> long_alpha = {0xFF, 0xFF, 0xFF, 0x7F};
  long_alpha.insert(long_alpha.end(), good.begin(), good.end());
  const Case cases[] = {
      {"empty", {}, 0, kVideoBadSection},
      {"luma length past the end", long_luma, 0, kVideoBadSection},
      {"luma length below 4", short_luma, 0, kVideoBadSection},
      {"alpha length past the end", long_alpha, kAlphaPlane, kVideoBadSection},
      {"chroma missing", std::vector<uint8_t>(good.begin(), good.begin() + 40), 0, kVideoDataOverrun},
  };
  // Each damaged frame is followed by a good one. Because Decode swaps even on failure, this shows
  // that a failed picture does not affect the next whole frame of fill blocks.
  for (const Case& c : cases) {
    EXPECT_EQ(f.Decode(c.data, 0, c.video_flags), c.status) << c.name;
    EXPECT_EQ(f.Decode(good), kVideoOk) << "after " << c.name;
    ExpectPlane(f.Y(), 32, 16, 32, 16, 0x10, 0xEE, "Y");
  }
  // Coded width 40 does not fit a plane 32 wide.
  EXPECT_EQ(DecodeVideoFrame(f.buffers[0].data(), nullptr, f.buffers[1].data(), nullptr, f.map.data(), 40, 16, 32,
                             16, good.data(), good.size(), false,
                             reinterpret_cast<VideoStreamStorage*>(f.storage.data()), 0, 0),
            kVideoBadGeometry);
}

TEST(VideoFrame, RandomDataStaysInsideTheBuffers) {
  std::mt19937 rng(5);
  FrameFixture f(40, 24);
  std::vector<uint8_t> good = UniformFrame(f, 1, 2, 3);
  for (int i = 0; i < 500; ++i) {
    std::vector<uint8_t> data = good;
    // Four random single-bit flips are made per iteration.
    for (int k = 0; k < 4; ++k) data[rng() % data.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
    // Every third iteration also truncates to a random shorter length, possibly empty.
    if (i % 3 == 0) data.resize(rng() % data.size());
    // Bits 0, 1 and 2 of i choose the old revision, the alpha request and alpha in the video
    // flags, so all eight combinations recur.
    uint32_t flags = (i & 1 ? kOldBitstream : 0) | (i & 2 ? kAlphaPlane : 0);
    int status = f.Decode(data, flags, i & 4 ? kAlphaPlane : 0);
    // Any damage must still end in one of the listed statuses.
    EXPECT_TRUE(status >= kVideoOk && status <= kVideoBadGeometry) << VideoStatusText(status);
  }
}

}  // namespace
}  // namespace dova
