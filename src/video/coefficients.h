// Bit-plane coders of transform coefficients and spatial residues. Both walk
// one hierarchical list of position groups per magnitude plane, splitting a
// group only where something in it is non-zero.
#pragma once
#include <cstdint>

#include "video/bit_reader.h"

namespace dova {

// Reads the 63 AC coefficients of a block; coefficients receives the block in
// raster order with dc at position 0. Returns whether any AC coefficient is
// non-zero.
bool DecodeCoefficients(BitReader& r, int16_t dc, int16_t coefficients[64]);

// Reads a residue whose event limit is limit (the 7-bit field before it) and
// adds it to the 8x8 block prediction (stride 8) in place, modulo 256.
void DecodeResidue(BitReader& r, uint32_t limit, uint8_t prediction[64]);

}  // namespace dova
