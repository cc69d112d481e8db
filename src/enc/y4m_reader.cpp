#include "enc/y4m_reader.h"

#include <cstdlib>
#include <cstring>

namespace dova {
namespace {

// Reads one line (without the newline), at most limit bytes; false at EOF.
bool ReadLine(FILE* f, std::string& line, size_t limit) {
  line.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') {
    if (line.size() >= limit) return false;
    line.push_back(static_cast<char>(c));
  }
  return c == '\n' || !line.empty();
}

bool ParseNumber(const std::string& s, uint32_t& out) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  out = static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 10));
  return true;
}

}  // namespace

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

bool Y4mReader::Open(const std::string& path) {
  // Opening again (a second pass) starts over; the file read so far is closed.
  if (owns_file_ && file_) std::fclose(file_);
  file_ = nullptr;
  owns_file_ = false;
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
  if (!ReadLine(file_, line, 4096) || line.rfind("YUV4MPEG2 ", 0) != 0) {
    error_ = "not a YUV4MPEG2 stream";
    return false;
  }
  return ParseHeader(line);
}

bool Y4mReader::ParseHeader(const std::string& line) {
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
        if (!ParseNumber(value, width_)) width_ = 0;
        break;
      case 'H':
        if (!ParseNumber(value, height_)) height_ = 0;
        break;
      case 'F':
        if (!ParseRatio(value, ':', rate_num_, rate_den_)) {
          error_ = "bad frame rate " + value;
          return false;
        }
        break;
      case 'C':
        if (value == "mono") {
          mono_ = true;
        } else if (value.rfind("420", 0) != 0) {
          error_ = "only 4:2:0 and monochrome streams are read (found C" + value + ")";
          return false;
        }
        break;
      default:
        break;  // interlacing, aspect and comments do not matter here
    }
  }
  if (width_ == 0 || height_ == 0 || width_ > 16384 || height_ > 16384) {
    error_ = "bad picture size";
    return false;
  }
  return true;
}

bool Y4mReader::ReadFrame(Picture& out) {
  error_.clear();
  std::string line;
  if (!ReadLine(file_, line, 4096)) return false;  // clean end
  if (line.rfind("FRAME", 0) != 0) {
    error_ = "damaged stream: expected FRAME";
    return false;
  }
  ResizePicture(out, width_, height_, false);
  bool ok = std::fread(out.y.data(), 1, out.y.size(), file_) == out.y.size();
  if (mono_) {
    std::memset(out.u.data(), 128, out.u.size());
    std::memset(out.v.data(), 128, out.v.size());
  } else {
    ok = ok && std::fread(out.u.data(), 1, out.u.size(), file_) == out.u.size();
    ok = ok && std::fread(out.v.data(), 1, out.v.size(), file_) == out.v.size();
  }
  if (!ok) error_ = "truncated frame";
  return ok;
}

}  // namespace dova
