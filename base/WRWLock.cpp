/*
 * Wraps the pthread read/write lock, repeating a call while it answers EINTR. A refused
 * acquisition goes through LockFault, whereas a failed unlock is only returned to the caller.
 */
#include "base/WRWLock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace WBASELIB {

namespace {

// A refused lock means the caller's locking is wrong; it must not pass unnoticed.
int LockFault(const char* kind, int rc) {
  std::fprintf(stderr, "WRWLock: %s lock failed, error %d (%s).\n", kind, rc, std::strerror(rc));
#if CORVA_DEBUG_CHECKS
  std::abort();
#endif
  // Stays nonzero, so the scope guards do not unlock what was never taken.
  return rc;
}

}  // namespace

WRWLock::WRWLock() { pthread_rwlock_init(&m_lock, nullptr); }
WRWLock::~WRWLock() { pthread_rwlock_destroy(&m_lock); }

int WRWLock::ReadLock() {
  int rc;
  while ((rc = pthread_rwlock_rdlock(&m_lock)) == EINTR) {
  }
  return rc == 0 ? 0 : LockFault("read", rc);
}

int WRWLock::ReadUnLock() {
  int rc;
  while ((rc = pthread_rwlock_unlock(&m_lock)) == EINTR) {
  }
  return rc;
}

int WRWLock::WriteLock() {
  int rc;
  while ((rc = pthread_rwlock_wrlock(&m_lock)) == EINTR) {
  }
  return rc == 0 ? 0 : LockFault("write", rc);
}

// pthreads has one unlock call for both kinds of hold.
int WRWLock::WriteUnLock() { return ReadUnLock(); }

}  // namespace WBASELIB
