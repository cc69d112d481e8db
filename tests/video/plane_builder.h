// Builds the bits of one plane for tests and benchmarks: code headers (each
// coder a chosen table with the identity map), the value streams cut into
// batches at block-row boundaries, and each row's direct bits.
#pragma once
#include <cstdint>
#include <vector>

#include "enc/bit_writer.h"
#include "video/value_streams.h"

namespace dova::test {

// Coder slots in header order: block types, scaled types, the sixteen
// high-nibble coders, colours, patterns, motion x, motion y, run lengths.
enum CoderSlot : int {
  kSlotBlockTypes = 0,
  kSlotScaledTypes = 1,
  kSlotHighNibble = 2,
  kSlotColours = 18,
  kSlotPatterns,
  kSlotMotionX,
  kSlotMotionY,
  kSlotRunLengths,
  kSlotCount
};

class PlaneBuilder {
 public:
  // width: the plane's decode width (it sizes the batches).
  explicit PlaneBuilder(uint32_t width, bool signed_colours = false);

  void SetTable(int slot, int table) { tables_[slot] = static_cast<uint8_t>(table); }
  // Starts the next block row; every value and bit until the next call
  // belongs to it.
  void BeginRow();
  void Value(int stream, int32_t v);
  void Bits(uint32_t v, uint32_t n) { rows_.back().bits.PutBits(v, n); }
  // Bits in reading order as '0' and '1' characters; others are ignored.
  void BitString(const char* bits) {
    for (; *bits; ++bits)
      if (*bits == '0' || *bits == '1') rows_.back().bits.PutBit(*bits == '1');
  }

  // Convenience for whole blocks.
  void Type(uint32_t type) { Value(kBlockTypes, static_cast<int32_t>(type)); }
  void Colour(uint32_t c) { Value(kColours, static_cast<int32_t>(c)); }
  void Motion(int32_t dx, int32_t dy) { Value(kMotionY, dy); Value(kMotionX, dx); }

  // The plane, word aligned.
  std::vector<uint8_t> Finish() const;

 private:
  struct Row {
    std::vector<int32_t> values[kStreamCount];
    BitWriter bits;
  };
  void WriteBatch(BitWriter& w, int stream, const std::vector<int32_t>& values, uint32_t& context) const;
  void PutSymbol(BitWriter& w, int slot, uint32_t symbol) const;

  uint32_t width_;
  bool signed_colours_;
  uint8_t tables_[kSlotCount] = {};
  std::vector<Row> rows_;
};

}  // namespace dova::test
