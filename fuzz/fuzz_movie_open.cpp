// Fuzz target: a whole movie image through open, decode of every frame,
// copies to a surface and close. The image's last two bytes also pick the
// surface format, the scaling mode, grayscale, whole or changed-block copies
// and plain or vector routines, so every conversion family meets hostile
// sizes and pictures.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/cpu.h"
#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "core/surface_copy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exactly sized copy, so any read past the end is caught.
  std::vector<uint8_t> image(data, data + size);
  dova::MovieSource source;
  source.image = image.data();
  source.image_size = image.size();
  uint8_t pick = size ? data[size - 1] : 0;
  bool changed_only = size > 1 && (data[size - 2] & 1);
  dova::SetCpuMask(size > 1 && (data[size - 2] & 2) ? 0 : ~0u);
  static const uint32_t kFormats[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 3};
  uint32_t format = kFormats[pick & 15];
  uint32_t request = uint32_t{pick >> 4 & 7u} << dova::kScaleModeShift | (pick & 0x80 ? uint32_t{dova::kGrayscaleFlag} : 0u);
  dova::Movie* m = dova::OpenMovie(source, dova::kSourceMemoryImage | dova::kAlphaPlane | request);
  if (!m) return 0;
  if (uint64_t{m->width} * m->height <= 1u << 20) {
    uint32_t bytes_per_pixel = dova::BytesPerPixelOfFormat(format);
    int64_t pitch = format == 15 ? (m->width + 1) & ~1u : int64_t{m->width} * bytes_per_pixel;
    // YV12 keeps its two chroma planes after the luma plane.
    std::vector<uint8_t> surface(size_t(pitch) * m->height * 2 + 64);
    uint32_t flags = format | dova::kNeverSkip | (changed_only ? 0 : dova::kFullCopyFlag);
    uint32_t frames = m->frame_count < 16 ? m->frame_count : 16;
    for (uint32_t n = 0; n < frames; ++n) {
      dova::DecodeFrame(m);
      dova::ConvertToSurface(m, surface.data(), pitch, m->height, 0, 0, flags);
      dova::ComputeChangedRects(m, 0);
      dova::AdvanceFrame(m);
    }
  }
  dova::CloseMovie(m);
  return 0;
}
