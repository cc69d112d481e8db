// The exact number of bits WriteCoefficients spends on a block, without
// walking its group list: every group's flags depend only on the top bit
// planes of the positions it covers, so the count is a sum over the groups.
#pragma once
#include <cstdint>

namespace dova {

// Bits of WriteCoefficients(value) (coding order, value[0] ignored).
uint32_t CoefficientBits(const int16_t value[64]);

}  // namespace dova
