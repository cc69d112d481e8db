#include "base/alloc.h"

#include <cstdlib>

namespace dova {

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
  return block;
}

void FreeBlock(void* block) {
  if (!block) return;
  auto* p = static_cast<unsigned char*>(block);
  std::free(p - p[-1]);
}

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
