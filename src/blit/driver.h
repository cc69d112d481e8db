// The conversion driver: everything that does not depend on the pixel
// format (rows in pairs sharing a chroma row, lead-ins and tails, scaling
// modes, the vertical-doubling line buffer, timing two strategies).
#pragma once
#include <cstddef>
#include <cstdint>

#include "blit/blitter.h"
#include "blit/convert.h"

namespace dova {

struct ConvertArgs {
  uint8_t* dest;
  int dest_x, dest_y;
  ptrdiff_t pitch;
  const uint8_t* y_plane;
  int src_x, src_y, src_w, src_h;
  int stride;
  int plane_height;
  uint32_t flags;
  const uint8_t* alpha_plane;  // alpha families only
};

// What SelectRoutines chose for one call.
struct Selection {
  SingleRowRoutine single;
  RowPairRoutine pair;
  GroupRoutine even;
  GroupRoutine odd;
  int granularity_mask;  // 2^g - 1
  uint32_t* lead_word;   // tuning word of the lead-in choice
  uint32_t* double_word; // tuning word of the doubling choice
  bool doubling;         // modes 1 and 4
  bool use_copy;         // doubling by convert once and copy
  bool measuring_copy;   // the doubling choice is being timed
  bool align_suspended;
  ptrdiff_t pair_pitch;  // distance from a pair's first row to its second
  int width_factor;      // 2 in the double-width modes
  int src_h;
};

// Chooses the routines; pitch is the caller's pitch (already doubled for the
// skip-line and field modes), src_w the widest run the groups will get.
void SelectRoutines(uint32_t flags, ptrdiff_t pitch, int src_w, int src_h, BlitterTable& table,
                    ConversionCursor& cursor, Selection& sel);

// Runs a group routine on the current pair, through the doubling strategy.
void RunGroup(Selection& sel, ConversionCursor& c, int n, bool odd_x);

void ConvertRect(const ConvertArgs& args, BlitterTable& table);
void ConvertChangedBlocks(const ConvertArgs& args, const uint8_t* change_map, int blocks_across,
                          BlitterTable& table);
void CopyPlanarYv12(uint8_t* dest, int dest_x, int dest_y, ptrdiff_t pitch, int dest_height,
                    const uint8_t* y_plane, int src_x, int src_y, int src_w, int src_h, int stride,
                    int plane_height, uint32_t flags);

// The pinned choices (kMeasure when not pinned).
LeadInChoice PinnedLeadIn();
DoublingChoice PinnedDoubling();

// The chroma plane pointers of a frame.
inline const uint8_t* VPlane(const uint8_t* y_plane, int stride, int plane_height) {
  return y_plane + static_cast<ptrdiff_t>(stride) * plane_height;
}
inline const uint8_t* UPlane(const uint8_t* y_plane, int stride, int plane_height) {
  return VPlane(y_plane, stride, plane_height) +
         static_cast<ptrdiff_t>(plane_height / 2) * (stride / 2);
}

}  // namespace dova
