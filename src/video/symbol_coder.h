// A value stream's symbol coder: one of the sixteen code tables and a
// permutation of the sixteen symbols, read from a small header.
#pragma once
#include <cstdint>

#include "video/bit_reader.h"
#include "video/code_tables.h"

namespace dova {

struct SymbolCoder {
  uint8_t table = 0;
  uint8_t symbol_map[16] = {};  // value delivered for each code-table index
};

// Reads a coder header: 4 bits table; for table 0 the identity map; else a
// form bit and an explicit list (form 1) or a merge description (form 0). A
// list naming a value twice is cut to sixteen entries.
SymbolCoder ReadSymbolCoder(BitReader& r);

// Reads one code of the coder's table and returns its mapped symbol: the
// next bits index the table's lookup array, which gives the code's length.
inline uint32_t DecodeSymbol(BitReader& r, const SymbolCoder& coder) {
  const uint32_t entry = CodeLookup(coder.table)[PeekBits(r, kMaxCodeLength[coder.table])];
  SkipBits(r, entry >> 4);
  return coder.symbol_map[entry & 15];
}

}  // namespace dova
