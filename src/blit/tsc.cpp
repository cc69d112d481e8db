#include "blit/tsc.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace dova {
namespace {
int g_probe = -1;  // -1 not probed, 0 absent, 1 present
}

void ProbeTimeStampCounter() {
  if (g_probe >= 0) return;
#if defined(__x86_64__) || defined(__i386__)
  g_probe = 1;
#else
  g_probe = 0;
#endif
}

bool HasTimeStampCounter() { return g_probe == 1; }

uint32_t ReadTimeStamp() {
#if defined(__x86_64__) || defined(__i386__)
  return static_cast<uint32_t>(__rdtsc());
#else
  return 0;
#endif
}

}  // namespace dova
