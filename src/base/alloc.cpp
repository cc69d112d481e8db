#include "base/alloc.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace dova {
namespace {
std::atomic<uint64_t> g_allocated{0};
std::atomic<uint64_t> g_peak{0};

void Count(int64_t change) {
  const uint64_t now = g_allocated.fetch_add(static_cast<uint64_t>(change)) + static_cast<uint64_t>(change);
  uint64_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}
}  // namespace

void* AllocBlock(uint32_t n) {
  if (n == 0 || n == 0xFFFFFFFFu) return nullptr;
  // Zeroed by the system: large blocks come as untouched zero pages, so the
  // memory of buffers that are never written (an info look at a big movie)
  // is not really taken.
  auto* raw = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(n) + 64, 1));
  if (!raw) return nullptr;
  unsigned advance = 64 - static_cast<unsigned>(reinterpret_cast<uintptr_t>(raw) % 32);
  unsigned char* block = raw + advance;
  block[-1] = static_cast<unsigned char>(advance);
  block[-2] = 0;  // kind of memory: global
  std::memcpy(block - 8, &n, sizeof n);  // the advance is at least 33 bytes
  Count(n);
  return block;
}

void FreeBlock(void* block) {
  if (!block) return;
  auto* p = static_cast<unsigned char*>(block);
  uint32_t n;
  std::memcpy(&n, p - 8, sizeof n);
  Count(-static_cast<int64_t>(n));
  std::free(p - p[-1]);
}

uint64_t AllocatedBytes() { return g_allocated.load(); }
uint64_t PeakAllocatedBytes() { return g_peak.load(); }
void ResetPeakAllocatedBytes() { g_peak.store(g_allocated.load()); }

namespace {
// Rounded size plus the staggering padding for an array placed after total bytes.
uint64_t PaddedSize(uint64_t total, uint64_t size) {
  uint64_t rounded = (size + 31) / 32 * 32;
  uint64_t pad_blocks = (total / 32 - rounded / 32 + 1) % 32;
  return rounded + pad_blocks * 32;
}
}  // namespace

uint64_t BlockLayout::TotalSize() const {
  uint64_t total = 0;
  for (const Entry& e : entries_) {
    if (e.size > 0xFFFFFFFFu) return UINT64_MAX;
    total += PaddedSize(total, e.size);
  }
  return total;
}

void* BlockLayout::Allocate() {
  uint64_t total = TotalSize();
  if (total == 0 || total >= 0xFFFFFFFFu) return nullptr;
  auto* block = static_cast<unsigned char*>(AllocBlock(static_cast<uint32_t>(total)));
  if (!block) return nullptr;  // zero-filled already
  uint64_t offset = 0;
  for (const Entry& e : entries_) {
    *e.slot = block + offset;
    offset += PaddedSize(offset, e.size);
  }
  return block;
}

}  // namespace dova
