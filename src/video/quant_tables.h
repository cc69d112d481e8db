// Dequantisation factors of transform blocks: sixteen intra and sixteen inter
// tables (quantiser number 0 to 15) of 64 factors in raster order, 16.16
// fixed point with the transform's input scaling folded in.
#pragma once
#include <cstdint>

namespace dova {

struct QuantTables {
  int32_t intra[16][64];
  int32_t inter[16][64];
};

// Built once, on first use, from the rule and its stored corrections; safe to
// call from several threads.
const QuantTables& GetQuantTables();

// The table entries whose stored value is the rule's value plus one.
struct QuantCorrection {
  uint8_t q;
  uint8_t position;
};
extern const QuantCorrection kIntraQuantCorrections[];
extern const int kIntraQuantCorrectionCount;
extern const QuantCorrection kInterQuantCorrections[];
extern const int kInterQuantCorrectionCount;

}  // namespace dova
