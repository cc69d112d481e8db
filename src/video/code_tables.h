// The sixteen fixed prefix codes over the symbol indices 0 to 15, shared by
// the decoder (lookup arrays) and the encoder (code words).
//
// Code words are given as their bits in reading order, the first-read bit in
// bit 0, so a writer emits them least significant bit first and a reader can
// index a lookup array with the next bits directly.
#pragma once
#include <array>
#include <cstdint>

namespace dova {

inline constexpr int kCodeTableCount = 16;

// Code length of index 0 to 15, per table.
inline constexpr uint8_t kCodeLengths[kCodeTableCount][16] = {
    {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
    {1, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {2, 2, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5},
    {3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5},
    {2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5},
    {1, 3, 3, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
    {1, 2, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
    {1, 3, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6},
    {2, 2, 3, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6},
    {1, 4, 4, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6},
    {2, 2, 2, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
    {1, 3, 3, 3, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7},
    {1, 3, 3, 3, 5, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
    {2, 2, 3, 3, 3, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7},
};

// Table 1 is not canonical: its codes in reading order.
inline constexpr const char* kTable1Codes[16] = {
    "0",     "1000",  "11000", "10100", "11100", "10010", "11010", "10110",
    "11110", "11001", "10101", "11101", "10011", "11011", "10111", "11111",
};

struct CodeWord {
  uint8_t bits;    // reading order, first-read bit in bit 0
  uint8_t length;
};

namespace code_tables_detail {

constexpr uint32_t Reverse(uint32_t v, int n) {
  uint32_t r = 0;
  for (int i = 0; i < n; ++i) r |= ((v >> i) & 1u) << (n - 1 - i);
  return r;
}

constexpr std::array<std::array<CodeWord, 16>, kCodeTableCount> BuildCodeWords() {
  std::array<std::array<CodeWord, 16>, kCodeTableCount> words{};
  for (int i = 0; i < 16; ++i) words[0][i] = {static_cast<uint8_t>(i), 4};
  for (int i = 0; i < 16; ++i) {
    uint32_t bits = 0;
    int n = 0;
    for (const char* c = kTable1Codes[i]; *c; ++c, ++n) bits |= static_cast<uint32_t>(*c - '0') << n;
    words[1][i] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(n)};
  }
  // Canonical codes: the first-read bit is the most significant bit of the
  // code; each index takes the previous code plus one, shifted left by the
  // growth in length.
  for (int t = 2; t < kCodeTableCount; ++t) {
    uint32_t code = 0;
    int prev_len = kCodeLengths[t][0];
    for (int i = 0; i < 16; ++i) {
      int len = kCodeLengths[t][i];
      if (i > 0) code = (code + 1) << (len - prev_len);
      prev_len = len;
      words[t][i] = {static_cast<uint8_t>(Reverse(code, len)), static_cast<uint8_t>(len)};
    }
  }
  return words;
}

}  // namespace code_tables_detail

inline constexpr auto kCodeWords = code_tables_detail::BuildCodeWords();

// Longest code of each table: the lookup array of table t has 2^kMaxCodeLength[t] entries.
inline constexpr auto kMaxCodeLength = [] {
  std::array<uint8_t, kCodeTableCount> longest{};
  for (int t = 0; t < kCodeTableCount; ++t)
    for (uint8_t len : kCodeLengths[t]) longest[t] = len > longest[t] ? len : longest[t];
  return longest;
}();

namespace code_tables_detail {

inline constexpr auto kLookupOffset = [] {
  std::array<int, kCodeTableCount + 1> offset{};
  for (int t = 0; t < kCodeTableCount; ++t) offset[t + 1] = offset[t] + (1 << kMaxCodeLength[t]);
  return offset;
}();

// Each entry: code length × 16 + index, for every value of the next L bits.
constexpr std::array<uint8_t, kLookupOffset[kCodeTableCount]> BuildLookup() {
  std::array<uint8_t, kLookupOffset[kCodeTableCount]> lut{};
  for (int t = 0; t < kCodeTableCount; ++t) {
    int size = 1 << kMaxCodeLength[t];
    for (int i = 0; i < 16; ++i) {
      CodeWord w = kCodeWords[t][i];
      for (int j = 0; j < size; ++j) {
        if ((j & ((1 << w.length) - 1)) == w.bits) lut[kLookupOffset[t] + j] = static_cast<uint8_t>(w.length * 16 + i);
      }
    }
  }
  return lut;
}

inline constexpr auto kLookup = BuildLookup();

}  // namespace code_tables_detail

// The lookup array of table t, indexed by the next kMaxCodeLength[t] bits.
constexpr const uint8_t* CodeLookup(int t) {
  return code_tables_detail::kLookup.data() + code_tables_detail::kLookupOffset[t];
}

}  // namespace dova
