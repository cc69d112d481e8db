// CopyPlanarYv12: plane copies to a YV12 surface (Y, then V, then U), on
// even positions and sizes so that chroma samples stay whole.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "blit/driver.h"

namespace dova {
namespace {

void CopyPlane(uint8_t* dest, ptrdiff_t pitch, const uint8_t* src, ptrdiff_t stride, int width,
               int height) {
  for (int r = 0; r < height; ++r) std::memcpy(dest + r * pitch, src + r * stride, width);
}

}  // namespace

void CopyPlanarYv12(uint8_t* dest, int dest_x, int dest_y, ptrdiff_t pitch, int dest_height,
                    const uint8_t* y_plane, int src_x, int src_y, int src_w, int src_h, int stride,
                    int plane_height, uint32_t flags) {
  // The chroma planes are found below the Y plane: only a top-down surface
  // with an even pitch has them where expected.
  if (pitch <= 0 || (pitch & 1)) return;
  int width = src_w;
  int height = src_h;
  if ((src_x | dest_x) & 1) --width;
  if ((src_y | dest_y) & 1) --height;
  src_x += src_x & 1;
  dest_x += dest_x & 1;
  src_y += src_y & 1;
  dest_y += dest_y & 1;
  width &= ~1;
  height &= ~1;
  if (dest_y + height > dest_height) height = (dest_height - dest_y) & ~1;
  if (width <= 0 || height <= 0) return;

  CopyPlane(dest + dest_y * pitch + dest_x, pitch, y_plane + static_cast<ptrdiff_t>(src_y) * stride + src_x,
            stride, width, height);

  const ptrdiff_t cpitch = pitch / 2;
  uint8_t* first = dest + pitch * dest_height;
  uint8_t* second = first + (dest_height / 2) * cpitch;
  const ptrdiff_t doff = (dest_y / 2) * cpitch + dest_x / 2;
  if (flags & kGrayscaleFlag) {
    for (uint8_t* plane : {first, second})
      for (int r = 0; r < height / 2; ++r) std::memset(plane + doff + r * cpitch, 128, width / 2);
    return;
  }
  const ptrdiff_t soff = static_cast<ptrdiff_t>(src_y / 2) * (stride / 2) + src_x / 2;
  const uint8_t* v = VPlane(y_plane, stride, plane_height) + soff;
  const uint8_t* u = UPlane(y_plane, stride, plane_height) + soff;
  if (flags & kChromaSwapFlag) std::swap(u, v);
  CopyPlane(first + doff, cpitch, v, stride / 2, width / 2, height / 2);
  CopyPlane(second + doff, cpitch, u, stride / 2, width / 2, height / 2);
}

}  // namespace dova
