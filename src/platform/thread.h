// Threads and synchronisation: threads created suspended, recursive mutexes
// with wait / try / wait-any, and auto-reset events.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace dova {

// A thread that runs its body only after Resume().
class Thread {
 public:
  // When the system cannot start a thread, Started() is false and the body
  // never runs.
  explicit Thread(std::function<void()> body);
  ~Thread();  // joins (the body must end on its own)
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  bool Started() const { return thread_.joinable(); }
  void Resume();
  void Join();

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool started_ = false;
  std::function<void()> body_;
  std::thread thread_;
};

// A mutex its owner may take again; each take needs its own release.
class RecursiveMutex {
 public:
  void Lock();
  bool TryLock();
  void Unlock();

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::thread::id owner_;
  uint32_t depth_ = 0;
};

// Takes the first of count mutexes that is free right now (a wait with a
// time-out of 0); returns its index, or -1 when all are busy.
int TryLockAny(RecursiveMutex* const* mutexes, int count);

// Waits until either mutex is free and takes it, then waits for the other.
void LockPair(RecursiveMutex& x, RecursiveMutex& y);

// An event that releases one waiter and clears itself.
class AutoResetEvent {
 public:
  void Set();
  // Waits up to timeout_ms; true when the event was set, false on time-out.
  bool Wait(uint32_t timeout_ms);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool set_ = false;
};

}  // namespace dova
