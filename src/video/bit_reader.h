// Reads a plane's bits: consecutive little-endian 32-bit words, each from its
// least significant bit upwards. Fields are assembled with the first-read bit
// lowest.
//
// The reader keeps up to 64 bits ahead in a cache that it tops up eight bytes
// at a time, so a field or a code costs a mask and a shift. The position is
// counted in bits, and the words a 32-bit reader would have loaded follow
// from it: NextWordPosition is the word after the last one a bit was taken
// from. The reader knows the end of the data it may read: bytes past the end
// read as zeros, and `Overrun` tells whether a word that does not lie wholly
// inside the data was needed; callers check it once per block or batch
// instead of on every read.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dova {

struct BitReader {
  const uint8_t* data = nullptr;  // first byte of the plane
  size_t size = 0;                // bytes that may be read from data
  size_t fetched = 0;             // bytes brought into the cache so far (may pass size)
  uint64_t cache = 0;             // the next unconsumed bits, in the low bits
  uint32_t cached = 0;            // valid bits in cache, 0 to 64
};

inline void ResetBitReader(BitReader& r, const uint8_t* plane_start, size_t size) {
  r.data = plane_start;
  r.size = size;
  r.fetched = 0;
  r.cache = 0;
  r.cached = 0;
}

// Bits taken from the plane so far.
inline size_t BitPosition(const BitReader& r) { return r.fetched * 8 - r.cached; }

// Byte offset (from the plane start) of the first word no bit was taken from.
inline size_t NextWordPosition(const BitReader& r) { return (BitPosition(r) + 31) / 32 * 4; }

// Whether a bit was taken from a word that passes the end of the data.
inline bool Overrun(const BitReader& r) { return NextWordPosition(r) > r.size; }

// Tops the cache up to at least 57 bits; zeros past the end of the data.
inline void RefillBits(BitReader& r) {
  if (r.size >= 8 && r.fetched <= r.size - 8) {
    uint64_t word;
    std::memcpy(&word, r.data + r.fetched, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    r.cache |= word << r.cached;
    r.fetched += (63 - r.cached) >> 3;
    r.cached |= 56;
    return;
  }
  for (; r.cached <= 56; r.cached += 8, ++r.fetched) {
    const uint64_t byte = r.fetched < r.size ? r.data[r.fetched] : 0;
    r.cache |= byte << r.cached;
  }
}

// The next n bits without taking them, n from 0 to 32.
inline uint32_t PeekBits(BitReader& r, uint32_t n) {
  if (r.cached < n) RefillBits(r);
  return static_cast<uint32_t>(r.cache & ((uint64_t{1} << n) - 1));
}

// Takes n bits that PeekBits has just made available.
inline void SkipBits(BitReader& r, uint32_t n) {
  r.cache >>= n;
  r.cached -= n;
}

// The next n bits, n from 0 to 32.
inline uint32_t ReadBits(BitReader& r, uint32_t n) {
  const uint32_t value = PeekBits(r, n);
  SkipBits(r, n);
  return value;
}

inline uint32_t ReadBit(BitReader& r) {
  if (r.cached == 0) RefillBits(r);
  const uint32_t bit = static_cast<uint32_t>(r.cache & 1);
  r.cache >>= 1;
  --r.cached;
  return bit;
}

}  // namespace dova
