/*
 * Reads a YUV4MPEG2 stream from a file or standard input, one picture at a time. Open resets all
 * state, checks the header prefix and hands the line to ParseHeader, which takes the size, frame
 * rate and colour layout from its space-separated tokens. ReadFrame then expects a FRAME line and
 * reads the raw Y, U and V planes into a picture sized from the header; monochrome streams carry
 * only Y. offset_ counts every byte consumed, and Fail puts it into the error text, so Open must
 * succeed before ReadFrame is called.
 */
#include "enc/y4m_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/container.h"

namespace dova {
namespace {

// Longest header or frame line read.
constexpr size_t kLineLimit = 4096;

bool ParseNumber(const std::string& s, uint32_t& out) {
  // At most nine digits keeps the value below 10^9, so strtoul cannot overflow a uint32_t; signs,
  // spaces and empty text are rejected.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  out = static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 10));
  return true;
}

// The 8-bit 4:2:0 chroma layouts (siting differs, the samples do not).
bool Is420(const std::string& c) { return c == "420" || c == "420jpeg" || c == "420paldv" || c == "420mpeg2"; }

}  // namespace

// Without the separator the denominator is 1 ("30" gives 30/1); "30000:1001" gives 30000 and 1001;
// a zero on either side fails.
bool ParseRatio(const std::string& text, char separator, uint32_t& num, uint32_t& den) {
  size_t at = text.find(separator);
  if (at == std::string::npos) {
    den = 1;
    return ParseNumber(text, num) && num != 0;
  }
  return ParseNumber(text.substr(0, at), num) && ParseNumber(text.substr(at + 1), den) && num != 0 && den != 0;
}

Y4mReader::~Y4mReader() {
  if (owns_file_ && file_) std::fclose(file_);
}

bool Y4mReader::Fail(uint64_t offset, const std::string& what) {
  error_ = "damaged YUV4MPEG2 stream at byte " + std::to_string(offset) + ": " + what;
  return false;
}

// The newline is consumed and counted in offset_ but not stored. A last line without a newline
// still counts as read; kEnd means no byte came at all.
Y4mReader::Line Y4mReader::ReadLine(std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(file_)) != EOF) {
    ++offset_;
    if (c == '\n') return Line::kRead;
    // The check runs before the push, so exactly kLineLimit bytes and then a newline is still a
    // whole line.
    if (line.size() >= kLineLimit) return Line::kTooLong;
    line.push_back(static_cast<char>(c));
  }
  return line.empty() ? Line::kEnd : Line::kRead;
}

// Fills the vector at its current size; a short read still advances offset_ by what arrived.
bool Y4mReader::ReadBytes(std::vector<uint8_t>& bytes) {
  size_t got = std::fread(bytes.data(), 1, bytes.size(), file_);
  offset_ += got;
  return got == bytes.size();
}

bool Y4mReader::Open(const std::string& path) {
  // Opening again (a second pass) starts over; the file read so far is closed.
  if (owns_file_ && file_) std::fclose(file_);
  file_ = nullptr;
  owns_file_ = false;
  offset_ = 0;
  mono_ = false;
  width_ = height_ = 0;
  rate_num_ = 30;
  rate_den_ = 1;
  if (path == "-") {
    file_ = stdin;
  } else {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) {
      error_ = "cannot open " + path + ": " + std::strerror(errno);
      return false;
    }
    owns_file_ = true;
  }
  std::string line;
  // rfind at position 0 is a prefix test.
  if (ReadLine(line) != Line::kRead || line.rfind("YUV4MPEG2 ", 0) != 0) {
    error_ = "not a YUV4MPEG2 stream";
    return false;
  }
  return ParseHeader(line);
}

bool Y4mReader::ParseHeader(const std::string& line) {
  // Skips the 10-byte "YUV4MPEG2 " prefix; doubled spaces yield empty tokens, which are skipped.
  size_t pos = 10;
  while (pos < line.size()) {
    size_t end = line.find(' ', pos);
    if (end == std::string::npos) end = line.size();
    std::string token = line.substr(pos, end - pos);
    pos = end + 1;
    if (token.empty()) continue;
    std::string value = token.substr(1);
    switch (token[0]) {
      case 'W':
        // A malformed W leaves 0, which the size check after the loop rejects.
        if (!ParseNumber(value, width_)) width_ = 0;
        break;
      case 'H':
        if (!ParseNumber(value, height_)) height_ = 0;
        break;
      case 'F':
        if (!ParseRatio(value, ':', rate_num_, rate_den_) || !FrameRateAccepted(rate_num_, rate_den_)) {
          error_ = "frame rate F" + value + " out of range (up to " + std::to_string(kMaxRoundedRate) +
                   " frames per second, at least one a minute)";
          return false;
        }
        break;
      case 'C':
        if (value == "mono") {
          mono_ = true;
        } else if (!Is420(value)) {
          error_ = "only 8-bit 4:2:0 and monochrome streams are read (found C" + value + ")";
          return false;
        }
        break;
      default:
        break;  // interlacing, aspect and comments do not matter here
    }
  }
  // Runs after every token, so a header missing W or H also fails here.
  if (width_ == 0 || height_ == 0 || width_ > kMaxMovieDimension || height_ > kMaxMovieDimension) {
    error_ = "bad picture size (W and H from 1 to " + std::to_string(kMaxMovieDimension) + ")";
    return false;
  }
  return true;
}

bool Y4mReader::ReadFrame(Picture& out) {
  error_.clear();
  const uint64_t start = offset_;
  std::string line;
  Line got = ReadLine(line);
  // error_ was cleared above, so an empty error() tells the caller this is a clean end rather than
  // damage.
  if (got == Line::kEnd) return false;  // clean end
  if (got == Line::kTooLong) return Fail(start, "frame line longer than " + std::to_string(kLineLimit) + " bytes");
  // Accepts "FRAME" alone or followed by a space and parameters, which are ignored.
  if (line.rfind("FRAME", 0) != 0 || (line.size() > 5 && line[5] != ' ')) return Fail(start, "expected FRAME");
  ResizePicture(out, width_, height_, false);
  bool ok = ReadBytes(out.y);
  if (mono_) {
    // A monochrome stream has no chroma bytes; 128 is the neutral chroma value.
    std::memset(out.u.data(), 128, out.u.size());
    std::memset(out.v.data(), 128, out.v.size());
  } else {
    ok = ok && ReadBytes(out.u) && ReadBytes(out.v);
  }
  // The offset reported is where the bytes ran out; ferror separates a device error from a stream
  // that simply ends early.
  if (!ok) return Fail(offset_, std::ferror(file_) ? std::string("read error") : "frame truncated");
  return true;
}

}  // namespace dova
