/*
 * Checks the threading primitives from platform/thread.h. A Thread's body waits for Resume. A
 * RecursiveMutex can be retaken by its owner while other threads' TryLock fails. TryLockAny and
 * LockPair work over several mutexes, and an AutoResetEvent is cleared by one successful wait.
 * Each test uses a short sleep or a spin-wait on an atomic to put the other thread in a known
 * state before it checks anything.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/thread.h"

namespace dova {
namespace {

TEST(Thread, RunsOnlyAfterResume) {
  std::atomic<int> ran{0};
  Thread t([&] { ran = 1; });
  // A body that started at once would have set the flag within these 20 ms, so a zero afterwards
  // shows the body waits for Resume.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ran.load(), 0);
  t.Resume();
  t.Join();
  EXPECT_EQ(ran.load(), 1);
}

TEST(RecursiveMutex, OwnerMayRetakeOthersMayNot) {
  RecursiveMutex m;
  m.Lock();
  EXPECT_TRUE(m.TryLock());
  bool other = true;
  std::thread([&] { other = m.TryLock(); }).join();
  EXPECT_FALSE(other);
  // Two Unlock calls match the Lock and the TryLock; only after both may another thread take the
  // mutex.
  m.Unlock();
  m.Unlock();
  std::thread([&] {
    other = m.TryLock();
    if (other) m.Unlock();
  }).join();
  EXPECT_TRUE(other);
}

TEST(RecursiveMutex, TryLockAnyTakesTheFirstFreeOne) {
  RecursiveMutex a, b;
  RecursiveMutex* both[] = {&a, &b};
  std::thread holder;
  std::atomic<bool> held{false}, release{false};
  holder = std::thread([&] {
    a.Lock();
    held = true;
    while (!release) std::this_thread::yield();
    a.Unlock();
  });
  while (!held) std::this_thread::yield();
  // The holder thread owns a, so TryLockAny passes over index 0 and returns 1 with b now locked by
  // this thread, which is why b is unlocked next.
  EXPECT_EQ(TryLockAny(both, 2), 1);
  b.Unlock();
  b.Lock();
  int result = 0;
  // From another thread neither mutex is free (a held by the holder, b relocked here), so the
  // result is -1.
  std::thread([&] { result = TryLockAny(both, 2); }).join();
  EXPECT_EQ(result, -1);
  b.Unlock();
  release = true;
  holder.join();
}

TEST(RecursiveMutex, LockPairWaitsForBoth) {
  RecursiveMutex a, b;
  std::atomic<bool> got{false};
  b.Lock();
  std::thread t([&] {
    LockPair(a, b);
    got = true;
    a.Unlock();
    b.Unlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(got.load());
  b.Unlock();
  t.join();
  EXPECT_TRUE(got.load());
}

TEST(AutoResetEvent, ReleasesOneWaitAndClears) {
  AutoResetEvent e;
  EXPECT_FALSE(e.Wait(0));
  e.Set();
  EXPECT_TRUE(e.Wait(0));
  EXPECT_FALSE(e.Wait(5));
}

}  // namespace
}  // namespace dova
