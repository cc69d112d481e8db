#include "enc/symbol_coder_choice.h"

#include <algorithm>

#include "video/code_tables.h"

namespace dova {
namespace {

// Runs the merge passes that turn pairs into the map, on the target
// positions pos[value]; calls bit(b) for every bit the decoder reads. The
// result equals the decoder's sequence because every run stays sorted by
// position.
template <class Bit>
void MergeBits(const uint8_t pos[16], int depth, Bit&& bit) {
  uint8_t seq[16];
  for (int i = 0; i < 16; i += 2) {
    bool swap = pos[i + 1] < pos[i];
    bit(swap ? 1u : 0u);
    seq[i] = static_cast<uint8_t>(swap ? i + 1 : i);
    seq[i + 1] = static_cast<uint8_t>(swap ? i : i + 1);
  }
  for (int pass = 1, m = 2; pass <= depth; ++pass, m *= 2) {
    uint8_t next[16];
    for (int start = 0; start < 16; start += 2 * m) {
      int a = start, b = start + m, a_end = start + m, b_end = start + 2 * m, o = start;
      while (a < a_end && b < b_end) {
        bool take_b = pos[seq[b]] < pos[seq[a]];
        bit(take_b ? 1u : 0u);
        next[o++] = take_b ? seq[b++] : seq[a++];
      }
      while (a < a_end) next[o++] = seq[a++];
      while (b < b_end) next[o++] = seq[b++];
    }
    std::copy(next, next + 16, seq);
  }
}

uint64_t SymbolBits(const uint32_t count[16], int table, const uint8_t symbol_map[16]) {
  uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) bits += uint64_t{count[symbol_map[i]]} * kCodeLengths[table][i];
  return bits;
}

void Finish(CoderChoice& c, const uint32_t count[16]) {
  for (int i = 0; i < 16; ++i) {
    c.length[c.symbol_map[i]] = kCodeLengths[c.table][i];
    c.index_of[c.symbol_map[i]] = static_cast<uint8_t>(i);
  }
  c.total_bits = c.header_bits + SymbolBits(count, c.table, c.symbol_map);
}

// Values in the order of falling count (ties by rising value) within each
// aligned group of size group; with group 16 this is the unconstrained best
// map. An insertion sort: stable, and no buffer to allocate.
void SortedMap(const uint32_t count[16], int group, uint8_t map[16]) {
  for (int i = 0; i < 16; ++i) map[i] = static_cast<uint8_t>(i);
  for (int start = 0; start < 16; start += group)
    for (int i = start + 1; i < start + group; ++i) {
      uint8_t v = map[i];
      int j = i;
      for (; j > start && count[map[j - 1]] < count[v]; --j) map[j] = map[j - 1];
      map[j] = v;
    }
}

// The maps both header forms can give, which do not depend on the table:
// form 0 with 0..3 merge passes, form 1 listing the n + 1 most frequent values.
struct FormMaps {
  uint8_t merge[4][16];
  uint32_t merge_header[4];
  uint8_t list[8][16];
  explicit FormMaps(const uint32_t count[16]) {
    for (int depth = 0; depth < 4; ++depth) {
      SortedMap(count, 2 << depth, merge[depth]);
      uint8_t pos[16];
      for (int i = 0; i < 16; ++i) pos[merge[depth][i]] = static_cast<uint8_t>(i);
      uint32_t merge_bits = 0;
      MergeBits(pos, depth, [&](uint32_t) { ++merge_bits; });
      merge_header[depth] = 4 + 1 + 2 + merge_bits;
    }
    uint8_t sorted[16];
    SortedMap(count, 16, sorted);
    for (int n = 0; n < 8; ++n) {
      bool listed[16] = {};
      int k = 0;
      for (; k <= n; ++k) {
        list[n][k] = sorted[k];
        listed[sorted[k]] = true;
      }
      for (int v = 0; v < 16; ++v)
        if (!listed[v]) list[n][k++] = static_cast<uint8_t>(v);
    }
  }
};

// The cheapest coder of one table and form among the maps.
void BestWith(const uint32_t count[16], const FormMaps& maps, int table, int form, CoderChoice& best) {
  int options = form == 1 ? 8 : 4;
  int chosen = -1;
  uint64_t chosen_bits = UINT64_MAX;
  for (int o = 0; o < options; ++o) {
    const uint8_t* map = form == 1 ? maps.list[o] : maps.merge[o];
    uint64_t header = form == 1 ? 4 + 1 + 3 + 4 * (o + 1) : maps.merge_header[o];
    uint64_t bits = header + SymbolBits(count, table, map);
    if (bits < chosen_bits) chosen_bits = bits, chosen = o;
  }
  if (chosen_bits >= best.total_bits) return;
  CoderChoice c;
  c.table = static_cast<uint8_t>(table);
  c.form = static_cast<uint8_t>(form);
  if (form == 1) {
    c.list_last = static_cast<uint8_t>(chosen);
    std::copy(maps.list[chosen], maps.list[chosen] + 16, c.symbol_map);
    c.header_bits = 4 + 1 + 3 + 4 * static_cast<uint32_t>(chosen + 1);
  } else {
    c.depth = static_cast<uint8_t>(chosen);
    std::copy(maps.merge[chosen], maps.merge[chosen] + 16, c.symbol_map);
    c.header_bits = maps.merge_header[chosen];
  }
  Finish(c, count);
  best = c;
}

CoderChoice PlainTable(const uint32_t count[16]) {
  CoderChoice c;
  for (int i = 0; i < 16; ++i) c.symbol_map[i] = static_cast<uint8_t>(i);
  c.header_bits = 4;
  Finish(c, count);
  return c;
}

}  // namespace

CoderChoice ChooseCoderWith(const uint32_t count[16], int table, int form) {
  if (table == 0) return PlainTable(count);
  CoderChoice best;
  best.total_bits = UINT64_MAX;
  BestWith(count, FormMaps(count), table, form, best);
  return best;
}

CoderChoice ChooseCoder(const uint32_t count[16]) {
  CoderChoice best = PlainTable(count);
  const FormMaps maps(count);
  for (int t = 1; t < kCodeTableCount; ++t)
    for (int form = 0; form < 2; ++form) BestWith(count, maps, t, form, best);
  return best;
}

void WriteCoderHeader(BitWriter& out, const CoderChoice& c) {
  out.PutBits(c.table, 4);
  if (c.table == 0) return;
  out.PutBit(c.form);
  if (c.form == 1) {
    out.PutBits(c.list_last, 3);
    for (int i = 0; i <= c.list_last; ++i) out.PutBits(c.symbol_map[i], 4);
    return;
  }
  out.PutBits(c.depth, 2);
  uint8_t pos[16];
  for (int i = 0; i < 16; ++i) pos[c.symbol_map[i]] = static_cast<uint8_t>(i);
  MergeBits(pos, c.depth, [&](uint32_t b) { out.PutBit(b); });
}

void CodeOf(const CoderChoice& c, uint32_t value, uint32_t& bits, uint32_t& length) {
  int index = c.index_of[value & 15];
  bits = kCodeWords[c.table][index].bits;
  length = kCodeWords[c.table][index].length;
}

}  // namespace dova
