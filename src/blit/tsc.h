// The processor's time-stamp counter, used to time two conversion strategies
// against each other on the running machine.
#pragma once
#include <cstdint>

namespace dova {

// Probes once whether the counter can be read (later calls do nothing).
void ProbeTimeStampCounter();
bool HasTimeStampCounter();
// Low 32 bits of the counter (0 when there is none).
uint32_t ReadTimeStamp();

}  // namespace dova
