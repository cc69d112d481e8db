// MovieReader: reads a movie's bytes from its file, through a read-ahead ring
// that a background step fills in 8192-byte chunks.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/file.h"

namespace dova {

constexpr uint32_t kReadChunk = 8192;
constexpr uint32_t kNoPosition = 0xFFFFFFFFu;  // "continue where the last read ended"

// Lock operations the movie core installs (its reading lock). Until they are
// installed the reader works without a lock.
struct ReaderLocks {
  void (*wait)(void* context) = nullptr;
  int (*try_lock)(void* context) = nullptr;  // non-zero when taken
  void (*release)(void* context) = nullptr;
  void (*try_failed)(void* context) = nullptr;
  void* context = nullptr;
};

// Counters the other thread may read are atomic; the ring pointers are
// guarded by the lock operations and by the ring discipline described in
// movie_reader.cpp.
struct MovieReader {
  std::atomic<uint32_t> read_error{0};
  std::atomic<uint32_t> background_reading{0};
  std::atomic<uint32_t> bytes_read{0};
  std::atomic<uint32_t> busy{0};
  std::atomic<uint32_t> read_ms{0};
  uint32_t foreground_ms = 0;
  std::atomic<uint32_t> idle_read_ms{0};
  std::atomic<uint32_t> busy_read_ms{0};
  uint32_t ring_size = 0;
  std::atomic<uint32_t> max_filled{0};
  std::atomic<uint32_t> fill_target{0};
  std::atomic<uint32_t> filled{0};
  FileHandle file = kNoFile;
  uint32_t file_pos = 0;
  uint32_t deliver_pos = 0;
  uint8_t* ring_read = nullptr;
  std::atomic<uint32_t> ring_free{0};
  uint8_t* ring_start = nullptr;
  uint8_t* ring_end = nullptr;
  uint8_t* ring_write = nullptr;
  uint32_t borrowed_handle = 0;
  uint64_t base_offset = 0;
  std::atomic<uint32_t> movie_size{0};  // bytes the background reads go up to
  uint32_t sim_speed = 0;
  int32_t sim_debt_ms = 0;
  ReaderLocks locks;
};

// Opens the reader on a path, or (borrow = true) on an open file whose
// current position is the movie's first byte. Returns 1 on success.
int OpenReader(MovieReader* reader, const char* path, FileHandle file, bool borrow);

// Reads straight from the file (header, track table and index).
uint32_t DirectRead(MovieReader* reader, uint32_t position, void* dst, uint32_t length);

// Delivers length bytes from position (kNoPosition: from deliver_pos), from
// the ring where it holds them and from the file otherwise.
uint32_t BufferedRead(MovieReader* reader, uint32_t frame_number, uint32_t position, void* dst, uint32_t length);

// The ring size the reader will really use for a requested read-ahead size.
uint32_t ReadAheadSizeFor(MovieReader* reader, uint32_t requested);

// Installs the ring (buffer may be null with size 0) and the limits.
void StartReadAhead(MovieReader* reader, uint8_t* buffer, uint32_t size, uint32_t movie_size, uint32_t sim_speed);

// Reads at most one chunk into the ring. Returns the bytes read, 0 when there
// is nothing to do, -1 when the lock was busy or no lock is installed.
int32_t BackgroundStep(MovieReader* reader);

void CloseReader(MovieReader* reader);

// Fill level in percent as the service and the decode loop see it.
inline uint32_t ReaderFillPercent(const MovieReader& r) {
  return static_cast<uint32_t>((uint64_t{r.filled.load()} + 1) * 100 / (uint64_t{r.fill_target.load()} + 1));
}

}  // namespace dova
