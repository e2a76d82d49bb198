#pragma once
// Read/write lock over the system's; EINTR is retried. A lock the system refuses (for
// instance a thread taking again what it already holds, EDEADLK) is a fault of the
// caller: it is written to stderr and, in builds with CORVA_DEBUG_CHECKS, ends the
// process. The answer then says it was not taken, and the scope guards release only
// what they took.
#include <pthread.h>

namespace WBASELIB {

class WRWLock {
 public:
  WRWLock();
  virtual ~WRWLock();
  WRWLock(const WRWLock&) = delete;
  WRWLock& operator=(const WRWLock&) = delete;

  // 0 when taken, else the system's error.
  int ReadLock();
  int ReadUnLock();
  int WriteLock();
  int WriteUnLock();

 private:
  pthread_rwlock_t m_lock;
};

// Scope guards: a shared or an exclusive hold for the life of the guard.
class WReadAutoLock {
 public:
  explicit WReadAutoLock(WRWLock& lock) : m_lock(lock), m_held(m_lock.ReadLock() == 0) {}
  ~WReadAutoLock() {
    if (m_held) m_lock.ReadUnLock();
  }
  WReadAutoLock(const WReadAutoLock&) = delete;
  WReadAutoLock& operator=(const WReadAutoLock&) = delete;
  bool Held() const { return m_held; }

 private:
  WRWLock& m_lock;
  bool m_held;
};

class WWriteAutoLock {
 public:
  explicit WWriteAutoLock(WRWLock& lock) : m_lock(lock), m_held(m_lock.WriteLock() == 0) {}
  ~WWriteAutoLock() {
    if (m_held) m_lock.WriteUnLock();
  }
  WWriteAutoLock(const WWriteAutoLock&) = delete;
  WWriteAutoLock& operator=(const WWriteAutoLock&) = delete;
  bool Held() const { return m_held; }

 private:
  WRWLock& m_lock;
  bool m_held;
};

}  // namespace WBASELIB
