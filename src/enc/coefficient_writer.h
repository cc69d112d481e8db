// Writers for the bit-plane coders of transform coefficients and spatial
// residues: they walk the same list of position groups as the decoder and
// emit the bits that make it arrive at the wanted values. The sink is a
// BitCounter (rate estimate), a BitLog or a BitWriter.
#pragma once
#include <cstdint>
#include <type_traits>

#include "enc/bit_log.h"
#include "video/coefficients.h"

namespace dova {

namespace coefficient_writer_detail {

// The group kinds of the reader, and one more for an entry already coded.
inline constexpr uint8_t kDead = kQuadThenGroup16 + 1;

struct Entry {
  uint8_t offset;
  uint8_t kind;
};

// The group list: entries put at the front go before head; the walk covers
// [head, tail) of the moment and sees entries appended during it.
struct GroupList {
  static constexpr int kFront = 80;
  Entry e[kFront + 40];
  int head = kFront, tail = kFront;
  void Append(uint8_t offset, uint8_t kind) { e[tail++] = {offset, kind}; }
  void PushFront(uint8_t offset) { e[--head] = {offset, kSingle}; }
};

inline uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

// For each bit plane p, the positions (bit k = coding index k) whose highest
// magnitude bit is p: they become significant in that plane.
inline void PlaneMasks(const uint32_t mag[64], uint64_t masks[16]) {
  for (int p = 0; p < 16; ++p) masks[p] = 0;
  for (int k = 0; k < 64; ++k) {
    uint32_t m = mag[k];
    if (m == 0) continue;
    int top = 31 - __builtin_clz(m);
    masks[top < 15 ? top : 15] |= uint64_t{1} << k;
  }
}

// The positions an entry covers.
inline uint64_t Cover(const Entry& e) {
  static constexpr int kCount[5] = {1, 4, 16, 20, 0};  // by kind, kDead last
  return ((uint64_t{1} << kCount[e.kind]) - 1) << e.offset;
}

}  // namespace coefficient_writer_detail

// Writes the AC coefficients of a block; value[k] is the coefficient at coding
// index k (k = 1..63; magnitudes up to 32767; value[0] is ignored).
template <class Sink>
void WriteCoefficients(Sink& out, const int16_t value[64]) {
  using namespace coefficient_writer_detail;
  uint32_t mag[64];
  uint32_t largest = 0;
  mag[0] = 0;
  for (int k = 1; k < 64; ++k) {
    mag[k] = Magnitude(value[k]);
    largest |= mag[k];
  }
  uint64_t pending = 0;  // significant in the current plane, not yet coded
  uint64_t masks[16];
  PlaneMasks(mag, masks);
  uint32_t w = 0;
  while (w < 15 && (largest >> w) != 0) ++w;
  out.PutBits(w, 4);
  if (w == 0) return;
  GroupList list;
  for (GroupStart g : kCoefficientGroups) list.Append(g.offset, g.kind);
  auto code_now = [&](int k, uint32_t p, uint32_t m) {
    out.PutBits(mag[k] - m, p);
    out.PutBit(value[k] < 0 ? 1 : 0);
    pending &= ~(uint64_t{1} << k);
  };
  auto handle_quad = [&](int o, uint32_t p, uint32_t m) {
    for (int k = o; k < o + 4; ++k) {
      if (mag[k] >= m) {
        out.PutBit(0);
        code_now(k, p, m);
      } else {
        out.PutBit(1);
        list.PushFront(static_cast<uint8_t>(k));
      }
    }
  };
  for (int p = static_cast<int>(w) - 1; p >= 0; --p) {
    uint32_t m = uint32_t{1} << p;
    pending = masks[p];
    for (int i = list.head; i < list.tail; ++i) {
      Entry& en = list.e[i];
      while (en.kind != kDead) {
        int o = en.offset;
        bool any = (pending & Cover(en)) != 0;
        out.PutBit(any ? 1 : 0);
        if (!any) break;
        if (en.kind == kSingle) {
          code_now(o, static_cast<uint32_t>(p), m);
          en.kind = kDead;
        } else if (en.kind == kGroup16) {
          en.kind = kQuad;
          list.Append(static_cast<uint8_t>(o + 4), kQuad);
          list.Append(static_cast<uint8_t>(o + 8), kQuad);
          list.Append(static_cast<uint8_t>(o + 12), kQuad);
          continue;  // examined again at once
        } else if (en.kind == kQuad) {
          en.kind = kDead;
          handle_quad(o, static_cast<uint32_t>(p), m);
        } else {
          en.kind = kGroup16;
          en.offset = static_cast<uint8_t>(o + 4);
          handle_quad(o, static_cast<uint32_t>(p), m);
          continue;
        }
        break;
      }
    }
  }
}

// Writes the limit field and the bits of a residue; value[k] is the residue
// at coding index k, magnitudes up to 127. Events are the refinement bits
// that add to a value and the positions that become significant; the coding
// stops right after the last event. Returns false when that event lies
// beyond what the 7-bit limit can reach (the residue cannot be coded) or the
// residue is all zero. A sink may be written to even when false is returned,
// so callers count first.
template <class Sink>
bool WriteResidue(Sink& out, const int8_t value[64]);

namespace coefficient_writer_detail {

// One pass over the residue, producing its bits into sink up to and including
// event stop_after (or all bits when stop_after < 0); returns the index of the
// last informative event (-1 when none).
template <class Sink>
int ResidueBits(Sink& out, const int8_t value[64], int stop_after, uint32_t* bits_at_last = nullptr) {
  uint32_t mag[64];
  uint32_t largest = 0;
  for (int k = 0; k < 64; ++k) {
    mag[k] = Magnitude(value[k]);
    largest |= mag[k];
  }
  uint64_t pending = 0;
  uint64_t masks[16];
  PlaneMasks(mag, masks);
  uint32_t w = 0;
  while (w < 6 && (largest >> (w + 1)) != 0) ++w;
  out.PutBits(w, 3);
  GroupList list;
  for (GroupStart g : kResidueGroups) list.Append(g.offset, g.kind);
  uint8_t significant[64];
  int significant_count = 0;
  int events = 0, last_useful = -1;
  bool stopped = false;
  // Counts one event; true when coding must stop after it.
  auto event = [&](bool useful) {
    if constexpr (std::is_same_v<Sink, BitCounter>) {
      if (bits_at_last) *bits_at_last = out.bits();
    }
    if (useful) last_useful = events;
    ++events;
    if (stop_after >= 0 && events - 1 == stop_after) stopped = true;
    return stopped;
  };
  auto code_now = [&](int k) {
    out.PutBit(value[k] < 0 ? 1 : 0);
    pending &= ~(uint64_t{1} << k);
    significant[significant_count++] = static_cast<uint8_t>(k);
    return event(true);
  };
  auto handle_quad = [&](int o, uint32_t m) {
    for (int k = o; k < o + 4; ++k) {
      if (mag[k] >= m) {
        out.PutBit(0);
        if (code_now(k)) return true;
      } else {
        out.PutBit(1);
        list.PushFront(static_cast<uint8_t>(k));
      }
    }
    return false;
  };
  for (int p = static_cast<int>(w); p >= 0; --p) {
    uint32_t m = uint32_t{1} << p;
    int refine = significant_count;
    for (int s = 0; s < refine; ++s) {
      uint32_t bit = (mag[significant[s]] >> p) & 1;
      out.PutBit(bit);
      if (bit != 0 && event(true)) return last_useful;
    }
    pending = masks[p];
    for (int i = list.head; i < list.tail; ++i) {
      Entry& en = list.e[i];
      while (en.kind != kDead) {
        int o = en.offset;
        bool any = (pending & Cover(en)) != 0;
        out.PutBit(any ? 1 : 0);
        if (!any) break;
        if (en.kind == kSingle) {
          en.kind = kDead;
          if (code_now(o)) return last_useful;
        } else if (en.kind == kGroup16) {
          en.kind = kQuad;
          list.Append(static_cast<uint8_t>(o + 4), kQuad);
          list.Append(static_cast<uint8_t>(o + 8), kQuad);
          list.Append(static_cast<uint8_t>(o + 12), kQuad);
          continue;
        } else if (en.kind == kQuad) {
          en.kind = kDead;
          if (handle_quad(o, m)) return last_useful;
        } else {
          en.kind = kGroup16;
          en.offset = static_cast<uint8_t>(o + 4);
          if (handle_quad(o, m)) return last_useful;
          continue;
        }
        break;
      }
    }
  }
  return last_useful;
}

struct NullSink {
  void PutBits(uint32_t, uint32_t) {}
  void PutBit(uint32_t) {}
};

}  // namespace coefficient_writer_detail

template <class Sink>
bool WriteResidue(Sink& out, const int8_t value[64]) {
  using namespace coefficient_writer_detail;
  NullSink probe;
  int last = ResidueBits(probe, value, -1);
  if (last < 0 || last > 127) return false;
  out.PutBits(static_cast<uint32_t>(last), 7);
  ResidueBits(out, value, last);
  return true;
}

// Bits of WriteResidue for value, or -1 when it cannot be coded.
inline int ResidueCost(const int8_t value[64]) {
  BitCounter counter;
  uint32_t bits = 0;
  int last = coefficient_writer_detail::ResidueBits(counter, value, -1, &bits);
  if (last < 0 || last > 127) return -1;
  return static_cast<int>(7 + bits);
}

}  // namespace dova
