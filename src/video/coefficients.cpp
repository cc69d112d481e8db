#include "video/coefficients.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "video/scan_orders.h"

namespace dova {
namespace {

// A list entry: the first coding index it covers in the low byte, its kind
// in the high byte. A single is just its coding index.
using GroupEntry = uint16_t;

constexpr GroupEntry Entry(uint32_t offset, GroupKind kind) { return static_cast<GroupEntry>(offset | kind << 8); }
constexpr uint32_t OffsetOf(GroupEntry e) { return e & 0xFF; }
constexpr uint32_t KindOf(GroupEntry e) { return e >> 8; }

// The list lives in a fixed array: singles are put in front of head (at most
// one per position of the block), other entries compact towards head and
// appended quads (at most fifteen entries in all) go behind tail.
struct GroupList {
  static constexpr uint32_t kStart = 64;
  GroupEntry entries[kStart + 16];
  uint32_t head = kStart;
  uint32_t tail = kStart;
  void Append(uint32_t offset, GroupKind kind) { entries[tail++] = Entry(offset, kind); }
};

// One walk of the list for one magnitude plane. single(offset) decodes the
// position at that coding index now; quad(offset, front) handles the four
// positions of a significant quad, putting singles before entries[front].
// Either returns false to stop everything, and then so does the walk. After
// the last plane the list is not needed: its walk keeps no entries (quads
// appended during it are still visited).
template <bool kLastPlane, typename Single, typename Quad>
bool WalkPlane(BitReader& r, GroupList& list, Single&& single, Quad&& quad) {
  uint32_t front = list.head;
  uint32_t write = list.head;
  uint32_t read = list.head;
  while (read < list.tail) {
    // Entries whose bits are 0 stay as they are: a run of them is one count
    // of the cache's trailing zeros. Nothing is appended during a run.
    if (r.cached == 0) RefillBits(r);
    uint32_t stay = std::min(static_cast<uint32_t>(std::countr_zero(r.cache)), r.cached);
    stay = std::min(stay, list.tail - read);
    if (stay != 0) {
      if (!kLastPlane && write != read)
        for (uint32_t i = 0; i < stay; ++i) list.entries[write + i] = list.entries[read + i];
      write += stay;
      read += stay;
      SkipBits(r, stay);
      continue;
    }
    SkipBits(r, 1);
    GroupEntry e = list.entries[read++];
    for (;;) {
      const uint32_t offset = OffsetOf(e);
      if (KindOf(e) == kSingle) {
        if (!single(offset)) return false;
        break;
      }
      if (KindOf(e) == kGroup16) {
        e = Entry(offset, kQuad);
        list.Append(offset + 4u, kQuad);
        list.Append(offset + 8u, kQuad);
        list.Append(offset + 12u, kQuad);
      } else {
        if (!quad(offset, front)) return false;
        if (KindOf(e) == kQuad) break;
        e = Entry(offset + 4u, kGroup16);
      }
      // The same entry is examined again at once.
      if (!ReadBit(r)) {
        if (!kLastPlane) list.entries[write++] = e;
        break;
      }
    }
  }
  list.head = front;
  list.tail = write;
  return true;
}

// Lanes of 16 bits in memory order, packed so that one store of the integer
// writes them.
template <typename T, size_t N>
constexpr T PackLanes(const std::array<uint16_t, N>& lanes) {
  T packed = 0;
  for (size_t j = 0; j < N; ++j) {
    size_t lane = std::endian::native == std::endian::little ? j : N - 1 - j;
    packed |= static_cast<T>(lanes[j]) << (16 * lane);
  }
  return packed;
}

// A quad of the last coefficient plane, from its next 4 to 8 bits: each
// position reads a bit, 1 making it a single (which no later plane decides),
// 0 deciding it now as +1 or -1 by one more bit. A quad covers a 2x2 square
// of the block, so its values are two pairs of neighbouring coefficients.
struct LastPlaneQuad {
  uint32_t upper, lower;  // the square's rows as pairs of int16 (0 for singles)
  uint8_t length;         // bits taken
};

inline constexpr auto kLastPlaneQuads = [] {
  std::array<LastPlaneQuad, 256> quads{};
  for (uint32_t bits = 0; bits < 256; ++bits) {
    std::array<uint16_t, 4> values{};
    uint32_t at = 0;
    for (uint32_t i = 0; i < 4; ++i) {
      if (!((bits >> at++) & 1)) values[i] = (bits >> at++) & 1 ? 0xFFFF : 1;
    }
    LastPlaneQuad& q = quads[bits];
    q.upper = PackLanes<uint32_t, 2>({values[0], values[1]});
    q.lower = PackLanes<uint32_t, 2>({values[2], values[3]});
    q.length = static_cast<uint8_t>(at);
  }
  return quads;
}();

// The quads of the coding order are 2x2 squares: the raster positions of
// each run a, a + 1, a + 8, a + 9.
static_assert([] {
  for (int k = 0; k < 64; k += 4) {
    int a = kCoefficientOrder[k];
    if (kCoefficientOrder[k + 1] != a + 1 || kCoefficientOrder[k + 2] != a + 8 || kCoefficientOrder[k + 3] != a + 9)
      return false;
  }
  return true;
}());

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
  for (uint32_t p = planes; p-- > 1;) {
    const uint32_t magnitude_bit = uint32_t{1} << p;
    // A decided coefficient: p bits below the magnitude bit, then the sign.
    auto decide = [&](uint32_t index, uint32_t bits) {
      uint32_t magnitude = magnitude_bit + (bits & (magnitude_bit - 1));
      coefficients[kCoefficientOrder[index]] =
          static_cast<int16_t>((bits >> p) & 1 ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude));
      any = true;
    };
    auto single = [&](uint32_t index) {
      decide(index, PeekBits(r, p + 1));
      SkipBits(r, p + 1);
      return true;
    };
    auto quad = [&](uint32_t offset, uint32_t& front) {
      for (uint32_t i = 0; i < 4; ++i) {
        // The position's bit, and the p + 1 bits that follow a 0.
        uint32_t bits = PeekBits(r, p + 2);
        if (bits & 1) {
          SkipBits(r, 1);
          list.entries[--front] = Entry(offset + i, kSingle);
        } else {
          SkipBits(r, p + 2);
          decide(offset + i, bits >> 1);
        }
      }
      return true;
    };
    WalkPlane<false>(r, list, single, quad);
  }
  // The last plane: a decided magnitude is 1, only its sign is read.
  auto last_single = [&](uint32_t index) {
    coefficients[kCoefficientOrder[index]] = static_cast<int16_t>(ReadBit(r) ? -1 : 1);
    any = true;
    return true;
  };
  auto last_quad = [&](uint32_t offset, uint32_t&) {
    const LastPlaneQuad& q = kLastPlaneQuads[PeekBits(r, 8)];
    SkipBits(r, q.length);
    int16_t* square = coefficients + kCoefficientOrder[offset];
    std::memcpy(square, &q.upper, 4);
    std::memcpy(square + 8, &q.lower, 4);
    any |= (q.upper | q.lower) != 0;
    return true;
  };
  WalkPlane<true>(r, list, last_single, last_quad);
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
    // A position decided now: a sign bit, and an event.
    auto decide = [&](uint32_t index) {
      values[index] = ReadBit(r) ? static_cast<uint8_t>(0u - step) : step;
      significant[significant_count++] = static_cast<uint8_t>(index);
      return !last_event();
    };
    running = WalkPlane<false>(r, list, decide, [&](uint32_t offset, uint32_t& front) {
      for (uint32_t i = 0; i < 4; ++i) {
        if (ReadBit(r)) {
          list.entries[--front] = Entry(offset + i, kSingle);
        } else if (!decide(offset + i)) {
          return false;
        }
      }
      return true;
    });
  }
  for (uint32_t k = 0; k < 64; ++k) {
    uint8_t& sample = prediction[kCoefficientOrder[k]];
    sample = static_cast<uint8_t>(sample + values[k]);
  }
  reader = r;
}

}  // namespace dova
