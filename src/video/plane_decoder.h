// Decodes one plane of a frame: the loop over 8x8 blocks, each taking its type
// and values from the plane's value streams.
#pragma once
#include <cstddef>
#include <cstdint>

#include "video/quant_tables.h"

namespace dova {

struct PlaneGeometry {
  uint32_t width = 0;   // decode width, a multiple of 8
  uint32_t height = 0;  // decode height, a multiple of 8
  uint32_t stride = 0;  // bytes per row of the plane buffers
  uint32_t rows = 0;    // rows of the plane buffers (motion may read all of them)
};

// Where a plane's change-map marks go: kind 1 (luma and alpha) marks one byte
// per 16x16 area, kind 2 (chroma) one per 8x8 block.
struct ChangeMap {
  uint8_t* bytes = nullptr;
  uint32_t columns = 0;
};

struct PlaneStorage {
  uint8_t* bytes = nullptr;  // the nine streams' storage
  uint32_t stride = 0;       // the luma stride it was laid out for
};

struct PlaneResult {
  int status;      // VideoStatus
  size_t end;      // byte offset (from the plane start) of the word after the plane's last bit
};

// Decodes the plane whose data starts at data (size bytes may be read) into
// target, with reference as the previous picture (it may be the same buffer).
// flags are the movie flags (0x8000: sign-magnitude colours). On a fault the
// plane stops where it is; the blocks decoded before stay.
PlaneResult DecodePlane(uint8_t* target, const uint8_t* reference, const PlaneGeometry& geometry,
                        const uint8_t* data, size_t size, int kind, const ChangeMap& change_map,
                        const PlaneStorage& storage, uint32_t flags, const QuantTables& quant);

}  // namespace dova
