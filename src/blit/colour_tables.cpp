/*
 * Builds and hands out the read-only lookup tables that the pixel routines index, one set per
 * destination format code and chroma order. BuildCommon fills the luma scale, chroma offset and
 * clamp tables, and SwapChroma then exchanges the U and V tables for swapped sets. BuildFormat
 * adds the per-code 16-bit packing, alpha and grey tables. ColourTablesFor keys up to 32 sets by
 * the code's low four bits plus the swap flag, and builds each set under its own once flag, so a
 * set is complete before any caller sees it.
 */
#include "blit/colour_tables.h"

#include <cstring>
#include <memory>
#include <mutex>

namespace dova {
namespace {

// One 16-bit layout: the width and shift of the blue, green and red channels, plus three constants
// copied unchanged into the vector fields of ColourTables.
struct FormatRow {
  int code;
  PackChannel blue, green, red;
  uint16_t unit, scale16, clamp;
};

constexpr FormatRow kFormatRows[] = {
    {7, {4, 0}, {4, 4}, {4, 8}, 0x0111, 0x12A1, 0x7FF0},
    {8, {5, 0}, {5, 5}, {5, 10}, 0x0421, 0x2542, 0x7FE0},
    {9, {5, 0}, {5, 5}, {5, 10}, 0x0421, 0x2542, 0x7FE0},
    {10, {5, 0}, {6, 5}, {5, 11}, 0x0841, 0x2542, 0x7FE0},
    {11, {6, 0}, {5, 6}, {5, 11}, 0x0842, 0x2542, 0x7FE0},
    {12, {6, 0}, {6, 6}, {4, 12}, 0x1104, 0x12A1, 0x7FF0},
};

void BuildCommon(ColourTables& t) {
  for (int i = 0; i < 256; ++i) {
    t.luma_scale[i] = LumaScaleOf(i);
    t.luma_scale_x4[i] = t.luma_scale[i] * 4;
    t.chroma[kBlueU][i] = ChromaBlueOffset(i);
    t.chroma[kGreenV][i] = ChromaGreenVOffset(i);
    t.chroma[kGreenU][i] = ChromaGreenUOffset(i);
    t.chroma[kRedV][i] = ChromaRedOffset(i);
    for (int k = 0; k < 4; ++k) {
      // The pair tables repeat the low 16 bits of each offset in both halves, so one 32-bit add
      // adjusts two 16-bit lanes; an offset of -5 becomes 0xFFFBFFFB.
      const uint32_t low = static_cast<uint32_t>(t.chroma[k][i]) & 0xFFFFu;
      t.chroma[k + 4][i] = static_cast<int32_t>(low * 0x10001u);
    }
  }
  // Zeroing first leaves every negative index reading 0, so a luma plus chroma sum below zero
  // clamps to 0, while indices 256 to 511 read 255.
  std::memset(t.clamp.storage, 0, sizeof t.clamp.storage);
  int32_t* c = t.clamp.At();
  for (int i = 0; i < 256; ++i) {
    c[i] = i;
    c[256 + i] = 255;
  }
  // Each entry points into the clamp table at that luma value, so the chroma offset used as the
  // index yields the clamped channel: luma 100 with offset -120 reads c[-20], which is 0.
  for (int i = 0; i < 256; ++i) t.luma_clamp_entry[i] = c + t.luma_scale[i];
}

// The swapped order reads U where V was and V where U was.
void SwapChroma(ColourTables& t) {
  // The partners swap in both directions, so copying in place would overwrite kRedV before kBlueU
  // reads it.
  int32_t built[kChromaTableCount][256];
  std::memcpy(built, t.chroma, sizeof built);
  static constexpr int kPartner[4] = {kRedV, kGreenU, kGreenV, kBlueU};
  for (int k = 0; k < 4; ++k) {
    std::memcpy(t.chroma[k], built[kPartner[k]], sizeof t.chroma[k]);
    std::memcpy(t.chroma[k + 4], built[kPartner[k] + 4], sizeof t.chroma[k]);
  }
}

void FillPack(ClampedTable& table, ClampedTable& pair, PackChannel ch) {
  std::memset(table.storage, 0, sizeof table.storage);
  std::memset(pair.storage, 0, sizeof pair.storage);
  const uint32_t mask = ch.bits ? ((1u << ch.bits) - 1) << ch.shift : 0;
  for (int i = 0; i < 256; ++i) {
    // Keeps the top bits of i at the channel's shift: with 5 bits at shift 10, 200 becomes 25 <<
    // 10. The upper run holds the full mask, so sums above 255 saturate.
    const uint32_t packed = ch.bits ? (static_cast<uint32_t>(i) >> (8 - ch.bits)) << ch.shift : 0;
    table.At()[i] = static_cast<int32_t>(packed);
    table.At()[256 + i] = static_cast<int32_t>(mask);
    pair.At()[i] = static_cast<int32_t>(packed * 0x10001u);
    pair.At()[256 + i] = static_cast<int32_t>(mask * 0x10001u);
  }
}

uint32_t PackGrey(const ColourTables& t, uint32_t g) {
  uint32_t out = 0;
  for (const PackChannel& ch : t.layout)
    if (ch.bits) out |= (g >> (8 - ch.bits)) << ch.shift;
  return out;
}

void BuildFormat(ColourTables& t, int code) {
  const FormatRow* row = nullptr;
  for (const FormatRow& r : kFormatRows)
    if (r.code == code) row = &r;
  if (row) {
    t.layout[0] = row->blue;
    t.layout[1] = row->green;
    t.layout[2] = row->red;
    t.mmx_channel_unit = row->unit;
    t.mmx_luma_scale16 = row->scale16;
    t.mmx_channel_clamp = row->clamp;
  } else {
    // A code without a row gets zero-width channels, so every pack and 16-bit grey entry is 0, and
    // the vector constants keep their defaults.
    t.layout[0] = t.layout[1] = t.layout[2] = PackChannel{0, 0};
  }
  for (int c = 0; c < 3; ++c) {
    t.pack_shifts[c] = static_cast<uint64_t>(t.layout[c].shift);
    t.pack_shifts[3 + c] = static_cast<uint64_t>(8 - t.layout[c].bits);
    FillPack(t.pack[c], t.pack_pair[c], t.layout[c]);
  }
  for (int i = 0; i < 256; ++i) {
    t.alpha_nibble[i] = (i & 0xF0) << 8;
    const uint32_t g = static_cast<uint32_t>(GreyOf(i));
    t.gray24[i] = g | g << 8 | g << 16;
    t.gray16[i] = PackGrey(t, g);
    t.gray16_pair[i] = t.gray16[i] | t.gray16[i] << 16;
  }
}

}  // namespace

const ColourTables& ColourTablesFor(int format_code, bool chroma_swapped) {
  constexpr int kSets = 32;
  static std::once_flag once[kSets];
  static std::unique_ptr<ColourTables> sets[kSets];
  const int code = format_code & 15;
  const int slot = code * 2 + (chroma_swapped ? 1 : 0);
  std::call_once(once[slot], [&] {
    auto t = std::make_unique<ColourTables>();
    BuildCommon(*t);
    if (chroma_swapped) SwapChroma(*t);
    BuildFormat(*t, code);
    sets[slot] = std::move(t);
  });
  return *sets[slot];
}

}  // namespace dova
