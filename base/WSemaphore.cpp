/*
 * Counts units under a mutex, with a condition variable for the waiters. Wait turns a relative
 * time into a deadline for WaitUntil, which sleeps until the count is positive and takes one unit;
 * Release adds units one by one and signals once for each.
 */
#include "base/WSemaphore.h"

#include <cerrno>

#include "base/WClock.h"
#include "base/wtypes.h"
#include "platform/clock.h"

namespace WBASELIB {

WSemaphore::WSemaphore(int initialCount, int maximum) : m_count(initialCount), m_maximum(maximum) {
  pthread_mutex_init(&m_mutex, nullptr);
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // Timed waits then measure their absolute deadline on the monotonic clock, so setting the wall
  // clock does not shift them.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&m_cond, &attr);
  pthread_condattr_destroy(&attr);
}

WSemaphore::~WSemaphore() {
  pthread_cond_destroy(&m_cond);
  pthread_mutex_destroy(&m_mutex);
}

int WSemaphore::Wait(int milliseconds) {
  if (milliseconds == -1) return WaitUntil(UINT64_MAX);
  // Negative values other than -1 act as 0: a poll that still takes a unit if one is there.
  return WaitUntil(platform::MonotonicUs() + uint64_t(milliseconds > 0 ? milliseconds : 0) * 1000u);
}

int WSemaphore::WaitUntil(uint64_t deadlineUs) {
  // The deadline is kept on the (hookable) monotonic clock; each system wait is given a
  // real deadline, cut into short slices only while a test moves the clock.
  const bool forever = deadlineUs == UINT64_MAX;
  int rc;
  while ((rc = pthread_mutex_lock(&m_mutex)) == EINTR) {
  }
  if (rc != 0) return WAIT_TIMEOUT_CODE;
  while (m_count <= 0) {
    if (forever) {
      if (pthread_cond_wait(&m_cond, &m_mutex) != 0) {
        pthread_mutex_unlock(&m_mutex);
        return WAIT_TIMEOUT_CODE;
      }
      continue;
    }
    const uint64_t now = platform::MonotonicUs();
    if (now >= deadlineUs) {
      pthread_mutex_unlock(&m_mutex);
      return WAIT_TIMEOUT_CODE;
    }
    // Rounds up: with 1 us left this gives 1 ms, where 0 would spin until the deadline.
    int64_t waitMs = int64_t((deadlineUs - now + 999) / 1000);
    if (const int slice = platform::ClockWaitSliceMs(); slice > 0 && waitMs > slice) waitMs = slice;
    const timespec abs = platform::AddMs(platform::RealMonotonicNow(), waitMs);
    rc = pthread_cond_timedwait(&m_cond, &m_mutex, &abs);
    if (rc != 0 && rc != ETIMEDOUT && rc != EINTR) {
      pthread_mutex_unlock(&m_mutex);
      return WAIT_TIMEOUT_CODE;
    }
  }
  --m_count;
  pthread_mutex_unlock(&m_mutex);
  return 0;
}

int WSemaphore::Release(int n) {
  for (int i = 0; i < n; ++i) {
    int rc;
    while ((rc = pthread_mutex_lock(&m_mutex)) == EINTR) {
    }
    if (rc != 0) break;
    // Units beyond the maximum are dropped and the result is still 1: count 3, maximum 4, n = 3
    // adds one.
    if (m_count >= m_maximum) {
      pthread_mutex_unlock(&m_mutex);
      break;
    }
    ++m_count;
    pthread_cond_signal(&m_cond);
    pthread_mutex_unlock(&m_mutex);
  }
  return 1;
}

}  // namespace WBASELIB
