// The periodic service threads shared by all open movies (reading ahead and
// feeding the sound), and a movie's registration with each.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/thread.h"

namespace dova {

struct ServiceClient;
using UrgencyOperation = uint32_t (*)(ServiceClient* client, uint32_t cycle);
using WorkOperation = void (*)(ServiceClient* client, uint32_t cycle);

struct ServiceClient {
  ServiceClient* next = nullptr;
  RecursiveMutex* lock = nullptr;
  ServiceClient* ready_next = nullptr;
  uint32_t urgency = 0;
  UrgencyOperation urgency_of = nullptr;
  WorkOperation work = nullptr;
  void* owner = nullptr;  // the movie the client works for
};

enum ServiceState : uint32_t {
  kServiceCreated = 0,
  kServiceRunning = 1,
  kServiceHeld = 2,
  kServiceExiting = 3,
  kServiceBeingHeld = 4,
};

struct ServiceThread {
  std::atomic<uint32_t> state{kServiceCreated};
  uint32_t period_ms = 0;
  AutoResetEvent wake_event;
  std::unique_ptr<Thread> thread;
  bool resumed = false;  // the suspended thread has been let go
  RecursiveMutex service_lock;
  ServiceClient* clients = nullptr;
  uint32_t cycle = 1;
  uint32_t client_count = 0;
};

// Creates a service running cycles_per_second cycles, its thread suspended;
// null when no thread can be started.
ServiceThread* CreateService(uint32_t cycles_per_second);
// Runs the service (first start, or the end of a hold).
void StartService(ServiceThread* service);
// Holds one or two services (b may be null): no cycle runs until started again.
void HoldServices(ServiceThread* a, ServiceThread* b);
void RegisterClient(ServiceThread* service, ServiceClient* client, UrgencyOperation urgency_of,
                    WorkOperation work);
// Removes a from A and b from B (either may be null). With destroy_when_empty
// a service left without clients is stopped and destroyed. Returns which
// services were destroyed: 1 = A, 2 = B, 3 = both, 0 = none.
int UnregisterClients(ServiceThread* service_a, ServiceClient* a, ServiceThread* service_b, ServiceClient* b,
                      bool destroy_when_empty);

// Client locks (a client without a lock counts as always free).
int TryLockClient(ServiceClient* client);
void LockClient(ServiceClient* client);
void UnlockClient(ServiceClient* client);
void LockClientPair(ServiceClient* x, ServiceClient* y);
void YieldTime();

}  // namespace dova
