// Reads a plane's bits: consecutive little-endian 32-bit words, each from its
// least significant bit upwards. Fields are assembled with the first-read bit
// lowest.
//
// The reader knows the end of the data it may read. A word that does not lie
// wholly inside the data is loaded with zero bytes in place of the missing
// ones and sets the sticky `overrun` flag; callers check the flag once per
// block or batch instead of on every read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dova {

struct BitReader {
  const uint8_t* data = nullptr;  // first byte of the plane
  size_t size = 0;                // bytes that may be read from data
  size_t word_pos = 0;            // byte offset of the next word not yet loaded
  uint32_t bit_buffer = 0;        // unconsumed bits of the last loaded word, in the low bits
  uint32_t bits_available = 0;    // valid bits in bit_buffer, 0 to 32
  bool overrun = false;           // a word past the end of the data was needed
};

inline void ResetBitReader(BitReader& r, const uint8_t* plane_start, size_t size) {
  r.data = plane_start;
  r.size = size;
  r.word_pos = 0;
  r.bit_buffer = 0;
  r.bits_available = 0;
  r.overrun = false;
}

// The word at byte offset pos, zero-filled where it passes the end.
inline uint32_t PeekWordAt(const BitReader& r, size_t pos) {
  uint8_t b[4] = {0, 0, 0, 0};
  if (pos < r.size) {
    size_t left = r.size - pos;
    std::memcpy(b, r.data + pos, left < 4 ? left : 4);
  }
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

inline uint32_t LoadWord(BitReader& r) {
  if (r.size < 4 || r.word_pos > r.size - 4) r.overrun = true;
  uint32_t word = PeekWordAt(r, r.word_pos);
  r.word_pos += 4;
  return word;
}

// The next n bits, n from 0 to 16.
inline uint32_t ReadBits(BitReader& r, uint32_t n) {
  uint32_t mask = (uint32_t{1} << n) - 1;
  if (r.bits_available >= n) {
    uint32_t value = r.bit_buffer & mask;
    r.bit_buffer >>= n;
    r.bits_available -= n;
    return value;
  }
  uint32_t word = LoadWord(r);
  uint32_t value = (r.bit_buffer | word << r.bits_available) & mask;
  r.bit_buffer = word >> (n - r.bits_available);
  r.bits_available = r.bits_available + 32 - n;
  return value;
}

inline uint32_t ReadBit(BitReader& r) { return ReadBits(r, 1); }

// Byte offset (from the plane start) of the first word no bit was taken from.
inline size_t NextWordPosition(const BitReader& r) { return r.word_pos; }

}  // namespace dova
