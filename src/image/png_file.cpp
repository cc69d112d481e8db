// PNG files through libpng's simplified writer.
#include <png.h>

#include "core/surface_copy.h"
#include "image/surface_image.h"

namespace dova {

// Passing a row stride of 0 lets libpng derive rows packed at width x 4 bytes; a nonzero return is
// success.
bool WritePngFile(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba, 0, nullptr) != 0;
}

bool WriteNewestPicturePng(Movie* movie, const std::string& path) {
  if (!movie || !movie->frames_decoded) return false;
  // The full-copy flag converts the whole rectangle instead of only changed parts, so the snapshot
  // is complete.
  SurfaceImage image = MakeSurfaceImage(kFormatXrgb32, movie->width, movie->height);
  CopyNewestPicture(movie, image.bytes.data(), static_cast<ptrdiff_t>(image.pitch), image.height,
                    kFormatXrgb32 | kFullCopyFlag);
  std::vector<uint8_t> rgba = SurfaceImageToRgba(image);
  return WritePngFile(path, rgba.data(), image.width, image.height);
}

}  // namespace dova
