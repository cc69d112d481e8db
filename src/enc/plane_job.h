// What the plane encoder is asked to do for one plane, and what it counts.
#pragma once
#include <cstdint>

#include "enc/stream_writer.h"

namespace dova {

struct PlaneJob {
  const uint8_t* source = nullptr;  // width x height samples (edges already padded)
  uint32_t source_stride = 0;
  const uint8_t* reference = nullptr;  // the previous picture (stride `stride`)
  uint8_t* target = nullptr;           // receives the reconstruction
  uint32_t stride = 0;
  uint32_t width = 0, height = 0;      // decode size, multiples of 8
  bool key = false;                    // no block may read the reference
  bool old_revision = false;           // colours are stored as sign and magnitude
  bool fast = false;                   // predicted vectors only, fewer quantiser and level trials
  float lambda = 1;
  int q = 8;                           // base quantiser
  int8_t* vectors = nullptr;           // per block (dx, dy): last frame's in, this frame's out
  const int8_t* hints = nullptr;       // luma vectors for a chroma plane, or null
  uint32_t hint_columns = 0;
};

struct PlaneStats {
  uint64_t blocks[16] = {};  // 8x8 blocks by type (a scaled area counts four type-1 blocks)
  uint64_t scaled[16] = {};  // scaled areas by sub-type
  bool scan[16] = {};        // run scan orders used
  StreamFormCoverage forms;
  void Merge(const PlaneStats& o);
};

}  // namespace dova
