/*
 * Computes a standard MD5 digest incrementally. Update buffers a partial 64-byte block and hands
 * whole blocks to Block, which mixes each into the four-word state h_. HexDigest feeds the padding
 * and the bit length through Update, then prints the state. length_ drives both the buffer offset
 * and the padding, so no Update may follow HexDigest.
 */
#include "dovatool/md5.h"

#include <cmath>
#include <cstring>

namespace dova::tool {
namespace {

constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// The sine-derived constants, computed once rather than typed out.
struct Constants {
  uint32_t k[64];
  Constants() {
    // k[i] is floor(|sin(i + 1)| * 2^32), the standard MD5 table, filled once during static
    // initialization.
    for (int i = 0; i < 64; ++i) k[i] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
  }
};
const Constants kConstants;

// The shift c is always between 4 and 23 here, so neither shift is by 0 or 32.
uint32_t Rotate(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

}  // namespace

Md5::Md5() : h_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::Block(const uint8_t* p) {
  uint32_t m[16];
  // Message words are read little-endian, as MD5 requires, whatever the host byte order.
  for (int i = 0; i < 16; ++i)
    m[i] = uint32_t{p[4 * i]} | uint32_t{p[4 * i + 1]} << 8 | uint32_t{p[4 * i + 2]} << 16 | uint32_t{p[4 * i + 3]} << 24;
  uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    // Each of the four rounds of 16 steps has its own mixing function f and its own message-word
    // order g.
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    uint32_t next = b + Rotate(a + f + kConstants.k[i] + m[g], kShift[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  h_[0] += a;
  h_[1] += b;
  h_[2] += c;
  h_[3] += d;
}

void Md5::Update(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  // used counts bytes already waiting in buffer_, and they are topped up to a block first. For
  // example, 60 waiting and 10 new: 4 complete the block and 6 stay buffered.
  size_t used = length_ % 64;
  length_ += size;
  if (used) {
    size_t take = 64 - used < size ? 64 - used : size;
    std::memcpy(buffer_ + used, p, take);
    p += take;
    size -= take;
    if (used + take < 64) return;
    Block(buffer_);
  }
  for (; size >= 64; p += 64, size -= 64) Block(p);
  std::memcpy(buffer_, p, size);
}

std::string Md5::HexDigest() {
  uint64_t bits = length_ * 8;
  uint8_t pad[72] = {0x80};
  size_t used = length_ % 64;
  // Pads with 0x80 and zeros until 8 bytes remain in the block for the length. used 50 needs 6
  // bytes, while used 60 needs 60 and runs into the next block.
  size_t pad_len = (used < 56 ? 56 - used : 120 - used);
  Update(pad, pad_len);
  uint8_t tail[8];
  for (int i = 0; i < 8; ++i) tail[i] = static_cast<uint8_t>(bits >> (8 * i));
  Update(tail, 8);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  // Each state word is written low byte first.
  for (uint32_t h : h_)
    for (int i = 0; i < 4; ++i) {
      uint8_t byte = static_cast<uint8_t>(h >> (8 * i));
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  return out;
}

}  // namespace dova::tool
