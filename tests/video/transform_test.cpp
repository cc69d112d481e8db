// Quantiser tables and the inverse transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

#include "video/inverse_transform.h"
#include "video/quant_tables.h"

namespace dova {
namespace {

TEST(QuantTables, TellingRowsAndCorrections) {
  const QuantTables& t = GetQuantTables();
  const int32_t intra0_row0[8] = {65536, 90901, 85627, 91511, 65536, 61146, 48768, 24862};
  const int32_t intra0_row7[8] = {51984, 72104, 85638, 74415, 63285, 61265, 42200, 25879};
  const int32_t intra15_row0[8] = {2883584, 3999646, 3767584, 4026499, 2883584, 2690421, 2145804, 1093921};
  const int32_t inter0_row0[8] = {65536, 96582, 90979, 86695, 73728, 57928, 42118, 21472};
  const int32_t inter0_row7[8] = {31642, 43889, 44296, 39865, 33903, 27525, 18960, 10289};
  const int32_t inter15_row0[8] = {2883584, 4249624, 4003058, 3814578, 3244032, 2548820, 1853194, 944750};
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(t.intra[0][c], intra0_row0[c]);
    EXPECT_EQ(t.intra[0][56 + c], intra0_row7[c]);
    EXPECT_EQ(t.intra[15][c], intra15_row0[c]);
    EXPECT_EQ(t.inter[0][c], inter0_row0[c]);
    EXPECT_EQ(t.inter[0][56 + c], inter0_row7[c]);
    EXPECT_EQ(t.inter[15][c], inter15_row0[c]);
  }
  EXPECT_EQ(kIntraQuantCorrectionCount, 46);
  EXPECT_EQ(kInterQuantCorrectionCount, 38);
  // Inter q = 0, position 18: the rule gives 146838.497 and the stored value is one more.
  EXPECT_EQ(t.inter[0][18], 146839);
}

TEST(InverseTransform, DcOnlyBlocks) {
  const QuantTables& t = GetQuantTables();
  int16_t coefficients[64] = {};
  uint8_t out[64];
  coefficients[0] = 1024;
  InverseTransformPut(out, 8, coefficients, t.intra[0]);
  for (uint8_t v : out) EXPECT_EQ(v, 128);
  coefficients[0] = 0;
  InverseTransformPut(out, 8, coefficients, t.intra[0]);
  for (uint8_t v : out) EXPECT_EQ(v, 0);
  // The shortcut for DC-only blocks equals the full transform for any DC and table.
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    coefficients[0] = static_cast<int16_t>(rng());
    const uint32_t q = rng() % 16;
    const int32_t* factors = i & 1 ? t.inter[q] : t.intra[q];
    int32_t full[64];
    InverseTransform(coefficients, factors, full);
    for (int32_t v : full) ASSERT_EQ(v, DcOnlyOutput(coefficients[0], factors[0]));
  }
}

TEST(InverseTransform, AddWrapsModulo256) {
  // A block whose output is -3 everywhere, added to a prediction of 1, gives 254.
  const QuantTables& t = GetQuantTables();
  int16_t coefficients[64] = {};
  coefficients[0] = -24;  // (-24 * 65536) >> 11 = -768; (-768 + 127) >> 8 = -3
  int32_t out[64];
  InverseTransform(coefficients, t.inter[0], out);
  ASSERT_EQ(out[0], -3);
  uint8_t prediction[64];
  for (uint8_t& p : prediction) p = 1;
  uint8_t target[64];
  InverseTransformAdd(target, 8, coefficients, t.inter[0], prediction);
  for (uint8_t v : target) EXPECT_EQ(v, 254);
}

TEST(InverseTransform, SingleCoefficientFollowsTheButterfly) {
  // Coefficient at raster 1 (row 0, column 1) of 64 with factor 2048 gives d = 64
  // in one column; the row butterfly spreads it with the odd outputs.
  int32_t factors[64];
  for (int32_t& f : factors) f = 2048;
  int16_t coefficients[64] = {};
  coefficients[1] = 256;
  int32_t out[64];
  InverseTransform(coefficients, factors, out);
  // t1 = 256: S = 256, U = (256 * 3784) >> 11 = 473, o1 = 0 - 256 + 473 = 217,
  // o2 = ((256 * 2896) >> 11) - 217 = 145, o3 = ((256 * 2217) >> 11) - 473 + 145 = -51.
  const int32_t y[8] = {256, 217, 145, 51, -51, -145, -217, -256};
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k) EXPECT_EQ(out[8 * r + k], (y[k] + 127) >> 8) << r << "," << k;
}

TEST(InverseTransform, ScaledPutDrawsTwoByTwoSquaresAndCutsRows) {
  const QuantTables& t = GetQuantTables();
  std::mt19937 rng(3);
  int16_t coefficients[64];
  for (int16_t& c : coefficients) c = static_cast<int16_t>(static_cast<int>(rng() % 64) - 32);
  uint8_t plain[64];
  InverseTransformPut(plain, 8, coefficients, t.intra[2]);
  uint8_t scaled[20 * 16];
  std::fill(std::begin(scaled), std::end(scaled), 0xEE);
  InverseTransformPutScaled(scaled, 20, coefficients, t.intra[2], 10);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(scaled[20 * y + x], y < 10 && x < 16 ? plain[8 * (y / 2) + x / 2] : 0xEE) << x << "," << y;
}

TEST(InverseTransform, HostileCoefficientsAreDefined) {
  // Products beyond 32 bits wrap instead of being undefined (checked by the
  // sanitizer build).
  const QuantTables& t = GetQuantTables();
  int16_t coefficients[64];
  for (int i = 0; i < 64; ++i) coefficients[i] = i & 1 ? -32768 : 32767;
  int32_t out[64];
  InverseTransform(coefficients, t.intra[15], out);
  uint8_t prediction[64] = {};
  uint8_t target[64];
  InverseTransformAdd(target, 8, coefficients, t.inter[15], prediction);
  uint8_t scaled[256];
  InverseTransformPutScaled(scaled, 16, coefficients, t.intra[15]);
  SUCCEED();
}

}  // namespace
}  // namespace dova
