// Lays out one plane's bits: plans the value-stream batches (respecting the
// decoder's refill rule: a stream is refilled only when empty at the start of
// a block row, and a batch of 0 ends it), chooses the cheapest coder for
// every stream, and writes headers, batches and the rows' block bits.
#pragma once
#include <cstdint>
#include <vector>

#include "enc/bit_writer.h"
#include "enc/plane_values.h"
#include "enc/stream_chooser.h"
#include "enc/symbol_coder_choice.h"

namespace dova {

// Which stream forms a plane used.
struct StreamFormCoverage {
  bool fill[kStreamCount] = {};
  bool repeat[4] = {};          // repeat symbols 12..15 in type batches
  bool exhausted[kStreamCount] = {};
  bool multi_row[kStreamCount] = {};
  bool table[16] = {};
  bool form[2] = {};
  void Merge(const StreamFormCoverage& o);
};

class StreamWriter {
 public:
  // Writes the plane. costs are read for planning and updated from the chosen
  // coders for the next plane of this kind; choices decides which batches
  // merge, which fills are spelled out, and the coders.
  void WritePlane(const PlaneValues& values, uint32_t plane_width, bool old_revision, SymbolCosts& costs,
                  StreamChooser& choices, BitWriter& out, StreamFormCoverage& coverage);

 private:
  struct Batch {
    uint32_t first_row = 0;
    uint32_t begin = 0, end = 0;  // value range; begin == end: exhausting batch
    bool fill = false;
    uint32_t symbol_begin = 0, symbol_end = 0;  // planned symbols (type streams)
  };
  void Plan(int stream, const PlaneValues& values, uint32_t capacity, uint32_t length_bits, const SymbolCosts& costs,
            StreamChooser& choices);
  float BatchCost(int stream, const PlaneValues& values, uint32_t begin, uint32_t end, const SymbolCosts& costs,
                  bool& fill) const;
  void ExpandTypes(int stream, const PlaneValues& values, Batch& b, const SymbolCosts& costs);
  void WriteBatch(int stream, const PlaneValues& values, const Batch& b, uint32_t length_bits, BitWriter& out);

  std::vector<Batch> batches_[kStreamCount];
  std::vector<uint8_t> type_symbols_[2];  // symbols of the block-type and scaled-type batches
  uint32_t counts_[kCoderCount][16];
  CoderChoice coders_[kCoderCount];
  bool old_revision_ = false;
  uint32_t colour_context_ = 0;
};

// The raw value that stores colour c (older revisions keep colours as sign
// and magnitude around 128; 0 cannot be stored there, callers avoid it).
inline uint32_t RawColour(uint32_t c, bool old_revision) {
  if (!old_revision) return c;
  return c >= 128 ? c - 128 : 256 - c;
}

}  // namespace dova
