// Chooses, for the symbols one value stream of a plane will carry, the code
// table and symbol map that make them cheapest (header included), and writes
// the coder header in the form the decoder reads.
#pragma once
#include <cstdint>

#include "enc/bit_writer.h"

namespace dova {

struct CoderChoice {
  uint8_t table = 0;
  uint8_t form = 0;            // 1 explicit list, 0 merge form (unused for table 0)
  uint8_t list_last = 0;       // form 1: n (values listed = n + 1)
  uint8_t depth = 0;           // form 0: merge passes
  uint8_t symbol_map[16] = {};  // value of each code-table index
  uint8_t length[16] = {};      // code length of each value
  uint8_t index_of[16] = {};    // code-table index of each value
  uint32_t header_bits = 0;
  uint64_t total_bits = 0;      // header plus all counted symbols
};

// The cheapest coder for the counts (count[v] = occurrences of value v).
CoderChoice ChooseCoder(const uint32_t count[16]);
// The cheapest coder with a given table and form (form ignored for table 0).
CoderChoice ChooseCoderWith(const uint32_t count[16], int table, int form);

void WriteCoderHeader(BitWriter& out, const CoderChoice& coder);

// Code word of a value under a coder, ready for BitWriter::PutBits.
void CodeOf(const CoderChoice& coder, uint32_t value, uint32_t& bits, uint32_t& length);

}  // namespace dova
