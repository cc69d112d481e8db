/*
 * Tests a movie reader that serves reads from a ring buffer, which a background step fills in
 * whole chunks, and otherwise from the file itself. The fixture opens the reader on a temporary
 * file, routes its lock callbacks to a recursive mutex and starts read-ahead, in that order. Read
 * results are checked against the counters filled, fill_target, bytes_read, file_pos and
 * read_error, which expose how each byte was obtained.
 */
#include <gtest/gtest.h>

#include <vector>

#include "io/movie_reader.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/timer.h"
#include "support/movie_fixture.h"

namespace dova {
namespace {

using test::TempFile;

// The i / 251 term breaks the 256-byte period of i * 7, so a slice read from an offset that is
// wrong by a multiple of 256 still gives different bytes.
std::vector<uint8_t> Pattern(uint32_t size) {
  std::vector<uint8_t> v(size);
  for (uint32_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return v;
}

// A reader over a file, with a plain recursive lock installed.
struct ReaderFixture {
  // A movie_size of 0 means the file's own size. A ring of 0 passes a null buffer, and the buffer
  // gets one extra byte so it is never empty.
  explicit ReaderFixture(const std::vector<uint8_t>& bytes, uint32_t ring, uint32_t movie_size = 0)
      : file(bytes), buffer(ring + 1) {
    EXPECT_EQ(OpenReader(&reader, file.path().c_str(), kNoFile, false), 1);
    reader.locks.wait = [](void* c) { static_cast<RecursiveMutex*>(c)->Lock(); };
    reader.locks.try_lock = [](void* c) { return static_cast<RecursiveMutex*>(c)->TryLock() ? 1 : 0; };
    reader.locks.release = [](void* c) { static_cast<RecursiveMutex*>(c)->Unlock(); };
    reader.locks.context = &lock;
    StartReadAhead(&reader, ring ? buffer.data() : nullptr, ring, movie_size ? movie_size : bytes.size(), 0);
  }
  ~ReaderFixture() { CloseReader(&reader); }
  // Stops at the first result that is not positive: 0 when nothing more fits, -1 when the lock
  // cannot be taken.
  void Fill() {
    while (BackgroundStep(&reader) > 0) {
    }
  }
  // The vector is cut to the count BufferedRead returns, so a short read shows up as a shorter
  // result.
  std::vector<uint8_t> Read(uint32_t position, uint32_t length) {
    std::vector<uint8_t> out(length);
    out.resize(BufferedRead(&reader, 0, position, out.data(), length));
    return out;
  }
  TempFile file;
  std::vector<uint8_t> buffer;
  RecursiveMutex lock;
  MovieReader reader;
};

// The caller must keep from + n within v.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, uint32_t from, uint32_t n) {
  return std::vector<uint8_t>(v.begin() + from, v.begin() + from + n);
}

TEST(MovieReader, ReadAheadSizeIsRoundedUpToChunks) {
  MovieReader r;
  EXPECT_EQ(ReadAheadSizeFor(&r, 0), 0u);
  EXPECT_EQ(ReadAheadSizeFor(&r, 1), 8192u);
  EXPECT_EQ(ReadAheadSizeFor(&r, 8192), 8192u);
  EXPECT_EQ(ReadAheadSizeFor(&r, 8193), 16384u);
}

// Only whole 8192-byte chunks fill the ring: two fit the 20000-byte movie (16384), and the
// remaining 3616 are less than a chunk, so the third step returns 0.
TEST(MovieReader, SmallMovieInABigRingReadsWholeChunksThenTheTailFromTheFile) {
  auto bytes = Pattern(20000);
  ReaderFixture f(bytes, 65536);
  EXPECT_EQ(BackgroundStep(&f.reader), 8192);
  EXPECT_EQ(BackgroundStep(&f.reader), 8192);
  EXPECT_EQ(BackgroundStep(&f.reader), 0);
  EXPECT_EQ(f.reader.filled.load(), 16384u);
  EXPECT_EQ(f.reader.fill_target.load(), 16384u);
  EXPECT_EQ(f.Read(0, 20000), bytes);
  EXPECT_EQ(f.reader.bytes_read.load(), 20000u);  // the last 3616 bytes came straight from the file
  EXPECT_EQ(f.reader.read_error.load(), 0u);
}

// Fill stops with the 32768-byte ring full, so the file stands at 32768.
TEST(MovieReader, SkippingForwardInsideTheRingDoesNotTouchTheFile) {
  auto bytes = Pattern(100000);
  ReaderFixture f(bytes, 32768);
  f.Fill();
  ASSERT_EQ(f.reader.file_pos, 32768u);
  EXPECT_EQ(f.Read(1000, 500), Slice(bytes, 1000, 500));
  // Up to file_pos the ring is skipped; nothing is read from the file.
  EXPECT_EQ(f.Read(32768, 0).size(), 0u);
  EXPECT_EQ(f.reader.filled.load(), 0u);
  EXPECT_EQ(f.reader.bytes_read.load(), 32768u);
  EXPECT_EQ(f.Read(kNoPosition, 100), Slice(bytes, 32768, 100));
}

// Going back from 5100 to 10 drops the ring and seeks the file; reading 100 bytes there leaves
// file_pos at 110.
TEST(MovieReader, ReadingBackwardsEmptiesTheRingAndSeeks) {
  auto bytes = Pattern(100000);
  ReaderFixture f(bytes, 16384);
  f.Fill();
  EXPECT_EQ(f.Read(5000, 100), Slice(bytes, 5000, 100));
  EXPECT_EQ(f.Read(10, 100), Slice(bytes, 10, 100));
  EXPECT_EQ(f.reader.filled.load(), 0u);
  EXPECT_EQ(f.reader.file_pos, 110u);
  // Reading on after the seek, also across the ring's wrap.
  f.Fill();
  // 30000 bytes through a 16384-byte ring means the read crosses the ring's wrap.
  EXPECT_EQ(f.Read(kNoPosition, 30000), Slice(bytes, 110, 30000));
  f.Fill();
  EXPECT_EQ(f.Read(kNoPosition, 20000), Slice(bytes, 30110, 20000));
}

TEST(MovieReader, WithoutARingEveryReadGoesToTheFile) {
  auto bytes = Pattern(30000);
  ReaderFixture f(bytes, 0);
  EXPECT_EQ(BackgroundStep(&f.reader), 0);
  EXPECT_EQ(f.Read(100, 9000), Slice(bytes, 100, 9000));
  EXPECT_EQ(f.Read(29000, 1000), Slice(bytes, 29000, 1000));
}

// The claimed 20000 bytes exceed the file's 10000, so a read at 9000 gets only 1000. After that,
// neither reads nor background steps touch the file.
TEST(MovieReader, AShortReadIsStickyAndStopsAllReading) {
  auto bytes = Pattern(10000);
  ReaderFixture f(bytes, 0, 20000);  // the movie claims more than the file has
  EXPECT_EQ(f.Read(9000, 2000).size(), 1000u);
  EXPECT_EQ(f.reader.read_error.load(), 1u);
  uint32_t read_before = f.reader.bytes_read;
  EXPECT_EQ(f.Read(0, 100).size(), 0u);
  EXPECT_EQ(BackgroundStep(&f.reader), 0);
  EXPECT_EQ(f.reader.bytes_read.load(), read_before);
}

TEST(MovieReader, BackgroundStepNeedsTheLock) {
  auto bytes = Pattern(30000);
  ReaderFixture f(bytes, 16384);
  f.reader.locks.try_lock = nullptr;
  EXPECT_EQ(BackgroundStep(&f.reader), -1);
}

// 8192 bytes at 100000 bytes per second take 81.92 ms, so the manual clock must advance at least
// 81. The inner scope closes the reader before the clock is removed.
TEST(MovieReader, SimulatedSpeedHoldsAChunkToItsTime) {
  ManualClock clock;
  InstallClock(&clock);
  {
    auto bytes = Pattern(30000);
    ReaderFixture f(bytes, 16384);
    f.reader.sim_speed = 100000;
    uint32_t t0 = TimerRead();
    EXPECT_EQ(BackgroundStep(&f.reader), 8192);
    EXPECT_GE(TimerRead() - t0, 81u);
    EXPECT_GE(f.reader.read_ms.load(), 81u);
    EXPECT_LE(f.reader.sim_debt_ms, 0);
  }
  InstallClock(nullptr);
}

// The movie follows 777 filler bytes; the borrowed handle already stands at 777, so position 0
// maps there.
TEST(MovieReader, ABorrowedHandleCountsPositionsFromWhereItStood) {
  std::vector<uint8_t> bytes(777, 0xEE);
  auto movie = Pattern(20000);
  bytes.insert(bytes.end(), movie.begin(), movie.end());
  TempFile file(bytes);
  FileHandle h = OpenFileForReading(file.path().c_str());
  ASSERT_TRUE(SeekFile(h, 777));
  {
    MovieReader r;
    ASSERT_EQ(OpenReader(&r, nullptr, h, true), 1);
    EXPECT_EQ(r.base_offset, 777u);
    uint8_t head[4];
    EXPECT_EQ(DirectRead(&r, 0, head, 4), 4u);
    EXPECT_EQ(std::vector<uint8_t>(head, head + 4), Slice(movie, 0, 4));
    std::vector<uint8_t> out(50);
    StartReadAhead(&r, nullptr, 0, 20000, 0);
    EXPECT_EQ(BufferedRead(&r, 0, 19950, out.data(), 50), 50u);
    EXPECT_EQ(out, Slice(movie, 19950, 50));
    CloseReader(&r);
  }
  // The borrowed handle stays open.
  EXPECT_GE(FilePosition(h), 0);
  CloseFile(h);
}

}  // namespace
}  // namespace dova
