// Reads YUV4MPEG2 streams with 8-bit 4:2:0 (or monochrome) pictures of up to
// the movie size limit, from a file or from standard input ("-"). Only a
// clean end (nothing after the last whole frame) counts as the end.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "enc/picture.h"

namespace dova {

class Y4mReader {
 public:
  Y4mReader() = default;
  ~Y4mReader();
  Y4mReader(const Y4mReader&) = delete;
  Y4mReader& operator=(const Y4mReader&) = delete;

  // Opens and parses the stream header (again: back to the first frame);
  // false with error() set on failure.
  bool Open(const std::string& path);
  // Reads the next picture; false at the end of the stream or on damage
  // (error() tells which: empty at a clean end, else it names the offset).
  bool ReadFrame(Picture& out);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t rate_numerator() const { return rate_num_; }
  uint32_t rate_denominator() const { return rate_den_; }
  const std::string& error() const { return error_; }

 private:
  enum class Line { kRead, kEnd, kTooLong };
  Line ReadLine(std::string& line);
  bool ReadBytes(std::vector<uint8_t>& bytes);
  bool ParseHeader(const std::string& line);
  bool Fail(uint64_t offset, const std::string& what);

  FILE* file_ = nullptr;
  bool owns_file_ = false;
  bool mono_ = false;
  uint64_t offset_ = 0;  // bytes read so far
  uint32_t width_ = 0, height_ = 0, rate_num_ = 30, rate_den_ = 1;
  std::string error_;
};

// Parses "W:H"-style fractions ("30000:1001"); false when malformed or zero.
bool ParseRatio(const std::string& text, char separator, uint32_t& num, uint32_t& den);

}  // namespace dova
