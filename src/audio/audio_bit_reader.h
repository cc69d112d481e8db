// Reads an audio block's bits: little-endian 32-bit words, least significant
// bit first, one word loaded only when a field needs it. The reader never
// touches memory past its size; words beyond it read as zero bits and the
// block is reported as overrun.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dova {

static_assert(std::endian::native == std::endian::little, "word loads assume a little-endian host");

class AudioBitReader {
 public:
  AudioBitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Reads an n-bit field, 1 <= n <= 29, first-read bit least significant.
  uint32_t Read(uint32_t n) {
    uint32_t mask = (1u << n) - 1;
    if (available_ >= n) {
      uint32_t v = buffer_ & mask;
      buffer_ >>= n;
      available_ -= n;
      return v;
    }
    uint32_t word = LoadWord();
    uint32_t v = (buffer_ | (word << available_)) & mask;
    uint32_t from_word = n - available_;
    buffer_ = word >> from_word;
    available_ = 32 - from_word;
    return v;
  }

  // Bytes of whole words loaded so far: where the next block begins.
  size_t bytes_loaded() const { return words_ * 4; }
  // True when some bit read lay beyond the data.
  bool overrun() const { return words_ * 32 - available_ > size_ * 8; }

 private:
  uint32_t LoadWord() {
    size_t at = words_ * 4;
    ++words_;
    uint32_t word = 0;
    if (at + 4 <= size_) {
      std::memcpy(&word, data_ + at, 4);
    } else if (at < size_) {
      std::memcpy(&word, data_ + at, size_ - at);
    }
    return word;
  }

  const uint8_t* data_;
  size_t size_;
  size_t words_ = 0;
  uint32_t buffer_ = 0;
  uint32_t available_ = 0;
};

}  // namespace dova
