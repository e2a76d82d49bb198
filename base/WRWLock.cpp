#include "base/WRWLock.h"

#include <cerrno>

namespace WBASELIB {

WRWLock::WRWLock() { pthread_rwlock_init(&m_lock, nullptr); }
WRWLock::~WRWLock() { pthread_rwlock_destroy(&m_lock); }

void WRWLock::ReadLock() {
  while (pthread_rwlock_rdlock(&m_lock) == EINTR) {
  }
}

int WRWLock::ReadUnLock() {
  int rc;
  while ((rc = pthread_rwlock_unlock(&m_lock)) == EINTR) {
  }
  return rc;
}

void WRWLock::WriteLock() {
  while (pthread_rwlock_wrlock(&m_lock) == EINTR) {
  }
}

int WRWLock::WriteUnLock() { return ReadUnLock(); }

}  // namespace WBASELIB
