// Bit sinks for the encoder's coders: a counter (rate estimates) and a log of
// fields that is replayed into the plane's BitWriter once the plane's layout
// is known (block bits follow the value-stream batches of their row).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "enc/bit_writer.h"

namespace dova {

class BitCounter {
 public:
  void PutBits(uint32_t, uint32_t n) { bits_ += n; }
  void PutBit(uint32_t) { ++bits_; }
  void PutSigned(int32_t value, uint32_t n) { bits_ += n + (value != 0); }
  uint32_t bits() const { return bits_; }
  void Reset() { bits_ = 0; }

 private:
  uint32_t bits_ = 0;
};

// Fields of up to 24 bits, kept as (value << 8 | n).
class BitLog {
 public:
  void PutBits(uint32_t value, uint32_t n) {
    if (n > 16) {
      PutBits(value & 0xFFFF, 16);
      PutBits(value >> 16, n - 16);
      return;
    }
    if (n > 0) fields_.push_back((value & ((uint32_t{1} << n) - 1)) << 8 | n);
    bits_ += n;
  }
  void PutBit(uint32_t bit) { PutBits(bit & 1u, 1); }
  void PutSigned(int32_t value, uint32_t n) {
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    PutBits(magnitude, n);
    if (magnitude != 0) PutBit(value < 0 ? 1 : 0);
  }
  size_t size() const { return fields_.size(); }
  size_t bits() const { return bits_; }
  void Clear() {
    fields_.clear();
    bits_ = 0;
  }
  void Truncate(size_t fields, size_t bits) {
    fields_.resize(fields);
    bits_ = bits;
  }
  // Appends fields [from, to) to a writer.
  void ReplayTo(BitWriter& out, size_t from, size_t to) const {
    for (size_t i = from; i < to; ++i) out.PutBits(fields_[i] >> 8, fields_[i] & 0xFF);
  }
  void AppendFrom(const BitLog& other) {
    fields_.insert(fields_.end(), other.fields_.begin(), other.fields_.end());
    bits_ += other.bits_;
  }

 private:
  std::vector<uint32_t> fields_;
  size_t bits_ = 0;
};

}  // namespace dova
