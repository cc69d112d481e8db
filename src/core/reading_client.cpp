#include "core/reading_client.h"

#include "io/movie_reader.h"

namespace dova {
namespace {

Movie* OwnerOf(ServiceClient* client) { return static_cast<Movie*>(client->owner); }

void WaitLock(void* context) { LockClient(static_cast<ServiceClient*>(context)); }
int TryLock(void* context) { return TryLockClient(static_cast<ServiceClient*>(context)); }
void ReleaseLock(void* context) { UnlockClient(static_cast<ServiceClient*>(context)); }
void TryFailed(void*) { YieldTime(); }

}  // namespace

uint32_t ReadingUrgency(ServiceClient* client, uint32_t cycle) {
  Movie* m = OwnerOf(client);
  // A reader that failed has nothing more to do; without this it would stay
  // urgent for ever once its ring ran low.
  if (m->reader.read_error) return 0;
  uint32_t fill = ReaderFillPercent(m->reader);
  if (fill < 50) return 0xFFFFFFFFu - fill;
  if (m->reader_cycle == cycle) return 0;
  return 0x80000000u - m->reader_cycle;
}

void ReadingWork(ServiceClient* client, uint32_t cycle) {
  // A step that finds nothing to do lowers fill_target to what the ring
  // holds, so the client stops being urgent.
  Movie* m = OwnerOf(client);
  BackgroundStep(&m->reader);
  m->reader_cycle = cycle;
}

void InstallReaderLocks(Movie* m) {
  ReaderLocks locks;
  locks.wait = WaitLock;
  locks.try_lock = TryLock;
  locks.release = ReleaseLock;
  locks.try_failed = TryFailed;
  locks.context = &m->reader_client;
  m->reader.locks = locks;
}

}  // namespace dova
