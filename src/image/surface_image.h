// Converted pictures as files: a destination surface of any format code in
// memory, read back as 8-bit RGBA and written as a PNG file, and the newest
// picture of a movie written as a PNG (the player's snapshots and
// `dovatool png` make the same bytes for the same frame).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/movie.h"

namespace dova {

// A destination surface of a format code at a display size: top-down rows,
// pitch = width x bytes per pixel; YV12 holds its three planes.
struct SurfaceImage {
  uint32_t format = 3, width = 0, height = 0;
  int64_t pitch = 0;
  std::vector<uint8_t> bytes;
};
SurfaceImage MakeSurfaceImage(uint32_t format, uint32_t width, uint32_t height);

// The surface as 8-bit RGBA (alpha 255 where the format has none).
std::vector<uint8_t> SurfaceImageToRgba(const SurfaceImage& image);

// Writes RGBA pixels as a PNG file; false on failure.
bool WritePngFile(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height);

// Writes the movie's newest picture, converted in full to 32-bit pixels at
// its display size, as a PNG file. Leaves the schedule and the copy state of
// the movie as they were. False when nothing was decoded yet or the file
// cannot be written.
bool WriteNewestPicturePng(Movie* movie, const std::string& path);

}  // namespace dova
