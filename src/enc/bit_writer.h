// Writes bits in the order the decoders read them: consecutive little-endian
// 32-bit words, each filled from its least significant bit upwards.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dova {

class BitWriter {
 public:
  // Appends the low n bits of value (n from 0 to 32), bit 0 first.
  void PutBits(uint32_t value, uint32_t n) {
    if (n == 0) return;
    if (n < 32) value &= (uint32_t{1} << n) - 1;
    pending_ |= uint64_t{value} << pending_bits_;
    pending_bits_ += n;
    bit_count_ += n;
    if (pending_bits_ >= 32) {
      words_.push_back(static_cast<uint32_t>(pending_));
      pending_ >>= 32;
      pending_bits_ -= 32;
    }
  }
  void PutBit(uint32_t bit) { PutBits(bit & 1u, 1); }
  // A signed field: the magnitude in n bits, then a sign bit (1 = negative)
  // only when the magnitude is not 0.
  void PutSigned(int32_t value, uint32_t n);
  // Pads with zero bits to the next word boundary (a plane ends there).
  void AlignToWord();

  size_t bit_count() const { return bit_count_; }
  // The bytes written so far; a partly filled last word is included whole.
  std::vector<uint8_t> Bytes() const;
  // Appends Bytes() to out.
  void AppendTo(std::vector<uint8_t>& out) const;
  // Empties the writer, keeping its storage for the next use.
  void Clear();

 private:
  std::vector<uint32_t> words_;  // the full words
  uint64_t pending_ = 0;         // bits after them, from bit 0
  uint32_t pending_bits_ = 0;    // below 32
  size_t bit_count_ = 0;
};

}  // namespace dova
