// Reads a numbered sequence of PNG pictures ("frames/%05d.png") and converts
// each to YUV 4:2:0 (with alpha from RGBA pictures when asked).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "enc/picture.h"

namespace dova {

class PngSequenceReader {
 public:
  // pattern holds one printf-style integer field. The sequence starts at
  // number 0 or, when that file does not exist, at 1.
  bool Open(const std::string& pattern, bool keep_alpha);
  // Reads the next picture; false at the end of the sequence or on failure
  // (error() is empty at a clean end). Every picture must have the size of the first.
  bool ReadFrame(Picture& out);

  // The file of picture number n, and the number of the sequence's first picture.
  std::string PathOf(uint32_t number) const;
  uint32_t first_number() const { return first_; }

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  const std::string& error() const { return error_; }

 private:
  bool Load(const std::string& path);

  std::string pattern_;
  bool keep_alpha_ = false;
  uint32_t first_ = 0, next_ = 0;
  uint32_t width_ = 0, height_ = 0;
  bool first_loaded_ = false;
  std::vector<uint8_t> rgba_;
  std::string error_;
};

// True when text looks like a PNG sequence pattern (contains a % field and ends in .png).
bool IsPngPattern(const std::string& text);

}  // namespace dova
