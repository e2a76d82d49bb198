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

// Scope guards: a shared or an exclusive hold for the life of the guard.
class WReadAutoLock {
 public:
  explicit WReadAutoLock(WRWLock& lock) : m_lock(lock) { m_lock.ReadLock(); }
  ~WReadAutoLock() { m_lock.ReadUnLock(); }
  WReadAutoLock(const WReadAutoLock&) = delete;
  WReadAutoLock& operator=(const WReadAutoLock&) = delete;

 private:
  WRWLock& m_lock;
};

class WWriteAutoLock {
 public:
  explicit WWriteAutoLock(WRWLock& lock) : m_lock(lock) { m_lock.WriteLock(); }
  ~WWriteAutoLock() { m_lock.WriteUnLock(); }
  WWriteAutoLock(const WWriteAutoLock&) = delete;
  WWriteAutoLock& operator=(const WWriteAutoLock&) = delete;

 private:
  WRWLock& m_lock;
};

}  // namespace WBASELIB
