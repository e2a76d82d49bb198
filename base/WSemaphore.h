#pragma once
// Counting semaphore whose timed waits follow the process's monotonic tick, so a
// change of the wall clock neither fires nor stalls them.
#include <pthread.h>

#include <cstdint>

namespace WBASELIB {

class WSemaphore {
 public:
  WSemaphore(int initialCount, int maximum);
  virtual ~WSemaphore();
  WSemaphore(const WSemaphore&) = delete;
  WSemaphore& operator=(const WSemaphore&) = delete;

  // 0 when a count was taken; 258 on time-out or failure. -1 waits without limit.
  int Wait(int milliseconds);
  // The same, until the monotonic clock (platform::MonotonicUs) reaches deadlineUs: for a
  // caller that read the clock itself, so time passing between its reading and the wait
  // does not move the deadline.
  int WaitUntil(uint64_t deadlineUs);
  // Adds up to n counts, never above the maximum; always 1.
  int Release(int n);

 private:
  int m_count;
  int m_maximum;
  pthread_mutex_t m_mutex;
  pthread_cond_t m_cond;
};

}  // namespace WBASELIB
