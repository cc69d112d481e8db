/*
 * Builds the dequantisation tables. Each factor is 65536 times the quantiser scale, the frequency
 * weight and the axis scales of its row and column, computed in long double and rounded. The
 * listed corrections then add one to chosen entries. GetQuantTables builds the intra and inter
 * sets once and returns the same object after that.
 */
#include "video/quant_tables.h"

#include <cmath>
#include <numbers>

namespace dova {
namespace {

// Quantiser scale of q = 0 to 15, in sixths (1, 4/3, 5/3, 2, 8/3, 7/2, 4, ...).
constexpr int kScaleSixths[16] = {6, 8, 10, 12, 16, 21, 24, 30, 36, 48, 72, 102, 132, 168, 204, 264};

// Frequency weights in sixteenths, raster order.
constexpr uint8_t kIntraWeights[64] = {
    16, 16, 16, 19, 16, 19, 22, 22, 22, 22, 26, 24, 26, 22, 22, 27,
    27, 27, 26, 26, 26, 29, 29, 29, 27, 27, 27, 26, 34, 34, 34, 29,
    29, 29, 27, 27, 37, 34, 34, 32, 32, 29, 29, 38, 37, 35, 35, 34,
    35, 40, 40, 40, 38, 38, 48, 48, 46, 46, 58, 56, 56, 69, 69, 83,
};
constexpr uint8_t kInterWeights[64] = {
    16, 17, 17, 18, 18, 18, 19, 19, 19, 19, 20, 20, 20, 20, 20, 21,
    21, 21, 21, 21, 21, 22, 22, 22, 22, 22, 22, 22, 23, 23, 23, 23,
    23, 23, 23, 23, 24, 24, 24, 25, 24, 24, 24, 25, 26, 26, 26, 26,
    25, 27, 27, 27, 27, 27, 28, 28, 28, 28, 30, 30, 30, 31, 31, 33,
};

// a(0) = 1, a(k) = sqrt(2) cos(k pi / 16).
long double AxisScale(int k) {
  // A(0) = 1 keeps the DC row and column at the unscaled factor; the other indices fold the
  // transform's input scaling into the table.
  if (k == 0) return 1.0L;
  return std::sqrt(2.0L) * std::cos(k * std::numbers::pi_v<long double> / 16.0L);
}

void BuildTable(int32_t (&table)[16][64], const uint8_t (&weights)[64], const QuantCorrection* corrections,
                int correction_count) {
  for (int q = 0; q < 16; ++q) {
    for (int i = 0; i < 64; ++i) {
      // Row i / 8 and column i % 8 each give an axis scale; e.g. q 0 at i 0 gives 65536 * 6 / 6 *
      // 16 / 16 = 65536, and q 3 (12 sixths) doubles it to 131072.
      long double v = 65536.0L * kScaleSixths[q] / 6.0L * weights[i] / 16.0L * AxisScale(i / 8) * AxisScale(i % 8);
      // std::lround rounds halves away from zero.
      table[q][i] = static_cast<int32_t>(std::lround(v));
    }
  }
  // Corrections apply after all 16 × 64 entries are built, each adding one to table[q][position].
  for (int k = 0; k < correction_count; ++k) table[corrections[k].q][corrections[k].position] += 1;
}

QuantTables BuildQuantTables() {
  QuantTables t;
  BuildTable(t.intra, kIntraWeights, kIntraQuantCorrections, kIntraQuantCorrectionCount);
  BuildTable(t.inter, kInterWeights, kInterQuantCorrections, kInterQuantCorrectionCount);
  return t;
}

}  // namespace

const QuantCorrection kIntraQuantCorrections[] = {
    {5, 33},  {6, 48},  {6, 53},  {7, 10},  {7, 21},  {7, 42},  {9, 8},   {9, 24},  {9, 35},  {10, 25},
    {10, 48}, {11, 2},  {11, 6},  {11, 20}, {11, 24}, {11, 28}, {11, 33}, {11, 35}, {12, 37}, {12, 40},
    {12, 51}, {12, 59}, {13, 2},  {13, 11}, {13, 12}, {13, 20}, {13, 29}, {13, 31}, {13, 48}, {13, 60},
    {14, 1},  {14, 10}, {14, 11}, {14, 17}, {14, 18}, {14, 19}, {14, 21}, {14, 25}, {14, 26}, {14, 29},
    {14, 42}, {15, 21}, {15, 42}, {15, 44}, {15, 46}, {15, 48},
};
// The count is computed here because the header declares the array without a bound, so other files
// cannot take its size.
const int kIntraQuantCorrectionCount = sizeof(kIntraQuantCorrections) / sizeof(kIntraQuantCorrections[0]);

const QuantCorrection kInterQuantCorrections[] = {
    {0, 18},  {1, 27},  {3, 33},  {4, 34},  {7, 18},  {8, 33},  {9, 34},  {9, 61},  {10, 3},  {10, 37},
    {10, 40}, {11, 13}, {11, 16}, {11, 18}, {11, 20}, {11, 25}, {11, 43}, {12, 14}, {12, 19}, {12, 26},
    {12, 30}, {12, 33}, {13, 43}, {13, 48}, {13, 49}, {14, 10}, {14, 19}, {14, 22}, {14, 26}, {14, 33},
    {14, 54}, {15, 12}, {15, 17}, {15, 22}, {15, 25}, {15, 27}, {15, 41}, {15, 55},
};
const int kInterQuantCorrectionCount = sizeof(kInterQuantCorrections) / sizeof(kInterQuantCorrections[0]);

const QuantTables& GetQuantTables() {
  // A function-local static is initialised on the first call only; later calls return the same
  // tables.
  static const QuantTables tables = BuildQuantTables();
  return tables;
}

}  // namespace dova
