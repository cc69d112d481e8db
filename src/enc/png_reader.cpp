/*
 * Reads a numbered sequence of PNG files through libpng's simplified API into an RGBA buffer and
 * converts each one to a Picture. Open checks the pattern, picks 0 or 1 as the first number and
 * decodes the first picture at once, so its size and any error are known up front. ReadFrame hands
 * out that decoded picture first, then decodes one file per call until a number has no file. The
 * first picture's size binds all the rest.
 */
#include "enc/png_reader.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "core/container.h"
#include "enc/rgb_to_yuv.h"

namespace dova {

bool IsPngPattern(const std::string& text) {
  // The length test needs at least one character before ".png".
  return text.find('%') != std::string::npos && text.size() > 4 && text.compare(text.size() - 4, 4, ".png") == 0;
}

std::string PngSequenceReader::PathOf(uint32_t number) const {
  char path[4096];
  std::snprintf(path, sizeof path, pattern_.c_str(), number);
  return path;
}

bool PngSequenceReader::Open(const std::string& pattern, bool keep_alpha) {
  // The pattern is used as a format string: allow exactly one integer field.
  size_t percent = pattern.find('%');
  // A second '%', even "%%", is refused.
  if (percent == std::string::npos || pattern.find('%', percent + 1) != std::string::npos) {
    error_ = "a PNG pattern needs exactly one %d field";
    return false;
  }
  // Only digits may follow the '%' before a d or u: "%05d" passes, "%-5d" or "%ld" does not.
  size_t conv = pattern.find_first_not_of("0123456789", percent + 1);
  if (conv == std::string::npos || (pattern[conv] != 'd' && pattern[conv] != 'u')) {
    error_ = "a PNG pattern needs exactly one %d field";
    return false;
  }
  pattern_ = pattern;
  keep_alpha_ = keep_alpha;
  width_ = height_ = 0;
  first_loaded_ = false;
  FILE* f = std::fopen(PathOf(0).c_str(), "rb");
  // A file that cannot be opened as number 0 makes the sequence start at 1.
  first_ = next_ = f ? 0 : 1;
  if (f) std::fclose(f);
  if (!Load(PathOf(next_))) return false;
  first_loaded_ = true;
  return true;
}

bool PngSequenceReader::Load(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error_ = path + ": " + image.message;
    return false;
  }
  // Sizes come from the header: checked before any pixel is decoded.
  const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
  if (image.width == 0 || image.height == 0 || image.width > kMaxMovieDimension ||
      image.height > kMaxMovieDimension) {
    png_image_free(&image);
    error_ = path + ": picture size " + size + " out of range (1 to " + std::to_string(kMaxMovieDimension) + ")";
    return false;
  }
  // A width of zero means no picture has been read yet, so the first one sets the size.
  if (width_ != 0 && (image.width != width_ || image.height != height_)) {
    png_image_free(&image);
    error_ = path + ": picture size " + size + " differs from the first picture's " + std::to_string(width_) + "x" +
             std::to_string(height_);
    return false;
  }
  width_ = image.width;
  height_ = image.height;
  image.format = PNG_FORMAT_RGBA;
  // The format is set to RGBA before PNG_IMAGE_SIZE, which then gives four bytes per pixel.
  rgba_.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba_.data(), 0, nullptr)) {
    error_ = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

bool PngSequenceReader::ReadFrame(Picture& out) {
  error_.clear();
  if (!first_loaded_) {
    std::string path = PathOf(next_);
    FILE* f = std::fopen(path.c_str(), "rb");
    // A missing file is the clean end of the sequence, with error() left empty.
    if (!f) return false;  // end of the sequence
    std::fclose(f);
    if (!Load(path)) return false;
  }
  // The picture decoded by Open is used once; later calls load their own file.
  first_loaded_ = false;
  ++next_;
  ResizePicture(out, width_, height_, keep_alpha_);
  ConvertRgbaToPicture(rgba_.data(), out);
  return true;
}

}  // namespace dova
