#pragma once
// Counting semaphore that wakes one sleeping thread. Post may be called from any thread,
// a real-time callback among them: it neither takes a lock nor allocates (sem_post).
// Wait is for the one thread that sleeps on it.
#include <semaphore.h>

namespace platform {

class WakeSemaphore {
 public:
  WakeSemaphore();
  ~WakeSemaphore();
  WakeSemaphore(const WakeSemaphore&) = delete;
  WakeSemaphore& operator=(const WakeSemaphore&) = delete;

  // False only when the count is at its maximum, so the sleeper is due to wake anyway.
  bool Post();
  // Sleeps until a count is there and takes it.
  void Wait();

 private:
  sem_t m_sem;
};

}  // namespace platform
