/*
 * Reads a value stream's coder header and builds its lookup array. The header names a code table
 * and a symbol permutation, given as the identity, an explicit list or a description of merges.
 * FillSymbolLookup turns the table's code lookup into entries of code length and mapped symbol,
 * then repeats them to the full lookup width.
 */
#include "video/symbol_coder.h"

#include <cstring>

namespace dova {
namespace {

// Each table's longest code must fit the lookup index, or FillSymbolLookup would write past the
// lookup array.
static_assert([] {
  for (uint8_t longest : kMaxCodeLength)
    if (longest > kSymbolLookupBits) return false;
  return true;
}());

// Explicit list: n + 1 listed values, then the unlisted ones ascending.
void ReadListedMap(BitReader& r, SymbolCoder& coder) {
  // Three bits give 1 to 8 listed values; a value listed twice makes the total exceed 16, and the
  // tail is dropped; e.g. list 5, 5, 2 is followed by 0, 1, 3, 4 and 6 to 14, and 15 is lost.
  uint32_t listed = ReadBits(r, 3) + 1;
  bool seen[16] = {};
  int count = 0;
  for (uint32_t i = 0; i < listed; ++i) {
    uint32_t v = ReadBits(r, 4);
    coder.symbol_map[count++] = static_cast<uint8_t>(v);
    seen[v] = true;
  }
  for (int v = 0; v < 16 && count < 16; ++v) {
    if (!seen[v]) coder.symbol_map[count++] = static_cast<uint8_t>(v);
  }
}

// Merge form: eight ordered pairs, then d passes that merge neighbouring runs
// (2 into 4, 4 into 8, 8 into 16), one bit per choice while both runs last.
void ReadMergedMap(BitReader& r, SymbolCoder& coder) {
  // Depth 0 to 3 sets how many passes run, merging runs of 2, then 4, then 8; a set bit takes the
  // next value from the second run.
  uint32_t depth = ReadBits(r, 2);
  uint8_t seq[16];
  for (int i = 0; i < 16; i += 2) {
    bool swap = ReadBit(r) != 0;
    seq[i] = static_cast<uint8_t>(swap ? i + 1 : i);
    seq[i + 1] = static_cast<uint8_t>(swap ? i : i + 1);
  }
  for (uint32_t pass = 0, m = 2; pass < depth; ++pass, m *= 2) {
    uint8_t merged[16];
    for (uint32_t start = 0; start < 16; start += 2 * m) {
      const uint8_t* a = seq + start;
      const uint8_t* b = seq + start + m;
      uint32_t ia = 0, ib = 0, out = start;
      while (ia < m && ib < m) merged[out++] = ReadBit(r) ? b[ib++] : a[ia++];
      while (ia < m) merged[out++] = a[ia++];
      while (ib < m) merged[out++] = b[ib++];
    }
    for (int i = 0; i < 16; ++i) seq[i] = merged[i];
  }
  for (int i = 0; i < 16; ++i) coder.symbol_map[i] = seq[i];
}

}  // namespace

void FillSymbolLookup(SymbolCoder& coder) {
  const uint8_t* codes = CodeLookup(coder.table);
  const uint32_t used = 1u << kMaxCodeLength[coder.table];
  for (uint32_t j = 0; j < used; ++j)
    coder.lookup[j] = static_cast<uint8_t>((codes[j] & 0xF0) | coder.symbol_map[codes[j] & 15]);
  // Copies the filled part over the rest, so entry j + n * used equals entry j; e.g. a longest
  // code of 5 fills 32 entries, then copies 32 and then 64.
  for (uint32_t filled = used; filled < sizeof coder.lookup; filled *= 2)
    std::memcpy(coder.lookup + filled, coder.lookup, filled);
  coder.ready = true;
}

SymbolCoder MakeSymbolCoder(uint32_t table, const uint8_t symbol_map[16]) {
  SymbolCoder coder;
  coder.table = static_cast<uint8_t>(table);
  for (int i = 0; i < 16; ++i) coder.symbol_map[i] = symbol_map[i];
  FillSymbolLookup(coder);
  return coder;
}

SymbolCoder ReadSymbolCoder(BitReader& r) {
  SymbolCoder coder;
  coder.table = static_cast<uint8_t>(ReadBits(r, 4));
  // Table 0 reads no form bit and uses the identity map.
  if (coder.table == 0) {
    for (int i = 0; i < 16; ++i) coder.symbol_map[i] = static_cast<uint8_t>(i);
  } else if (ReadBit(r)) {
    ReadListedMap(r, coder);
  } else {
    ReadMergedMap(r, coder);
  }
  return coder;
}

}  // namespace dova
