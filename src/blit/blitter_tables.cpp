// The eleven BlitterTables. Families whose grey output is the same share their
// grey routines (reversed byte orders take them from the plain order); every
// alpha family keeps its own routines so that alpha reaches every pixel.
#include "blit/rows.h"

namespace dova {
namespace {

template <Family F, int kMode, bool kGrey>
constexpr RowRoutines Rows() {
  if constexpr (IsPacked(F))
    return {PackedRowSingle<F, kMode, kGrey>, PackedRowPair<F, kMode, kGrey>};
  else
    return {RowSingle<F, kMode, kGrey>, RowPair<F, kMode, kGrey>};
}

// Vector granularity (log2 pixels): the grey routines of the 24/32-bit
// families and the colour routines of packed YUV take 8 pixels at a time.
constexpr int VectorGranularity(Family f, bool grey) {
  if (grey) return BytesPerPixel(f) >= 3 ? 3 : 2;
  return IsPacked(f) ? 3 : 2;
}

// F supplies the colour routines, G (the same family or the one it shares
// with) the grey ones.
template <Family F, Family G>
BlitterTable MakeTable() {
  BlitterTable t{};
  t.bytes_per_pixel = BytesPerPixel(F);
  t.family = F;
  t.group[kSlotEven] = {2, PlainGroup<F, 0, false, 0>};
  t.group[kSlotOdd] = {2, PlainGroup<F, 0, false, 1>};
  t.group[kSlotGrey] = {2, PlainGroup<G, 0, true, 0>};
  t.group[kSlotWide + kSlotEven] = {2, PlainGroup<F, 1, false, 0>};
  t.group[kSlotWide + kSlotOdd] = {2, PlainGroup<F, 1, false, 1>};
  t.group[kSlotWide + kSlotGrey] = {2, PlainGroup<G, 1, true, 0>};
  const int colour_g = VectorGranularity(F, false);
  const int grey_g = VectorGranularity(G, true);
  t.group[kSlotVector + kSlotEven] = {colour_g, VectorGroup<F, false, false, 0>};
  t.group[kSlotVector + kSlotOdd] = {colour_g, VectorGroup<F, false, false, 1>};
  t.group[kSlotVector + kSlotGrey] = {grey_g, VectorGroup<G, false, true, 0>};
  t.group[kSlotVector + kSlotWide + kSlotEven] = {colour_g, VectorGroup<F, true, false, 0>};
  t.group[kSlotVector + kSlotWide + kSlotOdd] = {colour_g, VectorGroup<F, true, false, 1>};
  t.group[kSlotVector + kSlotWide + kSlotGrey] = {grey_g, VectorGroup<G, true, true, 0>};
  t.rows[kRowNormal] = Rows<F, 0, false>();
  t.rows[kRowNormal + 1] = Rows<G, 0, true>();
  t.rows[kRowWide] = Rows<F, 1, false>();
  t.rows[kRowWide + 1] = Rows<G, 1, true>();
  t.rows[kRowTall] = Rows<F, 2, false>();
  t.rows[kRowTall + 1] = Rows<G, 2, true>();
  t.rows[kRowBoth] = Rows<F, 3, false>();
  t.rows[kRowBoth + 1] = Rows<G, 3, true>();
  return t;
}

const BlitterTable g_tables[] = {
    MakeTable<Family::k32, Family::k32>(),
    MakeTable<Family::k32Reversed, Family::k32>(),
    MakeTable<Family::k32Alpha, Family::k32Alpha>(),
    MakeTable<Family::k32ReversedAlpha, Family::k32Alpha>(),
    MakeTable<Family::k24, Family::k24>(),
    MakeTable<Family::k24Reversed, Family::k24>(),
    MakeTable<Family::k16, Family::k16>(),
    MakeTable<Family::k4444, Family::k4444>(),
    MakeTable<Family::k5551, Family::k5551>(),
    MakeTable<Family::kYuy2, Family::kYuy2>(),
    MakeTable<Family::kUyvy, Family::kUyvy>(),
};

}  // namespace

const BlitterTable& TableFor(Family f) { return g_tables[static_cast<int>(f)]; }

}  // namespace dova
