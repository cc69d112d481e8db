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
// aligned group of size group; with group 16 this is the unconstrained best map.
void SortedMap(const uint32_t count[16], int group, uint8_t map[16]) {
  for (int i = 0; i < 16; ++i) map[i] = static_cast<uint8_t>(i);
  for (int start = 0; start < 16; start += group)
    std::stable_sort(map + start, map + start + group,
                     [&](uint8_t a, uint8_t b) { return count[a] > count[b]; });
}

CoderChoice MergeForm(const uint32_t count[16], int table, int depth) {
  CoderChoice c;
  c.table = static_cast<uint8_t>(table);
  c.form = 0;
  c.depth = static_cast<uint8_t>(depth);
  SortedMap(count, 2 << depth, c.symbol_map);
  uint8_t pos[16];
  for (int i = 0; i < 16; ++i) pos[c.symbol_map[i]] = static_cast<uint8_t>(i);
  uint32_t merge_bits = 0;
  MergeBits(pos, depth, [&](uint32_t) { ++merge_bits; });
  c.header_bits = 4 + 1 + 2 + merge_bits;
  Finish(c, count);
  return c;
}

CoderChoice ListForm(const uint32_t count[16], int table, int n) {
  CoderChoice c;
  c.table = static_cast<uint8_t>(table);
  c.form = 1;
  c.list_last = static_cast<uint8_t>(n);
  uint8_t sorted[16];
  SortedMap(count, 16, sorted);
  bool listed[16] = {};
  int k = 0;
  for (; k <= n; ++k) {
    c.symbol_map[k] = sorted[k];
    listed[sorted[k]] = true;
  }
  for (int v = 0; v < 16; ++v)
    if (!listed[v]) c.symbol_map[k++] = static_cast<uint8_t>(v);
  c.header_bits = 4 + 1 + 3 + 4 * (n + 1);
  Finish(c, count);
  return c;
}

CoderChoice PlainTable() {
  CoderChoice c;
  for (int i = 0; i < 16; ++i) c.symbol_map[i] = static_cast<uint8_t>(i);
  c.header_bits = 4;
  return c;
}

}  // namespace

CoderChoice ChooseCoderWith(const uint32_t count[16], int table, int form) {
  if (table == 0) {
    CoderChoice c = PlainTable();
    Finish(c, count);
    return c;
  }
  CoderChoice best;
  best.total_bits = UINT64_MAX;
  if (form == 1) {
    for (int n = 0; n < 8; ++n) {
      CoderChoice c = ListForm(count, table, n);
      if (c.total_bits < best.total_bits) best = c;
    }
  } else {
    for (int d = 0; d < 4; ++d) {
      CoderChoice c = MergeForm(count, table, d);
      if (c.total_bits < best.total_bits) best = c;
    }
  }
  return best;
}

CoderChoice ChooseCoder(const uint32_t count[16]) {
  CoderChoice best = ChooseCoderWith(count, 0, 0);
  for (int t = 1; t < kCodeTableCount; ++t)
    for (int form = 0; form < 2; ++form) {
      CoderChoice c = ChooseCoderWith(count, t, form);
      if (c.total_bits < best.total_bits) best = c;
    }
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
