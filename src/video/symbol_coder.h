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

// Reads one code of the coder's table and returns its mapped symbol. Bits are
// looked at ahead, but a word is loaded only when the code found needs it.
inline uint32_t DecodeSymbol(BitReader& r, const SymbolCoder& coder) {
  uint32_t longest = kMaxCodeLength[coder.table];
  const uint8_t* lookup = CodeLookup(coder.table);
  uint32_t ahead = r.bit_buffer;
  if (r.bits_available < longest) ahead |= PeekWordAt(r, r.word_pos) << r.bits_available;
  uint32_t entry = lookup[ahead & ((uint32_t{1} << longest) - 1)];
  uint32_t length = entry >> 4;
  if (length <= r.bits_available) {
    r.bit_buffer >>= length;
    r.bits_available -= length;
  } else {
    uint32_t word = LoadWord(r);
    r.bit_buffer = word >> (length - r.bits_available);
    r.bits_available = r.bits_available + 32 - length;
  }
  return coder.symbol_map[entry & 15];
}

}  // namespace dova
