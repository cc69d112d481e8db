// The pattern and residue arithmetic: each tier equals the plain routines on
// seeded random blocks, two-tone and flat blocks and the extremes, at every
// residue level, leaving everything around their outputs untouched; the
// plain routines give known figures.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "base/cpu.h"
#include "enc/candidate_kernels.h"

namespace dova {
namespace {

// 64 bytes between guards that must keep their pattern.
struct Guarded {
  uint8_t data[64 + 32];
  Guarded() { std::memset(data, 0x5A, sizeof data); }
  uint8_t* block() { return data + 16; }
  bool GuardsIntact() const {
    for (int i = 0; i < 96; ++i)
      if ((i < 16 || i >= 80) && data[i] != 0x5A) return false;
    return true;
  }
};

void FillBlock(std::mt19937& rng, int kind, uint8_t* v) {
  const uint8_t low = static_cast<uint8_t>(rng()), high = static_cast<uint8_t>(rng());
  for (int i = 0; i < 64; ++i) {
    switch (kind) {
      case 0: v[i] = static_cast<uint8_t>(rng()); break;
      case 1: v[i] = rng() & 1 ? low : high; break;                    // two tones
      case 2: v[i] = low; break;                                       // flat
      case 3: v[i] = rng() & 1 ? 255 : 0; break;                       // extremes
      case 4: v[i] = rng() & 1 ? 235 : 16; break;                      // studio corners
      default: v[i] = static_cast<uint8_t>(low + rng() % 5 - 2); break;  // near one value
    }
  }
}

TEST(CandidateKernels, Sse2EqualsPlain) {
  if (!(DetectedCpuFlags() & kCpuSse2)) GTEST_SKIP() << "the processor has no SSE2";
  CandidateKernels plain, sse2;
  FillPlainCandidateKernels(plain);
  FillPlainCandidateKernels(sse2);
  FillSse2CandidateKernels(sse2);
  std::mt19937 rng(3);
  for (int round = 0; round < 3000; ++round) {
    const int kind = round % 6;
    uint8_t in[64], pred[64];
    FillBlock(rng, kind, in);
    FillBlock(rng, (round / 6) % 6, pred);
    int a[2], b[2];
    plain.pattern_colours(in, a);
    sse2.pattern_colours(in, b);
    ASSERT_EQ(a[0], b[0]) << "pattern_colours round " << round << " kind " << kind;
    ASSERT_EQ(a[1], b[1]) << "pattern_colours round " << round << " kind " << kind;
    // The block's own colours, and any two (either order, or equal).
    const uint8_t pairs[3][2] = {{static_cast<uint8_t>(a[0]), static_cast<uint8_t>(a[1])},
                                 {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())},
                                 {in[0], in[0]}};
    for (const auto& pair : pairs) {
      Guarded pattern_a, pattern_b, recon_a, recon_b;
      plain.draw_pattern(in, pair[0], pair[1], pattern_a.block(), recon_a.block());
      sse2.draw_pattern(in, pair[0], pair[1], pattern_b.block(), recon_b.block());
      ASSERT_EQ(std::memcmp(pattern_a.block(), pattern_b.block(), 8), 0)
          << "draw_pattern round " << round << " colours " << int{pair[0]} << " " << int{pair[1]};
      ASSERT_EQ(std::memcmp(recon_a.block(), recon_b.block(), 64), 0)
          << "draw_pattern round " << round << " colours " << int{pair[0]} << " " << int{pair[1]};
      ASSERT_TRUE(recon_a.GuardsIntact() && recon_b.GuardsIntact() && pattern_b.GuardsIntact() &&
                  std::memcmp(pattern_b.block() + 8, pattern_a.block() + 8, 56) == 0)
          << "draw_pattern round " << round;
    }
    for (int level = 0; level <= 6; ++level) {
      Guarded residue_a, residue_b, recon_a, recon_b;
      auto* ra = reinterpret_cast<int8_t*>(residue_a.block());
      auto* rb = reinterpret_cast<int8_t*>(residue_b.block());
      const int na = plain.quantise_residue(in, pred, level, ra, recon_a.block());
      const int nb = sse2.quantise_residue(in, pred, level, rb, recon_b.block());
      ASSERT_EQ(na, nb) << "quantise_residue round " << round << " level " << level;
      ASSERT_EQ(std::memcmp(ra, rb, 64), 0) << "quantise_residue round " << round << " level " << level;
      ASSERT_EQ(std::memcmp(recon_a.block(), recon_b.block(), 64), 0)
          << "quantise_residue round " << round << " level " << level;
      ASSERT_TRUE(residue_b.GuardsIntact() && recon_b.GuardsIntact()) << "quantise_residue round " << round;
    }
  }
}

TEST(CandidateKernels, PlainFigures) {
  CandidateKernels k;
  FillPlainCandidateKernels(k);
  // Left half 10, right half 200: those are the colours, drawn exactly.
  uint8_t in[64];
  for (int i = 0; i < 64; ++i) in[i] = i % 8 < 4 ? 10 : 200;
  int colours[2];
  k.pattern_colours(in, colours);
  EXPECT_EQ(colours[0], 10);
  EXPECT_EQ(colours[1], 200);
  uint8_t pattern[8], recon[64];
  k.draw_pattern(in, 10, 200, pattern, recon);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(pattern[r], 0xF0) << "row " << r;
  EXPECT_EQ(std::memcmp(recon, in, 64), 0);
  // A flat block has one side empty: both colours are the mean. Samples
  // halfway keep the first colour.
  uint8_t flat[64];
  std::memset(flat, 77, 64);
  k.pattern_colours(flat, colours);
  EXPECT_EQ(colours[0], 77);
  EXPECT_EQ(colours[1], 77);
  k.draw_pattern(flat, 76, 78, pattern, recon);
  EXPECT_EQ(pattern[0], 0);
  EXPECT_EQ(recon[5], 76);
  // Residues: rounding halves away from zero, the cap, and differences taken
  // modulo 256 (250 - 5 is -11 and 253 - 0 is -3 as signed bytes).
  uint8_t src[64] = {}, pred[64] = {};
  src[0] = 6, src[1] = 5, pred[2] = 2, src[3] = 253, src[4] = 250, pred[4] = 5, src[5] = 127;
  int8_t residue[64];
  EXPECT_EQ(k.quantise_residue(src, pred, 2, residue, recon), 6);
  EXPECT_EQ(residue[0], 8);
  EXPECT_EQ(residue[1], 4);
  EXPECT_EQ(residue[2], -4);
  EXPECT_EQ(residue[3], -4);
  EXPECT_EQ(residue[4], -12);
  EXPECT_EQ(residue[5], 124);
  EXPECT_EQ(recon[4], 249);
  EXPECT_EQ(recon[3], 252);
  EXPECT_EQ(k.quantise_residue(src, src, 0, residue, recon), 0);
}

}  // namespace
}  // namespace dova
