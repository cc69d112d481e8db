/*
 * Checks the container helpers and the block allocator. The helpers are: the revision letter and
 * flags taken from a four-byte signature, the rounded frame rate, the busiest one-second window of
 * a frame index, and whether every frame is a key frame. Frame sizes are the differences between
 * index entries, and entries with the low bit set count as key frames. The allocator tests check
 * 32-byte alignment and the staggered layout of several arrays in one block.
 */
#include <gtest/gtest.h>

#include "base/alloc.h"
#include "core/container.h"

namespace dova {
namespace {

TEST(Container, RevisionLettersAndTheirFlags) {
  // "DOV" fills the low three bytes and the revision letter the top byte; only 'f' to 'i' are
  // accepted.
  auto sig = [](char r) { return uint32_t('D' | 'O' << 8 | 'V' << 16) | uint32_t(uint8_t(r)) << 24; };
  EXPECT_EQ(MovieRevision(sig('f')), 'f');
  EXPECT_EQ(MovieRevision(sig('i')), 'i');
  EXPECT_EQ(MovieRevision(sig('e')), 0);
  EXPECT_EQ(MovieRevision(sig('j')), 0);
  EXPECT_EQ(MovieRevision(0x6956414Bu), 0);  // "KAVi"
  EXPECT_EQ(RevisionFlags('f'), 0x18000u);
  EXPECT_EQ(RevisionFlags('g'), 0x18000u);
  EXPECT_EQ(RevisionFlags('h'), 0x8000u);
  EXPECT_EQ(RevisionFlags('i'), 0u);
}

TEST(Container, RoundedFrameRate) {
  // 2997/100 is 29.97, which rounds to 30. The result never falls below 1, even for 1/3 or a zero
  // denominator.
  EXPECT_EQ(RoundedFrameRate(2997, 100), 30u);
  EXPECT_EQ(RoundedFrameRate(25, 1), 25u);
  EXPECT_EQ(RoundedFrameRate(1, 3), 1u);  // at least 1
  EXPECT_EQ(RoundedFrameRate(30, 0), 1u);
}

TEST(Container, PeakSecondTakesTheFirstLargestWindow) {
  // Frames of sizes 10, 50, 10, 50, 10 (entries carry key bits that count).
  uint32_t index[] = {100, 110, 160, 170, 220, 230};
  uint32_t bytes, start;
  PeakSecond(index, 5, 2, &bytes, &start);
  EXPECT_EQ(bytes, 60u);
  EXPECT_EQ(start, 0u);
  // Raw entries: a key bit on entry 3 makes the second window one byte larger.
  uint32_t keyed[] = {100, 110, 160, 171, 220, 230};
  // The sizes become 10, 50, 11, 49, 10, so window 1 sums to 61.
  PeakSecond(keyed, 5, 2, &bytes, &start);
  EXPECT_EQ(bytes, 61u);
  EXPECT_EQ(start, 1u);
}

TEST(Container, PeakSecondOfAShortMovieIsItsAverageSecond) {
  uint32_t index[] = {101, 200, 400};
  uint32_t bytes, start;
  PeakSecond(index, 2, 30, &bytes, &start);
  // Two frames at 30 per second are less than a second, so the span 400 - 101 = 299 is scaled to
  // 299 * 30 / 2 = 4485.
  EXPECT_EQ(bytes, (400u - 101u) * 30u / 2u);
  EXPECT_EQ(start, 0u);
}

TEST(Container, AllKeyFramesIgnoresTheLastEntry) {
  uint32_t all[] = {101, 201, 300};
  uint32_t not_all[] = {101, 200, 301};
  // Only the low bits of the first two entries are read; the closing entry's bit does not count.
  EXPECT_TRUE(AllKeyFrames(all, 2));
  EXPECT_FALSE(AllKeyFrames(not_all, 2));
}

TEST(AllocBlock, AlignsAndRecordsTheAdvance) {
  // Sizes of zero and 0xFFFFFFFF give null. Otherwise the byte before the block holds the advance,
  // 33 to 64, and the byte before that holds zero.
  EXPECT_EQ(AllocBlock(0), nullptr);
  EXPECT_EQ(AllocBlock(0xFFFFFFFFu), nullptr);
  for (uint32_t n : {1u, 31u, 4096u}) {
    auto* p = static_cast<uint8_t*>(AllocBlock(n));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    EXPECT_GE(p[-1], 33);
    EXPECT_LE(p[-1], 64);
    EXPECT_EQ(p[-2], 0);
    FreeBlock(p);
  }
  FreeBlock(nullptr);
}

TEST(BlockLayout, StaggersArraysAcrossCacheLines) {
  uint8_t *a = nullptr, *b = nullptr, *c = nullptr;
  BlockLayout layout;
  layout.Add(&a, 100);  // 128 bytes, padded by (0 - 4 + 1) mod 32 = 29 blocks
  layout.Add(&b, 32);   // after 1056 bytes: (33 - 1 + 1) mod 32 = 1 block
  layout.Add(&c, 1);    // after 1120 bytes: (35 - 1 + 1) mod 32 = 3 blocks
  // Each array is rounded up to 32 bytes and followed by its padding blocks: 128 + 928, then 32 +
  // 32, then 32 + 96.
  EXPECT_EQ(layout.TotalSize(), 1056u + 64u + 128u);
  void* block = layout.Allocate();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(a, block);
  EXPECT_EQ(b - a, 128 + 29 * 32);
  EXPECT_EQ(c - b, 64);
  FreeBlock(block);
}

}  // namespace
}  // namespace dova
