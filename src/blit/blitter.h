// The conversion routines of one destination format family, gathered in a
// BlitterTable, and the cursor they all work on.
#pragma once
#include <cstddef>
#include <cstdint>

#include "blit/simd/kernels.h"

namespace dova {

enum class Family {
  k32, k32Reversed, k32Alpha, k32ReversedAlpha, k24, k24Reversed,
  k16, k4444, k5551, kYuy2, kUyvy
};
constexpr int kFamilyCount = 11;

struct ColourTables;

// Where the routines read and write; every routine advances it.
struct ConversionCursor {
  uint8_t* d0 = nullptr;  // destination, first and second row of the pair
  uint8_t* d1 = nullptr;
  const uint8_t* y0 = nullptr;  // luma of the two rows
  const uint8_t* y1 = nullptr;
  const uint8_t* u = nullptr;  // chroma row shared by both rows
  const uint8_t* v = nullptr;
  const uint8_t* a0 = nullptr;  // alpha of the two rows (alpha families only)
  const uint8_t* a1 = nullptr;
  ptrdiff_t pitch = 0;          // the caller's pitch, before any doubling
  bool planes_swapped = false;  // u and v were exchanged for the chroma swap
  KernelParams kernel;          // for the vector group routines
  const VectorKernels* kernels = nullptr;  // their row kernels, chosen per call
  const ColourTables* tables = nullptr;    // the colour tables of this call
};

// Converts 4 x n pixels of both rows.
using GroupRoutine = void (*)(ConversionCursor& c, int n);
// Converts count pixels of the first row; x is the source column.
using SingleRowRoutine = void (*)(ConversionCursor& c, int x, int count);
// Converts count pixels of both rows; returns x + count.
using RowPairRoutine = int (*)(ConversionCursor& c, int count, int x);

struct GroupSlot {
  int log2_granularity;
  GroupRoutine routine;
};

enum GroupSlotIndex {
  kSlotEven, kSlotOdd, kSlotGrey,              // + kSlotWide for double width
  kSlotWide = 3,                               // + kSlotVector for the vector path
  kSlotVector = 6,
  kGroupSlots = 12
};

struct RowRoutines {
  SingleRowRoutine single;
  RowPairRoutine pair;
};

// Row routine pairs: normal, double width, double height, double both; each
// colour then grey.
enum RowSlotIndex { kRowNormal = 0, kRowWide = 2, kRowTall = 4, kRowBoth = 6, kRowSlots = 8 };

struct BlitterTable {
  int bytes_per_pixel;
  GroupSlot group[kGroupSlots];
  RowRoutines rows[kRowSlots];
  Family family;
};

const BlitterTable& TableFor(Family f);

}  // namespace dova
