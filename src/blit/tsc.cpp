/*
 * Records once whether the time-stamp counter can be read, and reads its low 32 bits. On x86
 * builds the probe marks it present; elsewhere it is absent and ReadTimeStamp returns 0.
 * HasTimeStampCounter stays false until ProbeTimeStampCounter has run.
 */
#include "blit/tsc.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace dova {
namespace {
std::atomic<int> g_probe{-1};  // -1 not probed, 0 absent, 1 present
}

void ProbeTimeStampCounter() {
  if (g_probe.load(std::memory_order_relaxed) >= 0) return;
#if defined(__x86_64__) || defined(__i386__)
  g_probe.store(1, std::memory_order_relaxed);
#else
  g_probe.store(0, std::memory_order_relaxed);
#endif
}

bool HasTimeStampCounter() { return g_probe.load(std::memory_order_relaxed) == 1; }

uint32_t ReadTimeStamp() {
#if defined(__x86_64__) || defined(__i386__)
  return static_cast<uint32_t>(__rdtsc());
#else
  return 0;
#endif
}

}  // namespace dova
