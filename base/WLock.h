#pragma once
// Recursive mutex and its scope guard. The owning thread may lock again; each Lock
// needs one UnLock. EINTR is retried, never reported.
#include <pthread.h>

namespace WBASELIB {

class WLock {
 public:
  WLock();
  virtual ~WLock();
  WLock(const WLock&) = delete;
  WLock& operator=(const WLock&) = delete;

  int Lock();
  int UnLock();
  // 1 when taken, 0 when another thread holds it.
  int TryLock();

 private:
  pthread_mutexattr_t m_attr;
  pthread_mutex_t m_mutex;
};

class WAutoLock {
 public:
  explicit WAutoLock(WLock* lock) : m_pLock(lock) {
    if (m_pLock) m_pLock->Lock();
  }
  virtual ~WAutoLock() {
    if (m_pLock) m_pLock->UnLock();
  }
  WAutoLock(const WAutoLock&) = delete;
  WAutoLock& operator=(const WAutoLock&) = delete;

 private:
  WLock* m_pLock;
};

}  // namespace WBASELIB
