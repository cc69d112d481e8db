#include "io/movie_reader.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/timer.h"

// Two threads use a reader: the decoding thread (BufferedRead, DirectRead)
// and the reading service (BackgroundStep). Outside repositioning, which is
// done under the lock, only BufferedRead moves ring_read and only
// BackgroundStep moves ring_write; filled and ring_free, which both change,
// change only by atomic additions. So BufferedRead copies what the ring holds
// without the lock, and takes it only to reposition or to read the file.

namespace dova {
namespace {

void Wait(MovieReader* r) {
  if (r->locks.wait) r->locks.wait(r->locks.context);
}
void Release(MovieReader* r) {
  if (r->locks.release) r->locks.release(r->locks.context);
}

void UpdateFillTarget(MovieReader* r) {
  uint32_t left = r->movie_size > r->deliver_pos ? r->movie_size - r->deliver_pos : 0;
  r->fill_target = left < r->ring_size ? left : r->ring_size;
}

bool Seek(MovieReader* r, uint32_t position) {
  r->file_pos = position;
  return SeekFile(r->file, r->base_offset + position);
}

// Holds the reader to its simulated speed after a read of n bytes begun at t0.
void ApplySimulatedSpeed(MovieReader* r, uint32_t t0, uint32_t n) {
  if (!r->sim_speed) return;
  uint32_t ideal = static_cast<uint32_t>(uint64_t{n} * 1000 / r->sim_speed);
  r->sim_debt_ms += static_cast<int32_t>(t0 + ideal - TimerRead());
  if (r->sim_debt_ms <= 0) return;
  uint32_t begin = TimerRead();
  uint32_t waited = 0;
  while (static_cast<int32_t>(waited) < r->sim_debt_ms) {
    SleepMs(0);
    waited = TimerRead() - begin;
  }
  r->sim_debt_ms -= static_cast<int32_t>(waited);
}

// Copies from the ring into dst, at most length bytes; returns the count.
uint32_t CopyFromRing(MovieReader* r, uint8_t* dst, uint32_t length) {
  uint32_t done = 0;
  for (int piece = 0; piece < 2 && done < length; ++piece) {
    uint32_t available = r->filled.load(std::memory_order_acquire);
    uint32_t n = length - done;
    if (n > available) n = available;
    uint32_t to_end = static_cast<uint32_t>(r->ring_end - r->ring_read);
    if (n > to_end) n = to_end;
    if (n == 0) break;
    std::memcpy(dst + done, r->ring_read, n);
    r->ring_read += n;
    if (r->ring_read == r->ring_end) r->ring_read = r->ring_start;
    r->filled.fetch_sub(n, std::memory_order_acq_rel);
    r->ring_free.fetch_add(n, std::memory_order_acq_rel);
    r->deliver_pos += n;
    done += n;
  }
  return done;
}

}  // namespace

int OpenReader(MovieReader* reader, const char* path, FileHandle file, bool borrow) {
  if (borrow) {
    int64_t position = FilePosition(file);
    if (position < 0) return 0;
    reader->file = file;
    reader->borrowed_handle = 1;
    reader->base_offset = static_cast<uint64_t>(position);
    return 1;
  }
  reader->file = OpenFileForReading(path);
  return reader->file != kNoFile ? 1 : 0;
}

uint32_t DirectRead(MovieReader* r, uint32_t position, void* dst, uint32_t length) {
  Wait(r);
  if (position != kNoPosition && position != r->file_pos) Seek(r, position);
  uint32_t got = ReadFile(r->file, dst, length);
  r->file_pos += got;
  r->deliver_pos = r->file_pos;
  UpdateFillTarget(r);
  Release(r);
  return got;
}

uint32_t BufferedRead(MovieReader* r, uint32_t /*frame_number*/, uint32_t position, void* dst_void,
                      uint32_t length) {
  if (r->read_error) return 0;
  auto* dst = static_cast<uint8_t*>(dst_void);
  uint32_t start = TimerRead();
  bool locked = false;

  if (position != kNoPosition && position != r->deliver_pos) {
    Wait(r);
    locked = true;
    if (position > r->deliver_pos && position <= r->file_pos) {
      uint32_t skip = position - r->deliver_pos;
      r->deliver_pos = position;
      r->ring_free.fetch_add(skip, std::memory_order_acq_rel);
      r->filled.fetch_sub(skip, std::memory_order_acq_rel);
      r->ring_read += skip;
      if (r->ring_read >= r->ring_end) r->ring_read -= r->ring_size;
    } else {
      Seek(r, position);
      r->deliver_pos = position;
      r->filled = 0;
      r->ring_free = r->ring_size;
      r->ring_read = r->ring_write = r->ring_start;
    }
  }

  uint32_t done = CopyFromRing(r, dst, length);
  if (done < length && !locked) {
    Wait(r);
    locked = true;
    done += CopyFromRing(r, dst + done, length - done);
  }
  if (done < length) {
    // The ring is empty here, so deliver_pos equals file_pos.
    uint32_t t0 = TimerRead();
    uint32_t want = length - done;
    uint32_t got = ReadFile(r->file, dst + done, want);
    if (got < want) r->read_error = 1;
    r->file_pos += got;
    r->deliver_pos += got;
    r->bytes_read += got;
    done += got;
    ApplySimulatedSpeed(r, t0, got);
    r->read_ms += TimerRead() - t0;
  }

  r->foreground_ms += TimerRead() - start;
  UpdateFillTarget(r);
  uint32_t filled = r->filled.load();
  if (uint64_t{filled} + kReadChunk > r->fill_target) r->fill_target = filled;
  if (locked) Release(r);
  return done;
}

uint32_t ReadAheadSizeFor(MovieReader*, uint32_t requested) {
  return static_cast<uint32_t>((uint64_t{requested} + kReadChunk - 1) / kReadChunk * kReadChunk);
}

void StartReadAhead(MovieReader* r, uint8_t* buffer, uint32_t size, uint32_t movie_size, uint32_t sim_speed) {
  Wait(r);
  r->ring_start = r->ring_read = r->ring_write = buffer;
  r->ring_size = buffer ? size / kReadChunk * kReadChunk : 0;
  r->ring_free = r->ring_size;
  r->ring_end = buffer ? buffer + r->ring_size : nullptr;
  r->filled = 0;
  r->movie_size = movie_size;
  r->sim_speed = sim_speed;
  Release(r);
}

int32_t BackgroundStep(MovieReader* r) {
  if (r->read_error) return 0;
  bool was_busy = r->busy != 0;
  if (!r->locks.try_lock || !r->locks.try_lock(r->locks.context)) {
    if (r->locks.try_failed) r->locks.try_failed(r->locks.context);
    return -1;
  }
  uint32_t got = 0;
  uint32_t unread = r->movie_size > r->file_pos ? r->movie_size - r->file_pos : 0;
  if (r->ring_free >= kReadChunk && unread >= kReadChunk) {
    uint32_t t0 = TimerRead();
    r->background_reading = 1;
    got = ReadFile(r->file, r->ring_write, kReadChunk);
    r->background_reading = 0;
    // A short read: the file ends here (cut short, or still being written).
    // What it holds stays playable; reading a frame past its end, straight
    // from the file, is the read error.
    if (got < kReadChunk) r->movie_size = r->file_pos + got;
    r->bytes_read += got;
    r->file_pos += got;
    r->ring_write += got;
    if (r->ring_write >= r->ring_end) r->ring_write = r->ring_start;
    r->ring_free.fetch_sub(got, std::memory_order_acq_rel);
    uint32_t now_filled = r->filled.fetch_add(got, std::memory_order_acq_rel) + got;
    if (now_filled > r->max_filled) r->max_filled = now_filled;
    ApplySimulatedSpeed(r, t0, got);
    uint32_t spent = TimerRead() - t0;
    r->read_ms += spent;
    if (was_busy || r->busy)
      r->busy_read_ms += spent;
    else
      r->idle_read_ms += spent;
  } else {
    r->fill_target = r->filled.load();
  }
  r->locks.release(r->locks.context);
  return static_cast<int32_t>(got);
}

void CloseReader(MovieReader* r) {
  Wait(r);
  if (!r->borrowed_handle) CloseFile(r->file);
  r->file = kNoFile;
  Release(r);
}

}  // namespace dova
