/*
 * Detects the processor's vector tiers once and intersects them with a process-wide mask. Changing
 * the mask calls every registered listener so that kernel families can drop their cached tables.
 * Listeners sit in eight atomic slots, each claimed by incrementing a counter, so registering
 * needs no lock and works during static initialisation.
 */
#include "base/cpu.h"

#include <atomic>

namespace dova {
namespace {

// Constant-initialised, so that families may register during static
// initialisation in any order.
constexpr int kMaxListeners = 8;
std::atomic<CpuMaskListener> g_listeners[kMaxListeners] = {};
std::atomic<int> g_listener_count{0};
// All bits set: until a mask is set, every detected tier is used.
std::atomic<uint32_t> g_mask{~0u};

uint32_t Detect() {
  uint32_t flags = 0;
#if defined(__x86_64__) || defined(__i386__)
  // __builtin_cpu_init must run before __builtin_cpu_supports; on other architectures the flags
  // stay 0.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse2")) flags |= kCpuSse2;
  if (__builtin_cpu_supports("ssse3")) flags |= kCpuSsse3;
  if (__builtin_cpu_supports("avx2")) flags |= kCpuAvx2;
#endif
  return flags;
}

}  // namespace

uint32_t DetectedCpuFlags() {
  // A function-local static: detection runs once, on the first call.
  static const uint32_t detected = Detect();
  return detected;
}

uint32_t CpuFlags() { return DetectedCpuFlags() & g_mask.load(std::memory_order_relaxed); }

uint32_t CpuMask() { return g_mask.load(std::memory_order_relaxed); }

void SetCpuMask(uint32_t mask) {
  g_mask.store(mask, std::memory_order_relaxed);
  const int count = g_listener_count.load(std::memory_order_acquire);
  // The count can exceed the slots after failed registrations, hence the second bound; a claimed
  // slot not yet stored reads null and is skipped.
  for (int i = 0; i < count && i < kMaxListeners; ++i)
    if (CpuMaskListener listener = g_listeners[i].load(std::memory_order_acquire)) listener();
}

bool ListenToCpuMask(CpuMaskListener listener) {
  const int slot = g_listener_count.fetch_add(1, std::memory_order_acq_rel);
  // The counter still advances on failure, so every later registration fails too.
  if (slot >= kMaxListeners) return false;
  g_listeners[slot].store(listener, std::memory_order_release);
  return true;
}

}  // namespace dova
