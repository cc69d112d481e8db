// Writes audio bits the way the decoder reads them: fields least significant
// bit first, packed into little-endian 32-bit words.
#pragma once
#include <cstdint>
#include <vector>

namespace dova {

class AudioBitWriter {
 public:
  explicit AudioBitWriter(std::vector<uint8_t>* out) : out_(out) {}

  // Appends the low n bits of v (n <= 29).
  void Write(uint32_t v, uint32_t n) {
    buffer_ |= static_cast<uint64_t>(v & ((1u << n) - 1)) << count_;
    count_ += n;
    if (count_ >= 32) {
      PutWord(static_cast<uint32_t>(buffer_));
      buffer_ >>= 32;
      count_ -= 32;
    }
  }
  // Pads the last word with zero bits so the next block starts on a word.
  void Flush() {
    if (count_ > 0) PutWord(static_cast<uint32_t>(buffer_));
    buffer_ = 0;
    count_ = 0;
  }

 private:
  void PutWord(uint32_t w) {
    for (int i = 0; i < 4; ++i) out_->push_back(static_cast<uint8_t>(w >> (8 * i)));
  }

  std::vector<uint8_t>* out_;
  uint64_t buffer_ = 0;
  uint32_t count_ = 0;
};

}  // namespace dova
