#include "video/coefficients.h"

#include <cstring>

#include "video/scan_orders.h"

namespace dova {
namespace {

struct GroupEntry {
  uint8_t offset;  // first coding index covered
  uint8_t kind;
};

// The list lives in a fixed array: singles are put in front of head (at most
// one per position of the block), other entries compact towards head and
// appended quads go behind tail.
struct GroupList {
  GroupEntry entries[192];
  uint32_t head = 64;
  uint32_t tail = 64;
  void Append(uint32_t offset, GroupKind kind) { entries[tail++] = {static_cast<uint8_t>(offset), kind}; }
};

// One walk of the list for one magnitude plane. decode(index) decodes the
// position at that coding index now; it returns false to stop everything, and
// then so does the walk.
template <typename Decode>
bool WalkPlane(BitReader& r, GroupList& list, Decode&& decode) {
  uint32_t front = list.head;
  uint32_t write = list.head;
  // A quad whose significance bit was 1: each position either becomes a
  // single at the front (bit 1) or is decoded now (bit 0).
  auto split_quad = [&](uint32_t offset) {
    for (uint32_t i = 0; i < 4; ++i) {
      if (ReadBit(r)) {
        list.entries[--front] = {static_cast<uint8_t>(offset + i), kSingle};
      } else if (!decode(offset + i)) {
        return false;
      }
    }
    return true;
  };
  for (uint32_t read = list.head; read < list.tail; ++read) {
    GroupEntry e = list.entries[read];
    bool keep = true;
    while (keep && ReadBit(r)) {
      switch (e.kind) {
        case kGroup16:
          e.kind = kQuad;
          list.Append(e.offset + 4u, kQuad);
          list.Append(e.offset + 8u, kQuad);
          list.Append(e.offset + 12u, kQuad);
          break;
        case kQuad:
          if (!split_quad(e.offset)) return false;
          keep = false;
          break;
        case kQuadThenGroup16:
          if (!split_quad(e.offset)) return false;
          e = {static_cast<uint8_t>(e.offset + 4u), kGroup16};
          break;
        default:
          if (!decode(e.offset)) return false;
          keep = false;
          break;
      }
    }
    if (keep) list.entries[write++] = e;
  }
  list.head = front;
  list.tail = write;
  return true;
}

}  // namespace

bool DecodeCoefficients(BitReader& reader, int16_t dc, int16_t coefficients[64]) {
  std::memset(coefficients, 0, 64 * sizeof(int16_t));
  coefficients[0] = dc;
  BitReader r = reader;
  uint32_t planes = ReadBits(r, 4);
  if (planes == 0) {
    reader = r;
    return false;
  }
  GroupList list;
  for (GroupStart g : kCoefficientGroups) list.Append(g.offset, g.kind);
  bool any = false;
  for (uint32_t p = planes; p-- > 0;) {
    uint32_t magnitude_bit = uint32_t{1} << p;
    WalkPlane(r, list, [&](uint32_t index) {
      uint32_t magnitude = magnitude_bit + ReadBits(r, p);
      int32_t value = ReadBit(r) ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
      coefficients[kCoefficientOrder[index]] = static_cast<int16_t>(value);
      any = true;
      return true;
    });
  }
  reader = r;
  return any;
}

void DecodeResidue(BitReader& reader, uint32_t limit, uint8_t prediction[64]) {
  BitReader r = reader;
  uint8_t values[64] = {};  // signed bytes, coding order
  uint8_t significant[64];
  uint32_t significant_count = 0;
  uint32_t events = 0;
  // Every event first checks the limit: the event that finds the counter at
  // the limit is the last one.
  auto last_event = [&] { return events++ == limit; };

  uint32_t w = ReadBits(r, 3);
  int8_t m = static_cast<int8_t>(static_cast<uint8_t>(1u << w));
  GroupList list;
  for (GroupStart g : kResidueGroups) list.Append(g.offset, g.kind);
  bool running = true;
  for (uint32_t plane = 0; plane <= w && running; ++plane, m = static_cast<int8_t>(m >> 1)) {
    uint8_t step = static_cast<uint8_t>(m);
    uint32_t refine_count = significant_count;
    for (uint32_t i = 0; i < refine_count && running; ++i) {
      if (!ReadBit(r)) continue;
      uint8_t& v = values[significant[i]];
      v = static_cast<int8_t>(v) >= 0 ? static_cast<uint8_t>(v + step) : static_cast<uint8_t>(v - step);
      running = !last_event();
    }
    if (!running) break;
    running = WalkPlane(r, list, [&](uint32_t index) {
      values[index] = ReadBit(r) ? static_cast<uint8_t>(0u - step) : step;
      significant[significant_count++] = static_cast<uint8_t>(index);
      return !last_event();
    });
  }
  for (uint32_t k = 0; k < 64; ++k) {
    uint8_t& sample = prediction[kCoefficientOrder[k]];
    sample = static_cast<uint8_t>(sample + values[k]);
  }
  reader = r;
}

}  // namespace dova
