// Fuzz target: a whole movie image through open, decode of every frame,
// copies to a surface and close.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "core/surface_copy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exactly sized copy, so any read past the end is caught.
  std::vector<uint8_t> image(data, data + size);
  dova::MovieSource source;
  source.image = image.data();
  source.image_size = image.size();
  dova::Movie* m = dova::OpenMovie(source, dova::kSourceMemoryImage | dova::kDecodeAlpha);
  if (!m) return 0;
  if (uint64_t{m->width} * m->height <= 1u << 20) {
    std::vector<uint8_t> surface(size_t{m->width} * m->height * 4);
    uint32_t frames = m->frame_count < 16 ? m->frame_count : 16;
    for (uint32_t n = 0; n < frames; ++n) {
      dova::DecodeFrame(m);
      dova::ConvertToSurface(m, surface.data(), m->width * 4, m->height, 0, 0, 3);
      dova::ComputeChangedRects(m, 0);
      dova::AdvanceFrame(m);
    }
  }
  dova::CloseMovie(m);
  return 0;
}
