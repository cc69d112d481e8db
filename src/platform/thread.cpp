/*
 * Gives suspended threads, recursive mutexes and auto-reset events, each built on a plain mutex
 * and a condition variable. A Thread's body blocks on started_ until Resume sets it; the
 * destructor resumes and then joins, so a thread that was never resumed still runs its body and
 * ends. RecursiveMutex keeps an owner id and a depth: a take by the owner only deepens it, and the
 * final release wakes the waiters.
 */
#include "platform/thread.h"

#include <chrono>
#include <system_error>

namespace dova {

Thread::Thread(std::function<void()> body) : body_(std::move(body)) {
  try {
    thread_ = std::thread([this] {
      {
        std::unique_lock lock(m_);
        // The predicate loop covers spurious wakeups and a Resume that came before this wait.
        cv_.wait(lock, [this] { return started_; });
      }
      body_();
    });
  } catch (const std::system_error&) {
    // No thread: Started() tells the caller.
  }
}

Thread::~Thread() {
  // Resuming first keeps the join from waiting on a body still blocked before its start.
  Resume();
  Join();
}

void Thread::Resume() {
  std::lock_guard lock(m_);
  started_ = true;
  cv_.notify_all();
}

void Thread::Join() {
  if (thread_.joinable()) thread_.join();
}

void RecursiveMutex::Lock() {
  auto self = std::this_thread::get_id();
  std::unique_lock lock(m_);
  // Proceeds when the mutex is free or already held by this thread.
  cv_.wait(lock, [&] { return depth_ == 0 || owner_ == self; });
  owner_ = self;
  ++depth_;
}

bool RecursiveMutex::TryLock() {
  auto self = std::this_thread::get_id();
  std::lock_guard lock(m_);
  if (depth_ != 0 && owner_ != self) return false;
  owner_ = self;
  ++depth_;
  return true;
}

void RecursiveMutex::Unlock() {
  std::lock_guard lock(m_);
  // A release by a thread that does not hold the mutex is ignored.
  if (depth_ == 0 || owner_ != std::this_thread::get_id()) return;
  if (--depth_ == 0) {
    owner_ = std::thread::id();
    cv_.notify_all();
  }
}

int TryLockAny(RecursiveMutex* const* mutexes, int count) {
  for (int i = 0; i < count; ++i)
    if (mutexes[i] && mutexes[i]->TryLock()) return i;
  return -1;
}

void LockPair(RecursiveMutex& x, RecursiveMutex& y) {
  // The free one is taken and the wait is for the other, sleeping 200 µs between rounds in which
  // neither is free.
  for (;;) {
    if (x.TryLock()) {
      y.Lock();
      return;
    }
    if (y.TryLock()) {
      x.Lock();
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void AutoResetEvent::Set() {
  std::lock_guard lock(m_);
  set_ = true;
  cv_.notify_one();
}

bool AutoResetEvent::Wait(uint32_t timeout_ms) {
  std::unique_lock lock(m_);
  bool got = cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return set_; });
  // Only the waiter that saw the event clears it, so each Set releases at most one Wait.
  if (got) set_ = false;
  return got;
}

}  // namespace dova
