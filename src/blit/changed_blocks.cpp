// ConvertChangedBlocks: only the 16 x 16 blocks the decoder marked, two block
// columns at a time, then the strips at the right and bottom edges that no
// whole block covers.
#include "blit/driver.h"
#include "blit/pixels.h"
#include "blit/rows_setup.h"

namespace dova {

void ConvertChangedBlocks(Converter& converter, const ConvertArgs& a, const uint8_t* change_map,
                          int blocks_across, const BlitterTable& table) {
  const FieldGeometry geo = MakeFieldGeometry(a);
  // Blocks are addressed from the map's origin: a rectangle that does not
  // start on a block (a map row pair in field mode) is converted whole.
  const int row_unit = geo.mode == 6 ? 32 : 16;
  if (!change_map || a.src_x % 16 || a.src_y % row_unit || blocks_across <= 0) {
    ConvertRect(converter, a, table);
    return;
  }
  if (a.src_w <= 0 || geo.src_h <= 0) return;

  ConversionCursor c;
  Selection sel;
  SelectRoutines(converter, a.flags, geo.pitch, 32, geo.src_h, table, c, sel);
  const RowPointers rows = MakeRowPointers(a, geo, table, sel);
  const ptrdiff_t column_bytes = static_cast<ptrdiff_t>(table.bytes_per_pixel) * sel.width_factor;

  // In field mode a band of 16 converted rows spans two map rows.
  const ptrdiff_t field_offset = geo.mode == 6 ? blocks_across : 0;
  const ptrdiff_t across = geo.mode == 6 ? 2 * static_cast<ptrdiff_t>(blocks_across) : blocks_across;
  auto changed = [&](const uint8_t* m, int j) {
    return m[j] != 0 || (field_offset && m[field_offset + j] != 0);
  };
  auto block = [&](int band_row, int col, int width) {
    for (int p = 0; p < 8; ++p) {
      rows.Point(c, band_row + 2 * p, a.src_x + col, column_bytes * col, true);
      RunGroup(sel, c, width / 4, false);
    }
  };

  const uint8_t* m = change_map + (geo.src_y / 16) * across + a.src_x / 16;
  for (int by = 0; by + 16 <= geo.src_h; by += 16, m += across) {
    int bx = 0;
    int j = 0;
    for (; bx + 32 <= a.src_w; bx += 32, j += 2) {
      const int code = (changed(m, j) ? 1 : 0) | (changed(m, j + 1) ? 2 : 0);
      if (code == 3)
        block(by, bx, 32);
      else if (code == 1)
        block(by, bx, 16);
      else if (code == 2)
        block(by, bx + 16, 16);
    }
    if (bx + 16 <= a.src_w && changed(m, j)) block(by, bx, 16);
  }

  const int full_w = a.src_w & ~15;
  if (full_w < a.src_w) {
    ConvertArgs strip = a;
    strip.src_x += full_w;
    strip.src_w -= full_w;
    strip.dest_x += sel.width_factor * full_w;
    ConvertRect(converter, strip, table);
  }
  const int full_h = geo.src_h & ~15;
  if (full_h < geo.src_h) {
    const int m6 = geo.mode == 6 ? 2 : 1;  // picture rows per converted row
    const bool two_rows = geo.mode == 1 || geo.mode == 2 || geo.mode == 4 || geo.mode == 5 ||
                          geo.mode == 6;
    ConvertArgs strip = a;
    strip.src_y += m6 * full_h;
    strip.src_h = m6 * (geo.src_h - full_h);
    strip.dest_y += (two_rows ? 2 : 1) * full_h;
    ConvertRect(converter, strip, table);
  }
}

}  // namespace dova
