// One coded block (or scaled 16x16 area) as the encoder decided it: its type,
// the values it puts into the streams and bits, and its reconstruction.
#pragma once
#include <cstdint>

#include "format/block_types.h"

namespace dova {


struct BlockChoice {
  uint8_t type = kTypeCopy;  // for scaled areas: the sub-type
  bool scaled = false;
  double cost = 1e300;       // squared error + lambda x bits
  uint32_t sse = 0;
  float bits = 0;
  int8_t mx = 0, my = 0;
  uint8_t q = 0;
  uint8_t scan = 0;                    // run blocks
  uint8_t colour[2] = {};              // fill: colour[0]; pattern: c1, c2
  uint8_t pattern[8] = {};
  uint8_t segment_count = 0;           // run blocks: segments along the scan
  uint8_t segment_length[64] = {};
  bool segment_single[64] = {};        // one colour for the whole segment
  uint8_t values[64] = {};             // raw: raster colours; run: colours in scan order
  int16_t coefficients[64] = {};       // transform blocks: coding order, DC at 0
  int8_t residue[64] = {};             // residue blocks: coding order
  uint8_t recon[256] = {};             // 8x8 (stride 8) or 16x16 (stride 16)
};

}  // namespace dova
