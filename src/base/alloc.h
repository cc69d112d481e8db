// The block allocator and the registration list that serves a movie's arrays
// from one block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dova {

// A 32-byte aligned, zero-filled block of n bytes; null for n = 0,
// n = 0xFFFFFFFF or when memory runs out.
void* AllocBlock(uint32_t n);
// Frees a block of AllocBlock; null is ignored.
void FreeBlock(void* block);

// Bytes in blocks allocated now, and the most there were since the last
// reset: the work an operation did, measured without a clock (tests check
// that refusing a damaged movie allocated nothing large first).
uint64_t AllocatedBytes();
uint64_t PeakAllocatedBytes();
void ResetPeakAllocatedBytes();

// Gathers (slot, size) pairs and serves them from one block. Each size is
// rounded up to 32 bytes and padded so that successive arrays start at
// staggered cache-line offsets.
class BlockLayout {
 public:
  // Registers an array of size bytes whose address goes to *slot.
  template <typename T>
  void Add(T** slot, uint64_t size) {
    entries_.push_back({reinterpret_cast<void**>(slot), size});
  }
  // Total bytes the block needs (with the staggering padding); above
  // 0xFFFFFFFF when it cannot be allocated at all.
  uint64_t TotalSize() const;
  // Allocates the block (zero-filled) and sets every slot; null on failure.
  void* Allocate();

 private:
  struct Entry {
    void** slot;
    uint64_t size;
  };
  std::vector<Entry> entries_;
};

}  // namespace dova
