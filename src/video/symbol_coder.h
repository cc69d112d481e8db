// A value stream's symbol coder: one of the sixteen code tables and a
// permutation of the sixteen symbols, read from a small header, and the
// lookup array that decodes a code straight to its mapped symbol.
#pragma once
#include <cstdint>

#include "video/bit_reader.h"
#include "video/code_tables.h"

namespace dova {

// Width of a coder's lookup index: the longest code of any table.
inline constexpr uint32_t kSymbolLookupBits = 7;

struct SymbolCoder {
  uint8_t table = 0;
  bool ready = false;           // lookup filled
  uint8_t symbol_map[16] = {};  // value delivered for each code-table index
  // For every value of the next kSymbolLookupBits bits: code length × 16 +
  // mapped symbol. Bits past the table's longest code do not matter, so one
  // mask serves every table. Filled on first use: a plane reads 23 coders
  // and often uses few of them.
  uint8_t lookup[1u << kSymbolLookupBits];
};

void FillSymbolLookup(SymbolCoder& coder);

// The coder with its lookup array filled, as DecodeSymbol needs it.
inline const SymbolCoder& PrepareSymbolCoder(SymbolCoder& coder) {
  if (!coder.ready) FillSymbolLookup(coder);
  return coder;
}

// A coder of table over symbol_map, prepared.
SymbolCoder MakeSymbolCoder(uint32_t table, const uint8_t symbol_map[16]);

// Reads a coder header: 4 bits table; for table 0 the identity map; else a
// form bit and an explicit list (form 1) or a merge description (form 0). A
// list naming a value twice is cut to sixteen entries. The coder is not yet
// prepared.
SymbolCoder ReadSymbolCoder(BitReader& r);

// Reads one code of the coder's table and returns its mapped symbol: the
// next bits index the (prepared) coder's lookup array, which gives the
// code's length.
inline uint32_t DecodeSymbol(BitReader& r, const SymbolCoder& coder) {
  const uint32_t entry = coder.lookup[PeekBits(r, kSymbolLookupBits)];
  SkipBits(r, entry >> 4);
  return entry & 15;
}

}  // namespace dova
