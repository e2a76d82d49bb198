#pragma once
// Read/write lock over the system's; EINTR is retried.
#include <pthread.h>

namespace WBASELIB {

class WRWLock {
 public:
  WRWLock();
  virtual ~WRWLock();
  WRWLock(const WRWLock&) = delete;
  WRWLock& operator=(const WRWLock&) = delete;

  void ReadLock();
  int ReadUnLock();
  void WriteLock();
  int WriteUnLock();

 private:
  pthread_rwlock_t m_lock;
};

}  // namespace WBASELIB
