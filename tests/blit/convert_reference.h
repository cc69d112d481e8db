// A straightforward per-pixel model of what a conversion writes, from the
// colour formulas directly (no tables): the plain formulas, and the vector
// formulas for the pixels the vector group routines convert.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "blit/convert.h"

namespace dova {

struct TestPicture {
  int pw = 0, ph = 0;
  std::vector<uint8_t> planes;  // Y, then V, then U
  std::vector<uint8_t> alpha;

  uint8_t Y(int r, int c) const { return planes[static_cast<size_t>(r) * pw + c]; }
  uint8_t V(int r, int c) const { return planes[static_cast<size_t>(pw) * ph + r * (pw / 2) + c]; }
  uint8_t U(int r, int c) const {
    return planes[static_cast<size_t>(pw) * ph + (ph / 2) * (pw / 2) + r * (pw / 2) + c];
  }
  uint8_t A(int r, int c) const { return alpha[static_cast<size_t>(r) * pw + c]; }
};

struct ReferenceCall {
  const TestPicture* pic;
  bool with_alpha;
  uint8_t* dest;
  ptrdiff_t pitch;
  int dest_x, dest_y;
  int src_x, src_y, src_w, src_h;
  uint32_t flags;
  bool vector;            // the vector path is in use
  LeadInChoice lead_in;   // pinned
};

// What a full conversion of the rectangle writes.
void ReferenceRect(const ReferenceCall& call);
// What a changed-block conversion writes.
void ReferenceBlocks(const ReferenceCall& call, const uint8_t* map, int across);

}  // namespace dova
