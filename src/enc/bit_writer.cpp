/*
 * Completes BitWriter: finished 32-bit words are kept in words_, the partial word in pending_, and
 * output appends them as little-endian bytes.
 */
#include "enc/bit_writer.h"

namespace dova {

void BitWriter::PutSigned(int32_t value, uint32_t n) {
  // Negating in unsigned arithmetic handles INT32_MIN; a sign bit follows only nonzero magnitudes.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  PutBits(magnitude, n);
  if (magnitude != 0) PutBit(value < 0 ? 1 : 0);
}

void BitWriter::AlignToWord() {
  if (pending_bits_ == 0) return;
  words_.push_back(static_cast<uint32_t>(pending_));
  // Padding bits count toward bit_count_.
  bit_count_ += 32 - pending_bits_;
  pending_ = 0;
  pending_bits_ = 0;
}

std::vector<uint8_t> BitWriter::Bytes() const {
  std::vector<uint8_t> out;
  AppendTo(out);
  return out;
}

void BitWriter::AppendTo(std::vector<uint8_t>& out) const {
  size_t at = out.size();
  out.resize(at + (words_.size() + (pending_bits_ ? 1 : 0)) * 4);
  auto put = [&](uint32_t w) {
    for (int i = 0; i < 4; ++i) out[at++] = static_cast<uint8_t>(w >> (8 * i));
  };
  for (uint32_t w : words_) put(w);
  if (pending_bits_) put(static_cast<uint32_t>(pending_));
}

void BitWriter::Clear() {
  words_.clear();
  pending_ = 0;
  pending_bits_ = 0;
  bit_count_ = 0;
}

}  // namespace dova
