// The conversion driver: everything that does not depend on the pixel
// format (rows in pairs sharing a chroma row, lead-ins and tails, scaling
// modes, the vertical-doubling line buffer, timing two strategies).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "blit/blitter.h"
#include "blit/convert.h"

namespace dova {

// Tuning words per family: [0, 8) lead-in choice, [8, 16) vertical doubling
// choice, each indexed by vector path x 4 + double width x 2 + grey.
struct Converter {
  uint32_t tuning[kFamilyCount][16] = {};
  // The vertical-doubling line buffer: halves A and B of line_half bytes
  // each; grows when a wider row needs it, never shrinks.
  std::unique_ptr<uint8_t[]> line;
  size_t line_half = 0;
  LeadInChoice lead_in = LeadInChoice::kMeasure;
  DoublingChoice doubling = DoublingChoice::kMeasure;
};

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
  Converter* converter;
  uint32_t* lead_word;   // tuning word of the lead-in choice
  uint32_t* double_word; // tuning word of the doubling choice
  bool doubling;         // modes 1 and 4
  bool use_copy;         // doubling by convert once and copy
  bool measuring_copy;   // the doubling choice is being timed
  bool align_suspended;
  ptrdiff_t pair_pitch;  // distance from a pair's first row to its second
  int width_factor;      // 2 in the double-width modes
  int src_h;
  // The row kernel the vector groups call and its band form, for callers
  // that convert many short even-column runs without doubling (null
  // otherwise); their chroma rows are exchanged when kernel_swap is set.
  RowKernel kernel;
  BandKernel band;
  bool kernel_swap;
};

// Chooses the routines; pitch is the caller's pitch (already doubled for the
// skip-line and field modes), src_w the widest run the groups will get.
void SelectRoutines(Converter& converter, uint32_t flags, ptrdiff_t pitch, int src_w, int src_h,
                    const BlitterTable& table, ConversionCursor& cursor, Selection& sel);

// Runs a group routine on the current pair, through the doubling strategy.
void RunGroup(Selection& sel, ConversionCursor& c, int n, bool odd_x);

void ConvertRect(Converter& converter, const ConvertArgs& args, const BlitterTable& table);
void ConvertChangedBlocks(Converter& converter, const ConvertArgs& args, const uint8_t* change_map,
                          int blocks_across, const BlitterTable& table);
void CopyPlanarYv12(uint8_t* dest, int dest_x, int dest_y, ptrdiff_t pitch, int dest_height,
                    const uint8_t* y_plane, int src_x, int src_y, int src_w, int src_h, int stride,
                    int plane_height, uint32_t flags);

// The chroma plane pointers of a frame.
inline const uint8_t* VPlane(const uint8_t* y_plane, int stride, int plane_height) {
  return y_plane + static_cast<ptrdiff_t>(stride) * plane_height;
}
inline const uint8_t* UPlane(const uint8_t* y_plane, int stride, int plane_height) {
  return VPlane(y_plane, stride, plane_height) +
         static_cast<ptrdiff_t>(plane_height / 2) * (stride / 2);
}

}  // namespace dova
