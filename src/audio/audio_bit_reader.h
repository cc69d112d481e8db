// Reads an audio block's bits: little-endian 32-bit words, least significant
// bit first (the same bits as a little-endian byte stream). A field is taken
// from one unaligned 64-bit load at its bit position. The reader never
// touches memory past its size; bits beyond it read as zero and the block is
// reported as overrun.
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

  // The next n bits, 1 <= n <= 29, first-read bit least significant, without
  // consuming them.
  uint32_t Peek(uint32_t n) const {
    const size_t byte = position_ >> 3;
    uint64_t bits = 0;
    if (byte + 8 <= size_) {
      std::memcpy(&bits, data_ + byte, 8);
    } else if (byte < size_) {
      std::memcpy(&bits, data_ + byte, size_ - byte);
    }
    return static_cast<uint32_t>(bits >> (position_ & 7)) & ((1u << n) - 1);
  }
  // True when the next bits bits lie so far inside the data that
  // PeekInside may read them.
  bool Holds(size_t bits) const { return (position_ + bits) / 8 + 8 <= size_; }
  // Peek without the end check, for fields within a span Holds confirmed.
  uint32_t PeekInside(uint32_t n) const {
    uint64_t bits;
    std::memcpy(&bits, data_ + (position_ >> 3), 8);
    return static_cast<uint32_t>(bits >> (position_ & 7)) & ((1u << n) - 1);
  }
  void Skip(uint32_t n) { position_ += n; }
  // Reads an n-bit field, 1 <= n <= 29.
  uint32_t Read(uint32_t n) {
    uint32_t v = Peek(n);
    position_ += n;
    return v;
  }

  // Bytes of the whole 32-bit words a reader that loads a word only when a
  // field needs it would have loaded: where the next block begins.
  size_t bytes_loaded() const { return (position_ + 31) / 32 * 4; }
  // True when some bit read lay beyond the data.
  bool overrun() const { return position_ > size_ * 8; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;  // bits consumed
};

}  // namespace dova
