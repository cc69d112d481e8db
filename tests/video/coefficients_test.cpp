// The bit-plane coefficient and residue coders, on hand-written bits. Each
// case ends with the sentinel 1011 so that the exact number of bits a block
// reads is checked too.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "enc/bit_writer.h"
#include "enc/coefficient_writer.h"
#include "video/coefficients.h"
#include "video/scan_orders.h"

namespace dova {
namespace {

struct Bits {
  std::vector<uint8_t> bytes;
  BitReader r;
  explicit Bits(const std::string& s) {
    BitWriter w;
    for (char c : s)
      if (c == '0' || c == '1') w.PutBit(c == '1');
    w.PutBits(0xD, 4);  // sentinel, read as 1011
    bytes = w.Bytes();
    ResetBitReader(r, bytes.data(), bytes.size());
  }
  bool AtSentinel() { return ReadBits(r, 4) == 0xD && !Overrun(r); }
};

TEST(Coefficients, ElevenBitExample) {
  Bits b("1000 0 0 0 1 0 0 0");
  int16_t c[64];
  EXPECT_TRUE(DecodeCoefficients(b.r, 77, c));
  EXPECT_EQ(BitPosition(b.r), 11u);
  EXPECT_TRUE(b.AtSentinel());
  for (int i = 0; i < 64; ++i) EXPECT_EQ(c[i], i == 0 ? 77 : i == 1 ? 1 : 0) << i;
}

TEST(Coefficients, NoPlanesReadsFourBits) {
  Bits b("0000");
  int16_t c[64];
  EXPECT_FALSE(DecodeCoefficients(b.r, -5, c));
  EXPECT_TRUE(b.AtSentinel());
  EXPECT_EQ(c[0], -5);
}

TEST(Coefficients, QuadOfOnesPutsSinglesAtTheFrontInReverse) {
  // w = 2. Plane 1: the quad at 4 is significant and its four bits are 1, so
  // singles 7, 6, 5, 4 lead the list of plane 0 (the rest of plane 1 stays 0).
  // Plane 0: single 7 = +1, single 6 = -1, single 5 stays, single 4 = +1, rest 0.
  Bits b("0100  1 1111 0  0 0 0 0 0   1 0  1 1  0  1 0  0 0 0 0 0 0");
  int16_t c[64];
  EXPECT_TRUE(DecodeCoefficients(b.r, 0, c));
  EXPECT_TRUE(b.AtSentinel());
  for (int i = 1; i < 64; ++i) {
    int expected = i == kCoefficientOrder[7] ? 1 : i == kCoefficientOrder[6] ? -1 : i == kCoefficientOrder[4] ? 1 : 0;
    EXPECT_EQ(c[i], expected) << i;
  }
}

TEST(Coefficients, SplitGroupIsExaminedAgainAndAppendedQuadsVisited) {
  // w = 1. The first entry: quad 4..7 all singles (1111), then as group16 at 8:
  // 1 splits it (quads 12, 16, 20 appended), 1 again makes quad 8 significant:
  // index 8 decoded now (0, sign 1: -1), 9..11 become singles. Then the other
  // five entries (0 each) and the three appended quads (0 each, same plane).
  Bits b("1000  1 1111 1 1 01 1 1 1  0 0 0 0 0  0 0 0");
  int16_t c[64];
  EXPECT_TRUE(DecodeCoefficients(b.r, 0, c));
  EXPECT_TRUE(b.AtSentinel());
  EXPECT_EQ(c[kCoefficientOrder[8]], -1);
}

TEST(Coefficients, MagnitudeBitsOfHigherPlanes) {
  // w = 3, plane 2 (M = 4): single 1 decoded with 2 more bits (v = 3): 7, sign 1.
  // Planes 1 and 0: all six remaining entries 0.
  Bits b("1100  0 0 0 1 11 1 0 0   0 0 0 0 0   0 0 0 0 0");
  int16_t c[64];
  EXPECT_TRUE(DecodeCoefficients(b.r, 0, c));
  EXPECT_TRUE(b.AtSentinel());
  EXPECT_EQ(c[1], -7);
}

// Blocks of every density and size of value, written back to back with a
// 5-bit tag after each (so that blocks start at every bit alignment) by the
// encoder's writer: every value, every tag and the end must come back.
struct RandomBlocks {
  std::mt19937 rng{19};
  // Coding-order values: each position non-zero with the given chance, with
  // magnitudes 1 to largest.
  template <typename T>
  void Fill(T* value, int count, double density, int largest) {
    std::bernoulli_distribution nonzero(density), negative(0.5);
    std::uniform_int_distribution<int> magnitude(1, largest);
    for (int k = 0; k < count; ++k) {
      int v = nonzero(rng) ? magnitude(rng) : 0;
      value[k] = static_cast<T>(negative(rng) ? -v : v);
    }
  }
};

TEST(Coefficients, RandomBlocksComeBackThroughTheWriter) {
  const double densities[] = {0.02, 0.1, 0.3, 0.6, 0.9, 1.0};
  const int largest[] = {1, 2, 3, 9, 100, 4095, 32767};
  RandomBlocks random;
  std::vector<std::vector<int16_t>> blocks;
  BitWriter w;
  for (double density : densities) {
    for (int top : largest) {
      for (int n = 0; n < 20; ++n) {
        std::vector<int16_t> value(64);
        random.Fill(value.data() + 1, 63, density, top);
        WriteCoefficients(w, value.data());
        w.PutBits(static_cast<uint32_t>(blocks.size() % 32), 5);
        blocks.push_back(value);
      }
    }
  }
  w.PutBits(0xD, 4);
  std::vector<uint8_t> bytes = w.Bytes();
  BitReader r;
  ResetBitReader(r, bytes.data(), bytes.size());
  for (size_t b = 0; b < blocks.size(); ++b) {
    int16_t c[64];
    bool any = false;
    for (int k = 1; k < 64; ++k) any |= blocks[b][k] != 0;
    ASSERT_EQ(DecodeCoefficients(r, 123, c), any) << "block " << b;
    EXPECT_EQ(c[0], 123) << "block " << b;
    for (int k = 1; k < 64; ++k) ASSERT_EQ(c[kCoefficientOrder[k]], blocks[b][k]) << "block " << b << " index " << k;
    ASSERT_EQ(ReadBits(r, 5), b % 32) << "block " << b;
  }
  EXPECT_EQ(ReadBits(r, 4), 0xDu);
  EXPECT_FALSE(Overrun(r));
}

TEST(Residue, RandomResiduesComeBackThroughTheWriter) {
  const double densities[] = {0.02, 0.1, 0.3, 0.6, 1.0};
  const int largest[] = {1, 2, 7, 40, 127};
  RandomBlocks random;
  std::vector<std::vector<int8_t>> residues;
  BitWriter w;
  for (double density : densities) {
    for (int top : largest) {
      for (int n = 0; n < 20; ++n) {
        std::vector<int8_t> value(64);
        random.Fill(value.data(), 64, density, top);
        if (!WriteResidue(w, value.data())) continue;
        w.PutBits(static_cast<uint32_t>(residues.size() % 32), 5);
        residues.push_back(value);
      }
    }
  }
  ASSERT_GT(residues.size(), 200u);
  w.PutBits(0xD, 4);
  std::vector<uint8_t> bytes = w.Bytes();
  BitReader r;
  ResetBitReader(r, bytes.data(), bytes.size());
  for (size_t b = 0; b < residues.size(); ++b) {
    uint8_t block[64];
    for (int i = 0; i < 64; ++i) block[i] = static_cast<uint8_t>(i * 3);
    DecodeResidue(r, ReadBits(r, 7), block);
    for (int k = 0; k < 64; ++k) {
      int i = kCoefficientOrder[k];
      ASSERT_EQ(block[i], static_cast<uint8_t>(i * 3 + residues[b][k])) << "residue " << b << " index " << k;
    }
    ASSERT_EQ(ReadBits(r, 5), b % 32) << "residue " << b;
  }
  EXPECT_EQ(ReadBits(r, 4), 0xDu);
  EXPECT_FALSE(Overrun(r));
}

// Bits of a w = 7 residue whose positions get a value one per plane, so that
// the plane magnitudes -128, -64, ..., -1 show in the output.
const char* kSevenPlaneResidue =
    "111"
    " 0 0 0 1 0 0 1 1 1"             // plane 0 (m = -128): index 0 decoded, 1..3 singles
    " 0  1 0 0 0 0 0 0"               // plane 1: refine 0; single 3 = m
    " 00  1 0 0 0 0 0"                // plane 2: single 2
    " 000  1 0 0 0 0"                 // plane 3: single 1
    " 0000  1 0 0 1 1 1 0 0 0"        // plane 4: quad 4: index 4 now, 5..7 singles; group16 at 8, 24, 44 stay
    " 00000  1 0 0 0 0 0 0"           // plane 5: single 7
    " 000000  1 0 0 0 0 0"            // plane 6: single 6
    " 0000000  1 0 0 0 0";            // plane 7: single 5

TEST(Residue, SevenPlanesUseNegativeMagnitudes) {
  Bits b(kSevenPlaneResidue);
  uint8_t block[64] = {};
  DecodeResidue(b.r, 127, block);
  EXPECT_TRUE(b.AtSentinel());
  const int expected_by_index[8] = {-128, -16, -32, -64, -8, -1, -2, -4};
  for (int k = 0; k < 64; ++k)
    EXPECT_EQ(block[kCoefficientOrder[k]], k < 8 ? static_cast<uint8_t>(expected_by_index[k]) : 0) << k;
}

TEST(Residue, EventLimitStopsAtOnce) {
  struct Case {
    const char* bits;
    uint32_t limit;
    uint8_t index0, index3;
  };
  const Case cases[] = {
      // w = 1. limit 0: the first event (index 0 decoded as +2) is the last.
      {"100  0 0 0 1 0 0", 0, 2, 0},
      // limit 1: the refinement bit 1 of plane 1 is the second event: 2 + 1.
      {"100  0 0 0 1 0 0 1 1 1  1", 1, 3, 0},
      // limit 1: a refinement bit 0 is no event; single 3 (-1) is the second.
      {"100  0 0 0 1 0 0 1 1 1  0  1 1", 1, 2, 255},
  };
  for (const Case& c : cases) {
    Bits b(c.bits);
    uint8_t block[64] = {};
    DecodeResidue(b.r, c.limit, block);
    EXPECT_TRUE(b.AtSentinel()) << c.bits;
    EXPECT_EQ(block[kCoefficientOrder[0]], c.index0) << c.bits;
    EXPECT_EQ(block[kCoefficientOrder[3]], c.index3) << c.bits;
  }
}

TEST(Residue, AddsToThePredictionModulo256) {
  // w = 0: one plane of m = 1; quad 0 significant; index 0 = -1, index 1 = +1.
  Bits b("000  0 0 0 1 01 00 1 1");
  uint8_t block[64];
  for (uint8_t& v : block) v = 255;
  block[0] = 0;
  DecodeResidue(b.r, 127, block);
  EXPECT_TRUE(b.AtSentinel());
  EXPECT_EQ(block[0], 255);  // 0 - 1
  EXPECT_EQ(block[1], 0);    // 255 + 1
  EXPECT_EQ(block[8], 255);  // index 2 stays a single without a value
}

}  // namespace
}  // namespace dova
