/*
 * Drives the service thread with fake clients and with real movies. A client registers an urgency
 * callback and a work callback, and in each cycle the thread works clients with nonzero urgency,
 * most urgent first. A client locked by another thread does not hold up the others and is served
 * once unlocked. Movies read from files in the background share one reading service, created by
 * the first such open and destroyed by the last close. The last test steps the reading client by
 * hand to see when its urgency falls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "core/reading_client.h"
#include "core/service_thread.h"
#include "support/movie_fixture.h"

namespace dova {
namespace {

using namespace std::chrono_literals;

// A client whose urgency is fixed for one pass and that records its work.
struct FakeClient {
  ServiceClient client;
  // The urgency reported until the client has worked; worked_cycle then makes FakeUrgency report 0
  // for the rest of that cycle.
  uint32_t urgency = 0;
  uint32_t worked_cycle = 0;
  std::atomic<int> works{0};
  std::vector<int>* order = nullptr;
  std::mutex* order_mutex = nullptr;
  int name = 0;
};

// Returns 0 once the client has worked in this cycle, which limits it to one run per cycle.
uint32_t FakeUrgency(ServiceClient* c, uint32_t cycle) {
  auto* f = static_cast<FakeClient*>(c->owner);
  return f->worked_cycle == cycle ? 0 : f->urgency;
}
void FakeWork(ServiceClient* c, uint32_t cycle) {
  auto* f = static_cast<FakeClient*>(c->owner);
  f->worked_cycle = cycle;
  // works is atomic because the test thread reads it while the service thread increments it.
  f->works++;
  if (f->order) {
    // All three clients share order and the test reads it, so appends take the mutex.
    std::lock_guard lock(*f->order_mutex);
    f->order->push_back(f->name);
  }
}

// Polls every 2 ms until done() holds, and gives up after the limit, 3 s by default.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 3000ms) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

TEST(ServiceThread, RunsUrgentClientsFirstOncePerCycle) {
  std::vector<int> order;
  std::mutex order_mutex;
  FakeClient clients[3];
  uint32_t urgencies[] = {1, 3, 2};
  ServiceThread* s = CreateService(20);
  HoldServices(s, nullptr);  // register all three before the first cycle
  for (int i = 0; i < 3; ++i) {
    clients[i].client.owner = &clients[i];
    clients[i].urgency = urgencies[i];
    clients[i].name = i;
    clients[i].order = &order;
    clients[i].order_mutex = &order_mutex;
  }
  StartService(s);
  for (auto& c : clients) RegisterClient(s, &c.client, FakeUrgency, FakeWork);
  // Six entries cover two cycles of three, so at least one whole cycle is on record.
  ASSERT_TRUE(WaitFor([&] { std::lock_guard l(order_mutex); return order.size() >= 6; }));
  {
    std::lock_guard l(order_mutex);
    // Within a cycle: urgency 3, then 2, then 1.
    int first_cycle_start = order[0] == 1 ? 0 : 3;
    EXPECT_EQ(order[first_cycle_start + 0], 1);
    EXPECT_EQ(order[first_cycle_start + 1], 2);
    EXPECT_EQ(order[first_cycle_start + 2], 0);
  }
  ServiceClient* last = nullptr;
  for (auto& c : clients) {
    // UnregisterClients returns 1 only when the last client leaves and the service is destroyed;
    // the last client's lock is cleared after that.
    int destroyed = UnregisterClients(s, &c.client, nullptr, nullptr, true);
    last = &c.client;
    EXPECT_EQ(destroyed, &c == &clients[2] ? 1 : 0);
  }
  EXPECT_EQ(last->lock, nullptr);
}

TEST(ServiceThread, ABusyClientIsSkippedNotWaitedFor) {
  FakeClient busy, free_client;
  busy.client.owner = &busy;
  free_client.client.owner = &free_client;
  busy.urgency = 10;
  free_client.urgency = 1;
  ServiceThread* s = CreateService(20);
  RegisterClient(s, &busy.client, FakeUrgency, FakeWork);
  RegisterClient(s, &free_client.client, FakeUrgency, FakeWork);
  // Locking the urgent client from the test thread keeps the service from working it, while the
  // free client still runs at least three times.
  LockClient(&busy.client);
  EXPECT_TRUE(WaitFor([&] { return free_client.works >= 3; }));
  EXPECT_EQ(busy.works.load(), 0);
  UnlockClient(&busy.client);
  EXPECT_TRUE(WaitFor([&] { return busy.works >= 1; }));
  // The busy client goes first and leaves one client behind, so only the second call reports the
  // service destroyed.
  EXPECT_EQ(UnregisterClients(s, &busy.client, nullptr, nullptr, true), 0);
  EXPECT_EQ(UnregisterClients(s, &free_client.client, nullptr, nullptr, true), 1);
}

// A client ready once, from the cycle the test makes it ready in.
struct ReadyOnce {
  ServiceClient client;
  std::atomic<bool> ready{false};
  std::atomic<uint32_t> asked_cycle{0}, worked_cycle{0};
};

TEST(ServiceThread, AClientBusyForAMomentIsServedInTheSameCycle) {
  ReadyOnce c;
  c.client.owner = &c;
  ServiceThread* s = CreateService(5);  // 200 ms between cycles
  RegisterClient(
      s, &c.client,
      [](ServiceClient* client, uint32_t cycle) -> uint32_t {
        auto* r = static_cast<ReadyOnce*>(client->owner);
        // Reports urgency 1 only while ready and not yet worked, and keeps the first cycle in
        // which it was asked.
        if (!r->ready || r->worked_cycle) return 0;
        uint32_t none = 0;
        r->asked_cycle.compare_exchange_strong(none, cycle);
        return 1;
      },
      [](ServiceClient* client, uint32_t cycle) { static_cast<ReadyOnce*>(client->owner)->worked_cycle = cycle; });
  // The client is locked as it becomes ready, so the service finds it urgent but busy. Unlocking 2
  // ms after it was asked, well inside the 200 ms cycle, must let that same cycle serve it.
  LockClient(&c.client);
  c.ready = true;
  ASSERT_TRUE(WaitFor([&] { return c.asked_cycle != 0; }));
  std::this_thread::sleep_for(2ms);
  UnlockClient(&c.client);
  ASSERT_TRUE(WaitFor([&] { return c.worked_cycle != 0; }));
  EXPECT_EQ(c.worked_cycle.load(), c.asked_cycle.load());
  EXPECT_EQ(UnregisterClients(s, &c.client, nullptr, nullptr, true), 1);
}

TEST(ServiceThread, TwoMoviesShareOneReadingService) {
  test::FixtureOptions o;
  o.frame_count = 40;
  o.frame_bytes = 3000;
  test::TempFile file(test::MakeMovie(o));
  // Two file movies opened with default flags share one reading service that holds two clients.
  Movie* a = OpenMovie(file.path().c_str(), 0);
  ASSERT_NE(a, nullptr);
  ServiceThread* shared = ReadingService();
  ASSERT_NE(shared, nullptr);
  Movie* b = OpenMovie(file.path().c_str(), 0);
  EXPECT_EQ(ReadingService(), shared);
  EXPECT_EQ(shared->client_count, 2u);
  // Closing one movie keeps the service for the other.
  CloseMovie(a);
  EXPECT_EQ(ReadingService(), shared);
  EXPECT_EQ(shared->client_count, 1u);
  // The survivor is still served: after frames are taken out, the ring refills.
  for (int i = 0; i < 10; ++i) AdvanceFrame(b);
  // After ten frames are taken, bytes_read must grow with no reads by the test, so the service
  // still works for b.
  uint32_t after_advance = b->reader.bytes_read;
  EXPECT_TRUE(WaitFor([&] { return b->reader.bytes_read > after_advance; }));
  CloseMovie(b);
  // Closing the last movie destroys the service, and a new open creates another one.
  EXPECT_EQ(ReadingService(), nullptr);
  Movie* c = OpenMovie(file.path().c_str(), 0);
  EXPECT_NE(ReadingService(), nullptr);
  CloseMovie(c);
  EXPECT_EQ(ReadingService(), nullptr);
}

TEST(ServiceThread, MoviesInMemoryOrWithoutBackgroundReadingRegisterNothing) {
  test::FixtureOptions o;
  auto bytes = test::MakeMovie(o);
  test::TempFile file(bytes);
  Movie* a = OpenMovie(file.path().c_str(), kNoBackgroundReading);
  MovieSource image;
  image.image = bytes.data();
  image.image_size = bytes.size();
  Movie* b = OpenMovie(image, kSourceMemoryImage);
  EXPECT_EQ(ReadingService(), nullptr);
  CloseMovie(a);
  CloseMovie(b);
}

TEST(ReadingClient, StaysUrgentUntilTheRingIsHalfFull) {
  test::FixtureOptions o;
  o.frame_count = 60;
  o.frame_bytes = 4000;
  test::TempFile file(test::MakeMovie(o));
  PresetReadAhead(10 * 8192);
  // A ring of 10 chunks of 8192 bytes, with no background reading and no initial fill, so the test
  // takes every step itself.
  Movie* m = OpenMovie(file.path().c_str(), kNoBackgroundReading | kNoReadAheadFill | kUseReadAhead);
  ASSERT_NE(m, nullptr);
  // The reading callbacks find the movie through owner.
  m->reader_client.owner = m;
  ASSERT_EQ(m->reader.ring_size, 10u * 8192);
  BackgroundStep(&m->reader);  // 10 percent full
  uint32_t cycle = 7;
  int steps = 0;
  // Urgency above 0x80000000 means the ring is below half full. Each ReadingWork adds one chunk,
  // so going from one chunk to five takes 4 steps.
  while (ReadingUrgency(&m->reader_client, cycle) > 0x80000000u) {
    ReadingWork(&m->reader_client, cycle);
    ++steps;
  }
  EXPECT_EQ(steps, 4);  // 5 of 10 chunks
  EXPECT_GE(ReaderFillPercent(m->reader), 50u);
  // Half full: one more step in a later cycle, none in this one.
  EXPECT_EQ(ReadingUrgency(&m->reader_client, cycle), 0u);
  // Asked in cycle 8 after work in cycle 7, the urgency is 0x80000000 - 7 = 0x7FFFFFF9.
  EXPECT_EQ(ReadingUrgency(&m->reader_client, cycle + 1), 0x80000000u - cycle);
  CloseMovie(m);
}

}  // namespace
}  // namespace dova
