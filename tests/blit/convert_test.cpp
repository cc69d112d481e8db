// Whole conversions against the per-pixel model: every format code and scale
// mode, grey and colour, chroma swap, alpha, widths 1..70, odd offsets and
// misaligned destinations, both pitch signs, both paths, guard bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "base/cpu.h"
#include "blit/convert.h"
#include "blit/simd/kernels.h"
#include "convert_reference.h"

namespace dova {
namespace {

// Bytes of padding at each end of a Surface buffer; the misalignment of 0 to 3 shifts the image
// into the front padding, so at least 61 guard bytes stay before it.
constexpr int kGuard = 64;
// Both surfaces of a case start filled with this value, so any byte the converter writes and the
// model does not shows up in the final whole-buffer comparison.
constexpr uint8_t kFill = 0x5A;

// Planes take pw*ph*3/2 bytes, one full plane plus half as much again, and alpha takes one byte
// per pixel; for 96 x 32 that is 4608 and 3072 bytes.
TestPicture MakePicture(int pw, int ph, std::mt19937& rng) {
  TestPicture p;
  p.pw = pw;
  p.ph = ph;
  p.planes.resize(static_cast<size_t>(pw) * ph * 3 / 2);
  p.alpha.resize(static_cast<size_t>(pw) * ph);
  for (size_t i = 0; i < p.planes.size(); ++i) {
    const uint32_t r = rng();
    // Mostly random, with runs of the extremes the formulas treat specially.
    p.planes[i] = (r & 7) == 0 ? static_cast<uint8_t>((r >> 8) & 1 ? 255 : 0)
                  : (r & 7) == 1 ? static_cast<uint8_t>((r >> 8) & 1 ? 235 : 16)
                                 : static_cast<uint8_t>(r >> 16);
  }
  // Alpha is fully random, with no forced extremes.
  for (uint8_t& a : p.alpha) a = static_cast<uint8_t>(rng());
  return p;
}

// A destination with guard bytes: every byte the model does not write must
// come out as it went in.
struct Surface {
  std::vector<uint8_t> bytes;
  uint8_t* top;
  ptrdiff_t pitch;
  // The size is computed in ptrdiff_t because row_bytes is ptrdiff_t. Bottom-up surfaces point top
  // at the last row and use a negative pitch, so row r is always at top + r*pitch; for example, 5
  // rows of 100 bytes give top = base + 400 and pitch -100.
  Surface(int rows, ptrdiff_t row_bytes, int misalign, bool bottom_up)
      : bytes(static_cast<size_t>(rows * row_bytes + 2 * kGuard), kFill) {
    // The base skips the front guard and then the misalignment, which leaves the destination off
    // its natural alignment by 0 to 3 bytes.
    uint8_t* base = bytes.data() + kGuard + misalign;
    top = bottom_up ? base + (rows - 1) * row_bytes : base;
    pitch = bottom_up ? -row_bytes : row_bytes;
  }
};

// One conversion: code is the format code that goes in the low bits of the flags, and mode is the
// scale mode shifted by kScaleModeShift. cpu_mask goes to SetCpuMask, and lead and doubling are
// pinned on the converter.
struct Case {
  int code, mode, width;
  int src_x, src_y, src_h, dest_x, dest_y, misalign;
  bool grey, swap, alpha, vector, bottom_up;
  LeadInChoice lead;
  DoublingChoice doubling;
  uint32_t cpu_mask;
};

// One converter for this file's tests (they run on one thread).
Converter* Conv() {
  // The converter is created on the first call and kept for the whole file, so any tuning pinned
  // on it carries over between cases and tests. TearDown restores the tuning for that reason.
  static Converter* const converter = CreateConverter();
  return converter;
}

// Converts the case into `got` with ConvertPicture and draws the same case into `want` with the
// reference model, then compares both buffers whole, guards included. A null map converts the
// whole rectangle; otherwise only the blocks the map marks are converted, with `across` map
// entries per row.
void RunCase(const TestPicture& pic, const Case& k, const uint8_t* map, int across) {
  // Rows leave room for a doubled source height plus slack: dest_y 2 and src_h 6 give 16 rows.
  const int rows = k.dest_y + 2 * k.src_h + 2;
  // Rows leave room for a doubled width of 4-byte pixels plus slack: width 37 and dest_x 3 give (3
  // + 74 + 8) * 4 + 4 = 344 bytes.
  const ptrdiff_t row_bytes = (k.dest_x + 2 * k.width + 8) * 4 + 4;
  Surface got(rows, row_bytes, k.misalign, k.bottom_up);
  Surface want(rows, row_bytes, k.misalign, k.bottom_up);
  uint32_t flags = static_cast<uint32_t>(k.code) | static_cast<uint32_t>(k.mode) << kScaleModeShift;
  if (k.grey) flags |= kGrayscaleFlag;
  if (k.swap) flags |= kChromaSwapFlag;
  // The plain path is asked for by setting kNoMmxFlag. The model is told the same thing through
  // the vector argument below.
  if (!k.vector) flags |= kNoMmxFlag;
  if (!map) flags |= kFullCopyFlag;

  // The CPU mask and the lead-in are fixed before converting so the model can follow the same
  // path. The model is given the lead-in but not the doubling, so both doubling choices must give
  // the same bytes.
  SetCpuMask(k.cpu_mask);
  PinConversionTuning(Conv(), k.lead, k.doubling);
  ConvertSource src;
  src.planes = pic.planes.data();
  src.alpha = k.alpha ? pic.alpha.data() : nullptr;
  src.plane_width = pic.pw;
  src.plane_height = pic.ph;
  src.x = k.src_x;
  src.y = k.src_y;
  src.width = k.width;
  src.height = k.src_h;
  ConvertDest dst;
  dst.pixels = got.top;
  dst.pitch = got.pitch;
  dst.height = rows;
  dst.x = k.dest_x;
  dst.y = k.dest_y;
  ConvertPicture(Conv(), src, dst, map, across, flags);

  // The model sees alpha only for codes 5 to 8 with alpha supplied, so alpha passed with any other
  // code must leave the output as if there were none.
  const bool alpha_family = k.alpha && k.code >= 5 && k.code <= 8;
  // CpuFlags is read after SetCpuMask, so the model follows vector formulas only when the case
  // asks for them and SSE2 is reported at that point.
  const ReferenceCall call{&pic, alpha_family, want.top, want.pitch, k.dest_x, k.dest_y,
                           k.src_x, k.src_y, k.width, k.src_h, flags,
                           k.vector && (CpuFlags() & kCpuSse2), k.lead};
  if (map)
    ReferenceBlocks(call, map, across);
  else
    ReferenceRect(call);
  // The buffers are the same size and differ somewhere, so the scan stops inside them. `at` counts
  // from the start of the buffer, front guard included.
  if (want.bytes != got.bytes) {
    size_t at = 0;
    while (want.bytes[at] == got.bytes[at]) ++at;
    // FAIL returns from RunCase only, which is why each caller checks HasFatalFailure. Every field
    // is printed so a failing case can be rebuilt by hand.
    FAIL() << "code " << k.code << " mode " << k.mode << " width " << k.width << " src " << k.src_x
           << "," << k.src_y << " h " << k.src_h << " dest " << k.dest_x << "," << k.dest_y
           << " misalign " << k.misalign << " grey " << k.grey << " swap " << k.swap << " alpha "
           << k.alpha << " vector " << k.vector << " bottom_up " << k.bottom_up << " lead "
           << static_cast<int>(k.lead) << " doubling " << static_cast<int>(k.doubling) << " cpu "
           << k.cpu_mask << ": first difference at byte " << at << " (want "
           << int(want.bytes[at]) << ", got " << int(got.bytes[at]) << ")";
  }
}

class ConvertTest : public ::testing::Test {
 protected:
  // The converter and the CPU mask outlive each test, so they are put back to all features and
  // measured tuning before the next test runs.
  void TearDown() override {
    SetCpuMask(~0u);
    PinConversionTuning(Conv(), LeadInChoice::kMeasure, DoublingChoice::kMeasure);
  }
};

// The caller fixes code, mode and width, and everything else is drawn from rng. Offsets fall in 0
// to 3 and dest_y in 0 to 2. src_h is 1 to 6, or 1 to 12 in mode 6, which still fits a 32-row
// picture from src_y 3.
Case RandomCase(std::mt19937& rng, int code, int mode, int width) {
  // The masks are, in order: every feature, SSE2 with SSSE3, SSE2 alone, and none.
  static const uint32_t kMasks[] = {~0u, kCpuSse2 | kCpuSsse3, kCpuSse2, 0};
  Case k;
  k.code = code;
  k.mode = mode;
  k.width = width;
  k.src_x = static_cast<int>(rng() % 4);
  k.src_y = static_cast<int>(rng() % 4);
  k.src_h = 1 + static_cast<int>(rng() % (mode == 6 ? 12 : 6));
  k.dest_x = static_cast<int>(rng() % 4);
  k.dest_y = static_cast<int>(rng() % 3);
  k.misalign = static_cast<int>(rng() % 4);
  const uint32_t bits = rng();
  k.grey = bits & 1;
  k.swap = bits & 2;
  k.alpha = bits & 4;
  // Vector is off only when bits 3 and 4 are both clear, so about three cases in four use it.
  k.vector = (bits & 24) != 0;
  k.bottom_up = bits & 32;
  k.lead = (bits & 64) ? LeadInChoice::kAlignSource : LeadInChoice::kAlignDestination;
  k.doubling = (bits & 128) ? DoublingChoice::kConvertAndCopy : DoublingChoice::kConvertTwice;
  k.cpu_mask = kMasks[(bits >> 8) % 4];
  return k;
}

// 14 codes by 8 modes by 70 widths make 7840 whole-rectangle cases. The widest, src_x 3 plus 70
// columns, still fits the 96-wide picture.
TEST_F(ConvertTest, EveryCodeModeAndWidthMatchesTheModel) {
  std::mt19937 rng(7);
  const TestPicture pic = MakePicture(96, 32, rng);
  for (int code = 1; code <= 14; ++code)
    for (int mode = 0; mode <= 7; ++mode)
      for (int width = 1; width <= 70; ++width) {
        RunCase(pic, RandomCase(rng, code, mode, width), nullptr, 0);
        if (HasFatalFailure()) return;
      }
}

// Every combination of the flags on one geometry with odd offsets.
TEST_F(ConvertTest, EveryFlagCombination) {
  // The low three bits of `bits` give each combination of grey, swap and alpha, and bits >> 3 runs
  // through the modes 0 to 7. RandomCase still draws the CPU mask, lead-in and doubling. The odd
  // width 37 and src_x 3 stay the same throughout.
  std::mt19937 rng(11);
  const TestPicture pic = MakePicture(96, 32, rng);
  for (int code = 1; code <= 14; ++code)
    for (int bits = 0; bits < 64; ++bits) {
      Case k = RandomCase(rng, code, (bits >> 3) % 8, 37);
      k.src_x = 3;
      k.src_y = 1;
      k.src_h = 7;
      k.grey = bits & 1;
      k.swap = bits & 2;
      k.alpha = bits & 4;
      k.vector = true;
      k.bottom_up = (bits + code) & 1;
      RunCase(pic, k, nullptr, 0);
      if (HasFatalFailure()) return;
    }
}

TEST_F(ConvertTest, ChangedBlocksMatchTheModel) {
  std::mt19937 rng(5);
  const TestPicture pic = MakePicture(80, 64, rng);
  const int across = 5;
  // Four map rows of `across` entries, plus one trailing entry that the fill loop skips, so it
  // stays zero.
  std::vector<uint8_t> map(across * 4 + 1);
  for (int code = 1; code <= 14; ++code)
    for (int mode = 0; mode <= 7; ++mode)
      for (int fill = 0; fill < 3; ++fill) {
        // Fill 0 marks nothing, fill 1 marks every block and fill 2 marks blocks at random.
        for (size_t i = 0; i + 1 < map.size(); ++i)
          map[i] = fill == 0 ? 0 : (fill == 1 ? 1 : static_cast<uint8_t>(rng() & 1));
        Case k = RandomCase(rng, code, mode, fill == 2 ? 75 : 70);
        k.src_x = 0;
        k.src_y = 0;
        k.src_h = mode == 6 ? 64 : 37;
        RunCase(pic, k, map.data(), across);
        if (HasFatalFailure()) return;
      }
}

// Maps wide enough to be read eight blocks at a time: runs that start, end
// and pause on either side of the eight-block words, whole words changed and
// unchanged, a map row of one changed block at its very end; in field mode
// the two map rows of a band each add their changes.
TEST_F(ConvertTest, WideChangeMapsMatchTheModel) {
  struct MapCase {
    const char* what;
    const char* rows[2];  // one map row each ('#' changed); 21 blocks across
  };
  const MapCase cases[] = {
      {"every block", {"#####################", "#####################"}},
      {"no block", {".....................", "....................."}},
      {"runs across the words", {"...##########..#.####", "#.......########....#"}},
      {"a whole word each way", {"########........#####", "........########....."}},
      {"the last block alone", {"....................#", "#...................."}},
  };
  // 21 entries per map row make two whole eight-block words and five more.
  constexpr int kAcross = 21;
  std::mt19937 rng(7);
  const TestPicture pic = MakePicture(16 * kAcross, 64, rng);
  for (const MapCase& mc : cases) {
    std::vector<uint8_t> map;
    // The four map rows alternate between the case's two patterns. Changed entries take 1 + (j &
    // 3), so marks of 1 to 4 occur, for example 3 at column 6.
    for (int r = 0; r < 4; ++r)
      for (int j = 0; j < kAcross; ++j) map.push_back(mc.rows[r & 1][j] == '#' ? 1 + (j & 3) : 0);
    map.push_back(0);
    for (int code : {1, 3, 7, 13})
      for (int mode : {0, 6})
        for (uint32_t cpu : {~0u, 0u}) {
          // 333 columns is three short of the 336-wide picture, so the last block column is only
          // partly converted.
          Case k = RandomCase(rng, code, mode, 16 * kAcross - 3);
          k.src_x = 0;
          k.src_y = 0;
          k.src_h = mode == 6 ? 64 : 32;
          // Each map is run both with every feature and with none, covering the vector and plain
          // paths.
          k.cpu_mask = cpu;
          k.doubling = DoublingChoice::kConvertTwice;
          SCOPED_TRACE(mc.what);
          RunCase(pic, k, map.data(), kAcross);
          if (HasFatalFailure()) return;
        }
  }
}

// Pixels land where they would at an aligned address, whatever the lead-in.
TEST_F(ConvertTest, ThreeByteAlignmentKeepsPixelsInPlace) {
  // With the lead-in pinned to aligning the destination and no vector features, a 24-bit
  // conversion written at four misalignments must give the same bytes counted from each
  // destination's start.
  std::mt19937 rng(3);
  const TestPicture pic = MakePicture(32, 16, rng);
  PinConversionTuning(Conv(), LeadInChoice::kAlignDestination, DoublingChoice::kConvertTwice);
  SetCpuMask(0);
  std::vector<uint8_t> out[4];
  for (int mis = 0; mis < 4; ++mis) {
    // The 384 bytes of the four rows get 4 bytes before them and 8 after, enough for a shift of up
    // to 3.
    std::vector<uint8_t> buf(4 + 3 * 32 * 4 + 8, 0);
    ConvertSource src{pic.planes.data(), nullptr, 32, 16, 0, 0, 30, 4};
    ConvertDest dst{buf.data() + 4 + mis, 3 * 32, 4, 1, 0};
    ConvertPicture(Conv(), src, dst, nullptr, 0, kFormatBgr24);
    out[mis].assign(buf.begin() + 4 + mis, buf.begin() + 4 + mis + 3 * 32 * 4);
  }
  // Each misalignment is compared against the aligned run.
  for (int mis = 1; mis < 4; ++mis) EXPECT_EQ(out[0], out[mis]) << mis;
}

// Alpha reaches every pixel, in every family and routine.
TEST_F(ConvertTest, AlphaEdgeValues) {
  // Luma and chroma are constant, so only the alpha field is checked. The value 0x80 must reach
  // every pixel: the top byte in 32-bit formats, the top nibble in 4444 and the top bit in 5551.
  TestPicture pic;
  pic.pw = 64;
  pic.ph = 16;
  pic.planes.assign(64 * 16 * 3 / 2, 128);
  pic.alpha.assign(64 * 16, 0x80);
  struct Expect {
    int code;
    uint32_t mask, value;
  } const expects[] = {{kFormatArgb32, 0xFF000000u, 0x80000000u},
                       {kFormatAbgr32, 0xFF000000u, 0x80000000u},
                       {kFormat4444, 0xF000u, 0x8000u},
                       {kFormat5551, 0x8000u, 0x8000u}};
  for (const Expect& e : expects)
    for (uint32_t extra : {0u, kGrayscaleFlag, 3u << kScaleModeShift}) {
      // Format codes up to 6 are read as 4-byte pixels and the rest as 2-byte pixels.
      const int bpp = e.code <= 6 ? 4 : 2;
      // Scale mode 3 doubles the row width: 64 pixels of 4 bytes give 512 bytes.
      const int row_bytes = 64 * bpp * (extra == (3u << kScaleModeShift) ? 2 : 1);
      std::vector<uint8_t> buf(row_bytes * 2, 0);
      ConvertSource src{pic.planes.data(), pic.alpha.data(), 64, 16, 0, 0, 64, 2};
      ConvertDest dst{buf.data(), row_bytes, 2, 0, 0};
      ConvertPicture(Conv(), src, dst, nullptr, 0, static_cast<uint32_t>(e.code) | extra);
      for (size_t i = 0; i < buf.size(); i += bpp) {
        uint32_t w = 0;
        // `w` starts at zero, so the upper bytes stay clear when only 2 bytes are copied.
        std::memcpy(&w, &buf[i], bpp);
        ASSERT_EQ(w & e.mask, e.value) << "code " << e.code << " flags " << extra << " at " << i;
      }
    }
}

TEST_F(ConvertTest, Yv12CopiesEvenAlignedPlanes) {
  std::mt19937 rng(9);
  const TestPicture pic = MakePicture(32, 16, rng);
  // The planar destination is a 40 x 12 luma plane followed by two 20 x 6 chroma planes, 720 bytes
  // in all.
  const int pitch = 40, height = 12;
  for (uint32_t extra : {0u, kChromaSwapFlag, kGrayscaleFlag}) {
    std::vector<uint8_t> buf(pitch * height * 3 / 2, 0);
    ConvertSource src{pic.planes.data(), nullptr, 32, 16, 1, 1, 9, 7};
    ConvertDest dst{buf.data(), pitch, height, 2, 2};
    ConvertPicture(Conv(), src, dst, nullptr, 0, kFormatYv12 | extra);
    // src_x = 1 starts at column 2 with 9 - 1 = 8 columns; rows likewise 6.
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < pitch; ++c) {
        const bool in = r >= 2 && r < 8 && c >= 2 && c < 10;
        ASSERT_EQ(buf[r * pitch + c], in ? pic.Y(r, c) : 0) << r << "," << c;
      }
    const uint8_t* first = buf.data() + pitch * height;
    // The second chroma plane follows the first at 6 rows of 20 bytes.
    const uint8_t* second = first + (height / 2) * (pitch / 2);
    for (int r = 0; r < height / 2; ++r)
      for (int c = 0; c < pitch / 2; ++c) {
        const bool in = r >= 1 && r < 4 && c >= 1 && c < 5;
        // Without the swap flag the first plane takes V and the second takes U. The swap flag
        // reverses this, and the grayscale flag writes 128 in both planes.
        const int v = extra == kGrayscaleFlag ? 128 : (extra ? pic.U(r, c) : pic.V(r, c));
        const int u = extra == kGrayscaleFlag ? 128 : (extra ? pic.V(r, c) : pic.U(r, c));
        ASSERT_EQ(first[r * (pitch / 2) + c], in ? v : 0) << r << "," << c;
        ASSERT_EQ(second[r * (pitch / 2) + c], in ? u : 0) << r << "," << c;
      }
  }
}

// While the lead-in is being timed, every row pair still comes out as one of
// the two pinned choices makes it.
TEST_F(ConvertTest, MeasuredLeadInGivesOneOfThePinnedResults) {
  std::mt19937 rng(13);
  const TestPicture pic = MakePicture(64, 32, rng);
  // 61 pixels of 4 bytes plus 16 bytes of slack make 260 bytes per row.
  const ptrdiff_t pitch = 61 * 4 + 16;
  auto run = [&](LeadInChoice lead) {
    PinConversionTuning(Conv(), lead, DoublingChoice::kMeasure);
    std::vector<uint8_t> buf(pitch * 32 + 8, 0);
    ConvertSource src{pic.planes.data(), nullptr, 64, 32, 1, 0, 61, 32};
    ConvertDest dst{buf.data() + 4, pitch, 32, 2, 0};
    ConvertPicture(Conv(), src, dst, nullptr, 0, kFormatXrgb32 | kGrayscaleFlag);
    return buf;
  };
  const auto a = run(LeadInChoice::kAlignDestination);
  const auto b = run(LeadInChoice::kAlignSource);
  // If both pinned choices gave the same bytes, the check below would prove nothing.
  ASSERT_NE(a, b);
  for (int i = 0; i < 50; ++i) {
    const auto m = run(LeadInChoice::kMeasure);
    for (ptrdiff_t row = 0; row < 32; row += 2) {
      // Each row pair is compared on its own, because the measured run may change its choice
      // between pairs. The last pair ends at 4 + 32 * 260 = 8324, inside the 8328-byte buffer.
      const ptrdiff_t at = 4 + row * pitch, len = 2 * pitch;
      const bool as_a = std::equal(m.begin() + at, m.begin() + at + len, a.begin() + at);
      const bool as_b = std::equal(m.begin() + at, m.begin() + at + len, b.begin() + at);
      ASSERT_TRUE(as_a || as_b) << "call " << i << " rows " << row;
    }
  }
}

}  // namespace
}  // namespace dova
