// ConvertChangedBlocks: only the 16 x 16 blocks the decoder marked, each run
// of neighbouring changed blocks of a block row as one span (the row kernels
// work best on long runs), then the strips at the right and bottom edges that
// no whole block covers.
#include <cstring>

#include "blit/driver.h"
#include "blit/pixels.h"
#include "blit/rows_setup.h"

namespace dova {
namespace {

constexpr int kMaxRuns = 64;

// The map bytes of the eight blocks from j on, both map rows ORed in field
// mode (field_offset non-zero): a byte is non-zero where its block changed.
uint64_t MapWord(const uint8_t* m, ptrdiff_t field_offset, int j) {
  uint64_t w;
  std::memcpy(&w, m + j, 8);
  if (field_offset) {
    uint64_t second;
    std::memcpy(&second, m + field_offset + j, 8);
    w |= second;
  }
  return w;
}

bool HasZeroByte(uint64_t w) {
  return ((w - 0x0101010101010101u) & ~w & 0x8080808080808080u) != 0;
}

// Converts the band of 16 rows from band_row in the given runs of columns
// (source columns relative to src_x, widths in pixels), one row pair at a
// time across every run. Without doubling on the vector path the band
// kernel converts the whole band in one call.
void ConvertRuns(Selection& sel, ConversionCursor& c, const RowPointers& rows, int band_row, int src_x,
                 ptrdiff_t column_bytes, const int* first, const int* width, int runs) {
  if (sel.band) {
    sel.band(rows.Kernel(band_row, src_x, 0, sel.kernel_swap), {first, width, runs}, 8, rows.Steps(), c.kernel);
    return;
  }
  for (int p = 0; p < 8; ++p) {
    const int r = band_row + 2 * p;
    for (int k = 0; k < runs; ++k) {
      const int col = src_x + first[k];
      // The scattered runs give the processor's own prefetching little to go
      // on: ask for the next row pair's samples now.
      if (p < 7) {
        const uint8_t* next = rows.y + (rows.src_y + r + 2) * rows.stride + col;
        for (int x = 0; x < width[k]; x += 64) {
          __builtin_prefetch(next + x);
          __builtin_prefetch(next + rows.stride + x);
        }
      }
      rows.Point(c, r, col, column_bytes * first[k], true);
      RunGroup(sel, c, width[k] / 4, false);
    }
  }
}

}  // namespace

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
  SelectRoutines(converter, a.flags, geo.pitch, a.src_w, geo.src_h, table, c, sel);
  const RowPointers rows = MakeRowPointers(a, geo, table, sel);
  const ptrdiff_t column_bytes = static_cast<ptrdiff_t>(table.bytes_per_pixel) * sel.width_factor;

  // In field mode a band of 16 converted rows spans two map rows.
  const ptrdiff_t field_offset = geo.mode == 6 ? blocks_across : 0;
  const ptrdiff_t across = geo.mode == 6 ? 2 * static_cast<ptrdiff_t>(blocks_across) : blocks_across;
  auto changed = [&](const uint8_t* m, int j) {
    return m[j] != 0 || (field_offset && m[field_offset + j] != 0);
  };
  // The runs of one block row, then each row pair across all of them: the
  // destination is written row after row, from left to right. The map is
  // read eight blocks at a time where a whole word is unchanged or changed.
  const int blocks = a.src_w / 16;
  int first[kMaxRuns], width[kMaxRuns];
  const uint8_t* m = change_map + (geo.src_y / 16) * across + a.src_x / 16;
  for (int by = 0; by + 16 <= geo.src_h; by += 16, m += across) {
    int runs = 0;
    for (int j = 0;;) {
      while (j + 8 <= blocks && MapWord(m, field_offset, j) == 0) j += 8;
      while (j < blocks && !changed(m, j)) ++j;
      if (j == blocks) break;
      if (runs == kMaxRuns) {
        ConvertRuns(sel, c, rows, by, a.src_x, column_bytes, first, width, runs);
        runs = 0;
      }
      first[runs] = 16 * j;
      while (j + 8 <= blocks && !HasZeroByte(MapWord(m, field_offset, j))) j += 8;
      while (j < blocks && changed(m, j)) ++j;
      width[runs] = 16 * j - first[runs];
      ++runs;
    }
    if (runs > 0) ConvertRuns(sel, c, rows, by, a.src_x, column_bytes, first, width, runs);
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
