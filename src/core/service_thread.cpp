#include "core/service_thread.h"

#include <chrono>
#include <new>
#include <thread>

namespace dova {
namespace {

constexpr int kMaxReadyTried = 16;
// When every ready client is busy, the pass is tried again after a short
// sleep, up to this many times in a cycle: the caller holds a client lock
// only for moments (a frame's packets, a foreground read), and giving up at
// once left the work a whole period (50 ms of sound, 200 ms of reading) behind.
constexpr int kBusyRetries = 8;
constexpr auto kBusyRetrySleep = std::chrono::milliseconds(1);

// Inserts a client into the ready list, kept in descending order of urgency:
// a client at least as urgent as the head becomes the head, otherwise it goes
// after the last client strictly more urgent than itself.
void InsertReady(ServiceClient*& head, ServiceClient* c) {
  if (!head || c->urgency >= head->urgency) {
    c->ready_next = head;
    head = c;
    return;
  }
  ServiceClient* after = head;
  while (after->ready_next && after->ready_next->urgency > c->urgency) after = after->ready_next;
  c->ready_next = after->ready_next;
  after->ready_next = c;
}

// The passes of one cycle. Returns with service_lock still held.
void RunCycle(ServiceThread* s) {
  s->cycle += 1;
  int busy_retries = 0;
  for (;;) {
    ServiceClient* ready = nullptr;
    for (ServiceClient* c = s->clients; c; c = c->next) {
      if (s->state != kServiceRunning) return;
      c->urgency = c->urgency_of(c, s->cycle);
      if (c->urgency) InsertReady(ready, c);
    }
    if (!ready) return;
    RecursiveMutex* locks[kMaxReadyTried];
    ServiceClient* tried[kMaxReadyTried];
    int n = 0;
    for (ServiceClient* c = ready; c && n < kMaxReadyTried; c = c->ready_next) {
      tried[n] = c;
      locks[n] = c->lock;
      ++n;
    }
    int got = TryLockAny(locks, n);
    if (got < 0) {
      // Every ready client is busy elsewhere: a few short waits, then they
      // are left to a later cycle rather than spun on.
      if (++busy_retries > kBusyRetries) return;
      std::this_thread::sleep_for(kBusyRetrySleep);
      continue;
    }
    tried[got]->work(tried[got], s->cycle);
    locks[got]->Unlock();
  }
}

void ServiceMain(ServiceThread* s) {
  for (;;) {
    if (s->wake_event.Wait(s->period_ms)) return;
    s->service_lock.Lock();
    if (s->state == kServiceExiting) {
      s->service_lock.Unlock();
      return;
    }
    if (s->state == kServiceRunning && s->clients) RunCycle(s);
    s->service_lock.Unlock();
  }
}

// Asks a service's thread to end; it is joined by DestroyService.
void StopService(ServiceThread* s) {
  uint32_t old = s->state.exchange(kServiceExiting);
  s->wake_event.Set();
  if (old == kServiceHeld) s->service_lock.Unlock();
  if (!s->resumed) {
    s->resumed = true;
    s->thread->Resume();
  }
}

void DestroyService(ServiceThread* s) {
  s->thread->Join();
  delete s;
}

bool RemoveClient(ServiceThread* s, ServiceClient* c) {
  for (ServiceClient** p = &s->clients; *p; p = &(*p)->next) {
    if (*p == c) {
      *p = c->next;
      c->next = nullptr;
      s->client_count -= 1;
      return true;
    }
  }
  return false;
}

}  // namespace

ServiceThread* CreateService(uint32_t cycles_per_second) {
  auto* s = new (std::nothrow) ServiceThread;
  if (!s) return nullptr;
  s->period_ms = 1000 / (cycles_per_second ? cycles_per_second : 1);
  s->thread.reset(new (std::nothrow) Thread([s] { ServiceMain(s); }));
  if (!s->thread || !s->thread->Started()) {
    delete s;
    return nullptr;
  }
  return s;
}

void StartService(ServiceThread* s) {
  uint32_t old = s->state.exchange(kServiceRunning);
  if (old == kServiceHeld) s->service_lock.Unlock();
  if (!s->resumed) {
    s->resumed = true;
    s->thread->Resume();
  }
}

void HoldServices(ServiceThread* a, ServiceThread* b) {
  if (a) a->state = kServiceBeingHeld;
  if (b) b->state = kServiceBeingHeld;
  if (a && b) {
    LockPair(a->service_lock, b->service_lock);
  } else if (a || b) {
    (a ? a : b)->service_lock.Lock();
  }
  if (a) a->state = kServiceHeld;
  if (b) b->state = kServiceHeld;
}

void RegisterClient(ServiceThread* s, ServiceClient* c, UrgencyOperation urgency_of, WorkOperation work) {
  c->urgency_of = urgency_of;
  c->work = work;
  c->lock = new RecursiveMutex;
  // The list is changed only while no cycle runs.
  HoldServices(s, nullptr);
  c->next = s->clients;
  s->clients = c;
  s->client_count += 1;
  StartService(s);
}

int UnregisterClients(ServiceThread* sa, ServiceClient* a, ServiceThread* sb, ServiceClient* b,
                      bool destroy_when_empty) {
  if (!sa || !a) sa = nullptr;
  if (!sb || !b) sb = nullptr;
  // Hold first, so no cycle is walking a list while a client leaves it.
  HoldServices(sa, sb);
  bool found_a = sa && RemoveClient(sa, a);
  bool found_b = sb && RemoveClient(sb, b);
  bool empty_a = found_a && destroy_when_empty && sa->client_count == 0;
  bool empty_b = found_b && destroy_when_empty && sb->client_count == 0;
  int result = 0;
  if (empty_a) StopService(sa);
  if (empty_b) StopService(sb);
  if (empty_a) {
    DestroyService(sa);
    result |= 1;
  } else if (sa) {
    StartService(sa);
  }
  if (empty_b) {
    DestroyService(sb);
    result |= 2;
  } else if (sb) {
    StartService(sb);
  }
  for (ServiceClient* c : {found_a ? a : nullptr, found_b ? b : nullptr}) {
    if (!c) continue;
    delete c->lock;
    c->lock = nullptr;
  }
  return result;
}

int TryLockClient(ServiceClient* c) { return !c->lock || c->lock->TryLock() ? 1 : 0; }

void LockClient(ServiceClient* c) {
  if (c->lock) c->lock->Lock();
}

void UnlockClient(ServiceClient* c) {
  if (c->lock) c->lock->Unlock();
}

void LockClientPair(ServiceClient* x, ServiceClient* y) {
  if (x->lock && y->lock)
    LockPair(*x->lock, *y->lock);
  else {
    LockClient(x);
    LockClient(y);
  }
}

void YieldTime() { std::this_thread::yield(); }

}  // namespace dova
