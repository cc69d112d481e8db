// Colour conversion tables: BT.601 studio-range YUV to RGB in 15-bit fixed
// point, clamp-and-pack tables for the 16-bit layouts, grey tables, and the
// constants of the vector group routines. Each set is built once, on first
// use, and never changes afterwards, so any thread may read it.
#pragma once
#include <cstdint>

namespace dova {

// Chroma offsets, exact integer arithmetic (division truncates toward zero).
constexpr int ChromaBlueOffset(int u) { return 66101 * (u - 128) / 32768; }
constexpr int ChromaRedOffset(int v) { return 52299 * (v - 128) / 32768; }
constexpr int ChromaGreenVOffset(int v) { return 26639 * (128 - v) / 32768; }
constexpr int ChromaGreenUOffset(int u) { return 12837 * (128 - u) / 32768; }
constexpr int LumaScaleOf(int y) {
  const int c = y < 16 ? 0 : (y > 235 ? 219 : y - 16);
  return c * 38154 / 32768;
}
// The grey scale of the plain grey tables (reaches 255, unlike LumaScale).
constexpr int GreyOf(int y) { return y <= 16 ? 0 : (y >= 235 ? 255 : 255 * (y - 16) / 219); }

// Index of each table inside the contiguous chroma block.
enum ChromaTable {
  kBlueU, kGreenV, kGreenU, kRedV,
  kBlueUPair, kGreenVPair, kGreenUPair, kRedVPair,
  kChromaTableCount
};

// A 768-entry clamp table addressed from its middle run; a few zero entries
// in front keep the lowest reachable indices (-258) inside the array.
struct ClampedTable {
  static constexpr int kFront = 8;
  int32_t storage[kFront + 768];
  const int32_t* At() const { return storage + kFront + 256; }
  int32_t* At() { return storage + kFront + 256; }
};

struct PackChannel {
  int bits;
  int shift;
};

struct ColourTables {
  // Common part.
  int32_t luma_scale[256];
  int32_t luma_scale_x4[256];
  int32_t chroma[kChromaTableCount][256];  // in the set's chroma order
  ClampedTable clamp;
  const int32_t* luma_clamp_entry[256];

  // Format part.
  PackChannel layout[3];  // blue, green, red
  ClampedTable pack[3];       // blue, green, red
  ClampedTable pack_pair[3];  // every entry x 0x10001
  int32_t alpha_nibble[256];
  uint32_t gray24[256];
  uint32_t gray16[256];
  uint32_t gray16_pair[256];
  uint64_t pack_shifts[6];  // shifts b, g, r; then 8 - bits b, g, r
  uint16_t mmx_channel_unit = 0x0421;
  uint16_t mmx_luma_scale16 = 0x4A85;
  uint16_t mmx_channel_clamp = 0x7F00;
};

// Fixed constants of the 24/32-bit vector routines.
constexpr int kMmxLumaBias = 16;
constexpr int kMmxLumaScale = 0x4A85;
constexpr int kMmxClampBias = 0x7F00;

// The tables of a destination format code (0 to 15; codes without a 16-bit
// layout share an empty format part) with the chroma tables in normal or
// swapped order. Built on first use, thread-safe, immutable afterwards.
const ColourTables& ColourTablesFor(int format_code, bool chroma_swapped);

}  // namespace dova
