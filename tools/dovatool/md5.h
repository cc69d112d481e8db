// MD5 of a byte stream, to compare decoded output by one line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace dova::tool {

class Md5 {
 public:
  Md5();
  void Update(const void* data, size_t size);
  // The digest as 32 lower-case hex digits; the object is finished after it.
  std::string HexDigest();

 private:
  void Block(const uint8_t* p);
  uint32_t h_[4];
  uint8_t buffer_[64];
  uint64_t length_ = 0;
};

}  // namespace dova::tool
