// ConvertRect: a whole rectangle, row pair by row pair, each row split into
// a lead-in, a run of groups and a tail; and the timing of the two lead-ins.
#include <algorithm>

#include "blit/driver.h"
#include "blit/pixels.h"
#include "blit/rows_setup.h"
#include "blit/tsc.h"

namespace dova {
namespace {

// Lead-in A aligns the destination column to 4, lead-in B the source column
// to 2; the word keeps timing them against each other and settles on one.
void UpdateLeadIn(uint32_t& w, uint32_t elapsed) {
  if (!(w & 2)) {
    w = (elapsed << 8) | (w & 0xFD) | 2;  // an A time; next time B
    return;
  }
  const uint32_t c = (w >> 3) & 31;
  const uint32_t a_time = w >> 8;
  if (elapsed < a_time)
    w = c == 0 ? 3 : (c - 1) << 3;
  else
    w = c == 31 ? 1 : (c + 1) << 3;
}

int AlignmentShift(const uint8_t* dest, int bpp) {
  const unsigned m = static_cast<unsigned>(reinterpret_cast<uintptr_t>(dest) & 3);
  if (bpp == 2) return m == 2 ? 1 : 0;
  if (bpp == 3) return m == 3 ? 1 : (m == 2 ? 2 : (m == 1 ? 3 : 0));
  return 0;
}

}  // namespace

void ConvertRect(Converter& converter, const ConvertArgs& a, const BlitterTable& table) {
  if (a.src_w <= 0 || a.src_h <= 0) return;
  const FieldGeometry geo = MakeFieldGeometry(a);
  if (geo.src_h <= 0) return;

  ConversionCursor c;
  Selection sel;
  SelectRoutines(converter, a.flags, geo.pitch, a.src_w, geo.src_h, table, c, sel);
  const RowPointers rows = MakeRowPointers(a, geo, table, sel);
  const ptrdiff_t column_bytes = static_cast<ptrdiff_t>(table.bytes_per_pixel) * sel.width_factor;

  // The destination is addressed as if moved down to a 4-byte boundary (the
  // pixels land where they would anyway); only the lead-in length follows.
  const int shift = AlignmentShift(a.dest, table.bytes_per_pixel);
  int lead_a = static_cast<int>(static_cast<unsigned>(-(a.dest_x + shift)) & 3);
  int lead_b = a.src_x & 1;
  if (IsPacked(table.family)) lead_a = lead_b = 0;  // keep pixel pairs together
  lead_a = std::min(lead_a, a.src_w);
  lead_b = std::min(lead_b, a.src_w);

  uint32_t& w = *sel.lead_word;
  if (w & 1) w = w <= 8192 ? w + 4u * static_cast<uint32_t>(geo.src_h) : 128;
  if (w == 0) w = 128;
  const LeadInChoice pin = converter.lead_in;

  int r = 0;
  if (geo.src_y & 1) {
    rows.Point(c, 0, a.src_x, 0, false);
    sel.single(c, a.src_x, a.src_w);
    r = 1;
  }
  for (; r + 1 < geo.src_h; r += 2) {
    bool timing = false;
    uint32_t start = 0;
    int lead;
    if (pin != LeadInChoice::kMeasure) {
      lead = pin == LeadInChoice::kAlignSource ? lead_b : lead_a;
    } else if (!sel.align_suspended && lead_a != lead_b && !HasTimeStampCounter()) {
      lead = lead_a;
    } else {
      if (!sel.align_suspended && lead_a != lead_b && !(w & 1)) {
        w |= 4;
        timing = true;
        start = ReadTimeStamp();
      }
      lead = (w & 2) ? lead_b : lead_a;
    }
    int x = a.src_x;
    const int rest = a.src_w - lead;
    const int n = (rest >> 2) & ~(sel.granularity_mask >> 2);
    if (n > 0 && lead == 0 && !(x & 1) && sel.kernel) {
      // The row kernel directly, its rows built apart from the cursor; the
      // cursor only for a tail.
      sel.kernel(rows.Kernel(r, x, 0, sel.kernel_swap), 4 * n, c.kernel);
      if (rest - 4 * n > 0) rows.Point(c, r, x + 4 * n, column_bytes * 4 * n, true);
    } else {
      rows.Point(c, r, x, 0, true);
      if (lead > 0) x = sel.pair(c, lead, x);
      if (n > 0) RunGroup(sel, c, n, x & 1);
    }
    if (rest - 4 * n > 0) sel.pair(c, rest - 4 * n, x + 4 * n);
    if (timing) UpdateLeadIn(w, ReadTimeStamp() - start);
  }
  if (r < geo.src_h) {
    rows.Point(c, r, a.src_x, 0, false);
    sel.single(c, a.src_x, a.src_w);
  }
}

}  // namespace dova
