/*
 * Predicts, pixel by pixel, what a YUV conversion writes into a destination buffer, using
 * fixed-point formulas rather than lookup tables. ReferenceRect decides which columns of which
 * rows take the vector formulas, from a lead-in count, groups of four and row pairing, and hands
 * each row to Row. Row reads Y, U, V and alpha from the TestPicture and stores pixels through Put,
 * which repeats them across or down as the mode requires. ReferenceBlocks converts only the
 * 16-pixel blocks marked in a change map, then converts the right and bottom remainders in full
 * through ReferenceRect. ColourTablesFor is consulted only for 16-bit layouts and the vector grey
 * constants.
 */
#include "convert_reference.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "blit/colour_tables.h"

namespace dova {
namespace {

int Sat(int x) { return std::clamp(x, 0, 255); }
// 38154/32768 is about 1.164. At y = 235 this gives 219·38154/32768 = 254, not 255.
int PlainLuma(int y) { return std::clamp(y - 16, 0, 219) * 38154 / 32768; }
// No upper clamp here: y = 235 gives 254, y = 255 gives 278, so callers clamp.
int VectorLumaRef(int y) { return std::max(y - 16, 0) * 4 * 19077 / 65536; }
// At y = 128 the result is 255·112/219 = 130.
int GreyRef(int y) { return y <= 16 ? 0 : (y >= 235 ? 255 : 255 * (y - 16) / 219); }

int Code(uint32_t flags) { return static_cast<int>(flags & 15); }
// The low four flag bits hold the format code and bits 28–30 hold the mode.
int Mode(uint32_t flags) { return static_cast<int>((flags >> 28) & 7); }
int Bpp(int code) { return static_cast<int>(BytesPerPixelOfFormat(static_cast<uint32_t>(code))); }
bool Packed(int code) { return code == 13 || code == 14; }

uint32_t Pack16(int code, int b, int g, int r) {
  const ColourTables& t = ColourTablesFor(code, false);  // the code's 16-bit layout
  const int ch[3] = {b, g, r};
  uint32_t w = 0;
  // Keeps each channel's top bits: with 5 bits at shift 11, 255 becomes 31 << 11 = 0xF800.
  for (int c = 0; c < 3; ++c) w |= static_cast<uint32_t>(ch[c] >> (8 - t.layout[c].bits)) << t.layout[c].shift;
  return w;
}

// One RGB or 16-bit pixel as its little-endian bytes.
uint32_t Pixel(const ReferenceCall& k, int y, int u, int v, int a, bool vec) {
  const int code = Code(k.flags);
  const bool grey = k.flags & kGrayscaleFlag;
  uint32_t w;
  if (grey) {
    if (Bpp(code) >= 3) {
      w = static_cast<uint32_t>(vec ? std::min(VectorLumaRef(y), 255) : GreyRef(y)) * 0x010101u;
    } else if (vec) {
      const ColourTables& t = ColourTablesFor(code, false);
      // Scaled luma is capped at 0x7FFF minus the channel clamp. Multiplying by the channel unit
      // copies it into every field, and the low 16 bits are kept.
      const int g = std::min((std::max(y - 16, 0) * t.mmx_luma_scale16) >> 16, 0x7FFF - t.mmx_channel_clamp);
      w = static_cast<uint32_t>(g * t.mmx_channel_unit) & 0xFFFF;
    } else {
      const int g = GreyRef(y);
      w = Pack16(code, g, g, g);
    }
  } else {
    const int l = vec ? VectorLumaRef(y) : PlainLuma(y);
    // The quotients truncate toward zero: u = 127 gives −66101/32768 = −2.
    int b = Sat(l + 66101 * (u - 128) / 32768);
    const int g = Sat(l + 12837 * (128 - u) / 32768 + 26639 * (128 - v) / 32768);
    int r = Sat(l + 52299 * (v - 128) / 32768);
    if (k.flags & kChromaSwapFlag) std::swap(b, r);
    if (Bpp(code) >= 3) {
      // Codes 2, 4 and 6 put red in the lowest byte.
      const bool rev = code == 2 || code == 4 || code == 6;
      w = rev ? static_cast<uint32_t>(b << 16 | g << 8 | r) : static_cast<uint32_t>(r << 16 | g << 8 | b);
    } else {
      w = Pack16(code, b, g, r);
    }
  }
  // Alpha placement: a full byte on top for codes 5 and 6, its high nibble at bits 12–15 for code
  // 7, and its top bit at bit 15 for code 8.
  if (k.with_alpha && (code == 5 || code == 6)) w |= static_cast<uint32_t>(a) << 24;
  if (k.with_alpha && code == 7) w |= static_cast<uint32_t>(a & 0xF0) << 8;
  if (k.with_alpha && code == 8) w |= static_cast<uint32_t>(a & 0x80) << 8;
  return w;
}

struct Geometry {
  int mode, bpp, k, rowf;
  bool tall;
  int fy, fh;
  uint8_t* first;
};

Geometry MakeGeometry(const ReferenceCall& c) {
  Geometry g;
  g.mode = Mode(c.flags);
  g.bpp = Bpp(Code(c.flags));
  // Modes 3–5 double each pixel across. Modes 1 and 4 write each row twice. Modes 2, 5 and 6
  // advance two rows but write one. Mode 6 converts half the rows, from every other picture row.
  g.k = (g.mode >= 3 && g.mode <= 5) ? 2 : 1;
  g.tall = g.mode == 1 || g.mode == 4;
  g.rowf = (g.mode == 0 || g.mode == 3 || g.mode == 7) ? 1 : 2;
  g.fy = g.mode == 6 ? c.src_y / 2 : c.src_y;
  g.fh = g.mode == 6 ? c.src_h / 2 : c.src_h;
  g.first = c.dest + g.bpp * c.dest_x + c.pitch * c.dest_y;
  return g;
}

void Put(uint8_t* at, uint32_t w, int bytes, bool wide, bool tall, ptrdiff_t pitch) {
  // Stores the first `bytes` bytes of w, once or twice across and down.
  for (int t = 0; t < (tall ? 2 : 1); ++t)
    for (int x = 0; x < (wide ? 2 : 1); ++x) std::memcpy(at + t * pitch + x * bytes, &w, bytes);
}

// Converted row r, columns [j0, j1) of the rectangle; those in [g0, g1) with
// the vector formulas.
void Row(const ReferenceCall& c, const Geometry& g, int r, int j0, int j1, int g0, int g1) {
  const TestPicture& p = *c.pic;
  const int q = g.fy + r;
  const int pr = g.mode == 6 ? 2 * q : q;
  // Chroma is subsampled vertically: q = 3 reads chroma row 1, and in mode 6 chroma row 2 for
  // picture row 6.
  const int cr = g.mode == 6 ? 2 * (q / 2) : q / 2;
  uint8_t* row = g.first + r * g.rowf * c.pitch;
  const int code = Code(c.flags);
  const bool grey = c.flags & kGrayscaleFlag;
  const bool swap = c.flags & kChromaSwapFlag;
  if (Packed(code)) {
    auto word = [&](int y0, int y1, int cc) {
      int u = grey ? 128 : p.U(cr, cc), v = grey ? 128 : p.V(cr, cc);
      if (swap) std::swap(u, v);
      // From the low byte up, code 14 is U Y0 V Y1 and code 13 is Y0 U Y1 V.
      return code == 14 ? static_cast<uint32_t>(u | y0 << 8 | v << 16 | y1 << 24)
                        : static_cast<uint32_t>(y0 | u << 8 | y1 << 16 | v << 24);
    };
    if (g.k == 2) {
      for (int j = j0; j < j1; ++j) {
        const int y = p.Y(pr, c.src_x + j);
        Put(row + 4 * j, word(y, y, (c.src_x + j) / 2), 4, false, g.tall, c.pitch);
      }
    } else {
      // Two source pixels per word, so an odd final column is not written.
      for (int j = j0; j + 1 < j1; j += 2)
        Put(row + 2 * j, word(p.Y(pr, c.src_x + j), p.Y(pr, c.src_x + j + 1), c.src_x / 2 + j / 2), 4,
            false, g.tall, c.pitch);
    }
    return;
  }
  for (int j = j0; j < j1; ++j) {
    const int col = c.src_x + j;
    const int a = c.with_alpha ? p.A(pr, col) : 0;
    const uint32_t w = Pixel(c, p.Y(pr, col), p.U(cr, col / 2), p.V(cr, col / 2), a,
                             c.vector && j >= g0 && j < g1);
    Put(row + g.bpp * g.k * j, w, g.bpp, g.k == 2, g.tall, c.pitch);
  }
}

}  // namespace

void ReferenceRect(const ReferenceCall& c) {
  const Geometry g = MakeGeometry(c);
  const int code = Code(c.flags);
  const bool grey = c.flags & kGrayscaleFlag;
  const unsigned m = static_cast<unsigned>(reinterpret_cast<uintptr_t>(c.dest) & 3);
  int shift = 0;
  if (g.bpp == 2 && m == 2) shift = 1;
  if (g.bpp == 3) shift = m == 0 ? 0 : 4 - static_cast<int>(m);
  // Lead-in is the number of pixels until dest_x + shift is a multiple of 4. For example, 2 bytes
  // per pixel, address ≡ 2 mod 4 and dest_x = 5 give shift 1 and (−6) & 3 = 2. The source-aligned
  // choice takes 1 when src_x is odd.
  int lead_a = (-(c.dest_x + shift)) & 3, lead_b = c.src_x & 1;
  if (Packed(code)) lead_a = lead_b = 0;
  const int lead = std::min(c.lead_in == LeadInChoice::kAlignSource ? lead_b : lead_a, c.src_w);
  const bool eight = grey ? g.bpp >= 3 : Packed(code);
  int n = (c.src_w - lead) >> 2;
  // Groups of four follow the lead-in, and the eight-pixel kinds keep an even count: width 30 with
  // lead 2 gives 7 groups, rounded to 6, so columns 2–25 are vector.
  if (eight) n &= ~1;
  const int start = g.fy & 1;
  for (int r = 0; r < g.fh; ++r) {
    // Only rows in complete pairs counted from an even field row are vector. With fy = 1 and fh =
    // 4, rows 1 and 2 are paired while rows 0 and 3 stay plain.
    const bool paired = r >= start && start + (r - start) / 2 * 2 + 1 < g.fh;
    Row(c, g, r, 0, c.src_w, paired ? lead : 0, paired ? lead + 4 * n : 0);
  }
}

void ReferenceBlocks(const ReferenceCall& c, const uint8_t* map, int across) {
  const Geometry g = MakeGeometry(c);
  // Mode 6 needs 32-row alignment because one field block spans 32 picture rows.
  if (c.src_x % 16 || c.src_y % (g.mode == 6 ? 32 : 16)) {
    ReferenceRect(c);
    return;
  }
  const int fo = g.mode == 6 ? across : 0;
  const int stride = g.mode == 6 ? 2 * across : across;
  // In mode 6 a block counts as changed if either of its two map rows is set.
  auto changed = [&](const uint8_t* m, int j) { return m[j] || (fo && m[fo + j]); };
  auto block = [&](int by, int col, int width) {
    for (int r = by; r < by + 16; ++r) Row(c, g, r, col, col + width, col, col + width);
  };
  const uint8_t* m = map + (g.fy / 16) * stride + c.src_x / 16;
  for (int by = 0; by + 16 <= g.fh; by += 16, m += stride) {
    int bx = 0, j = 0;
    // Two changed neighbours make one 32-wide run; otherwise each changed block is converted
    // alone.
    for (; bx + 32 <= c.src_w; bx += 32, j += 2) {
      if (changed(m, j) && changed(m, j + 1)) block(by, bx, 32);
      else if (changed(m, j)) block(by, bx, 16);
      else if (changed(m, j + 1)) block(by, bx + 16, 16);
    }
    if (bx + 16 <= c.src_w && changed(m, j)) block(by, bx, 16);
  }
  const int full_w = c.src_w & ~15;
  // Columns past the last whole block are converted in full, with the destination moved by k per
  // column.
  if (full_w < c.src_w) {
    ReferenceCall s = c;
    s.src_x += full_w;
    s.src_w -= full_w;
    s.dest_x += g.k * full_w;
    ReferenceRect(s);
  }
  const int full_h = g.fh & ~15;
  // Rows below the last whole block are converted in full. In mode 6 the row counts are turned
  // back into picture rows, and the destination moves rowf rows per converted row.
  if (full_h < g.fh) {
    const int m6 = g.mode == 6 ? 2 : 1;
    ReferenceCall s = c;
    s.src_y += m6 * full_h;
    s.src_h = m6 * (g.fh - full_h);
    s.dest_y += g.rowf * full_h;
    ReferenceRect(s);
  }
}

}  // namespace dova
