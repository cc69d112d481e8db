// A source picture for the encoder: planar YUV 4:2:0 at the coded size, with
// an optional alpha plane. U is the blue-difference plane, V the red-difference
// plane. Planes are tightly packed (stride = plane width).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dova {

struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t chroma_width = 0;   // (width + 1) / 2
  uint32_t chroma_height = 0;  // (height + 1) / 2
  bool has_alpha = false;
  std::vector<uint8_t> y, u, v, a;
};

// Sizes the planes for width x height; the alpha plane only when asked for.
// Keeps the storage when the size does not change.
inline void ResizePicture(Picture& p, uint32_t width, uint32_t height, bool alpha) {
  p.width = width;
  p.height = height;
  p.chroma_width = (width + 1) / 2;
  p.chroma_height = (height + 1) / 2;
  p.has_alpha = alpha;
  p.y.resize(size_t{width} * height);
  p.u.resize(size_t{p.chroma_width} * p.chroma_height);
  p.v.resize(p.u.size());
  p.a.resize(alpha ? p.y.size() : 0);
}

}  // namespace dova
