// Bit-plane coders of transform coefficients and spatial residues. Both walk
// one hierarchical list of position groups per magnitude plane, splitting a
// group only where something in it is non-zero.
#pragma once
#include <cstdint>

#include "video/bit_reader.h"

namespace dova {

// The kinds of position group in the coders' list: one position, four, a
// group of sixteen (split into four quads), and a quad followed by the
// sixteen positions after it.
enum GroupKind : uint8_t { kSingle, kQuad, kGroup16, kQuadThenGroup16 };

// A group a block's list starts with: its first coding index and its kind.
// The coders that write and read the bits start from these same lists.
struct GroupStart {
  uint8_t offset;
  GroupKind kind;
};
inline constexpr GroupStart kCoefficientGroups[] = {{4, kQuadThenGroup16}, {24, kQuadThenGroup16},
                                                    {44, kQuadThenGroup16}, {1, kSingle},
                                                    {2, kSingle},           {3, kSingle}};
inline constexpr GroupStart kResidueGroups[] = {
    {4, kQuadThenGroup16}, {24, kQuadThenGroup16}, {44, kQuadThenGroup16}, {0, kQuad}};

// Reads the 63 AC coefficients of a block; coefficients receives the block in
// raster order with dc at position 0. Returns whether any AC coefficient is
// non-zero.
bool DecodeCoefficients(BitReader& r, int16_t dc, int16_t coefficients[64]);

// Reads a residue whose event limit is limit (the 7-bit field before it) and
// adds it to the 8x8 block prediction (stride 8) in place, modulo 256.
void DecodeResidue(BitReader& r, uint32_t limit, uint8_t prediction[64]);

}  // namespace dova
