#include "enc/bit_writer.h"

namespace dova {

void BitWriter::PutBits(uint32_t value, uint32_t n) {
  if (n < 32) value &= (uint32_t{1} << n) - 1;
  while (n > 0) {
    uint32_t used = static_cast<uint32_t>(bit_count_ % 32);
    if (used == 0) words_.push_back(0);
    uint32_t take = 32 - used < n ? 32 - used : n;
    uint32_t part = take < 32 ? value & ((uint32_t{1} << take) - 1) : value;
    words_.back() |= part << used;
    value = take < 32 ? value >> take : 0;
    n -= take;
    bit_count_ += take;
  }
}

void BitWriter::PutSigned(int32_t value, uint32_t n) {
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  PutBits(magnitude, n);
  if (magnitude != 0) PutBit(value < 0 ? 1 : 0);
}

void BitWriter::AlignToWord() {
  uint32_t used = static_cast<uint32_t>(bit_count_ % 32);
  if (used != 0) bit_count_ += 32 - used;
}

std::vector<uint8_t> BitWriter::Bytes() const {
  std::vector<uint8_t> out;
  AppendTo(out);
  return out;
}

void BitWriter::AppendTo(std::vector<uint8_t>& out) const {
  out.reserve(out.size() + words_.size() * 4);
  for (uint32_t w : words_)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

}  // namespace dova
