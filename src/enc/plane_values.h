// What the blocks of one plane put into the value streams and the bit
// stream, row by row, before the plane's layout (batches, coders) is decided.
#pragma once
#include <cstdint>
#include <vector>

#include "enc/bit_log.h"
#include "video/value_streams.h"

namespace dova {

// The 23 symbol coders of a plane, in header order.
enum CoderId : int {
  kCoderBlockTypes = 0,
  kCoderScaledTypes = 1,
  kCoderHighNibble = 2,  // 16 coders, one per colour context
  kCoderColours = 18,
  kCoderPatterns = 19,
  kCoderMotionX = 20,
  kCoderMotionY = 21,
  kCoderRunLengths = 22,
  kCoderCount = 23
};

// One block row's values and direct bits.
struct RowValues {
  std::vector<uint8_t> bytes[kStreamCount];  // motion values as signed bytes
  std::vector<int16_t> dc[2];                // intra_dc, inter_dc
  BitLog bits;
  void Clear() {
    for (auto& b : bytes) b.clear();
    dc[0].clear();
    dc[1].clear();
    bits.Clear();
  }
};

// A whole plane: the rows' values concatenated, with each row's end.
struct PlaneValues {
  std::vector<uint8_t> bytes[kStreamCount];
  std::vector<int16_t> dc[2];
  std::vector<uint32_t> row_end[kStreamCount];  // values of the stream in rows 0..r
  BitLog bits;
  std::vector<size_t> bits_row_end;              // log fields of rows 0..r
  uint32_t rows = 0;

  void Clear() {
    for (int s = 0; s < kStreamCount; ++s) {
      bytes[s].clear();
      row_end[s].clear();
    }
    dc[0].clear();
    dc[1].clear();
    bits.Clear();
    bits_row_end.clear();
    rows = 0;
  }
  void AppendRow(const RowValues& row) {
    for (int s = 0; s < kStreamCount; ++s) {
      if (s == kIntraDc || s == kInterDc) {
        auto& d = dc[s - kIntraDc];
        d.insert(d.end(), row.dc[s - kIntraDc].begin(), row.dc[s - kIntraDc].end());
        row_end[s].push_back(static_cast<uint32_t>(d.size()));
      } else {
        bytes[s].insert(bytes[s].end(), row.bytes[s].begin(), row.bytes[s].end());
        row_end[s].push_back(static_cast<uint32_t>(bytes[s].size()));
      }
    }
    bits.AppendFrom(row.bits);
    bits_row_end.push_back(bits.size());
    ++rows;
  }
};

// Estimated code length (bits) of each value of each coder, carried from
// plane to plane of the same kind so block decisions can price their values.
struct SymbolCosts {
  float length[kCoderCount][16];
  void Reset();
};

}  // namespace dova
