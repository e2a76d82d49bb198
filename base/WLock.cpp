#include "base/WLock.h"

#include <cerrno>

namespace WBASELIB {

WLock::WLock() {
  pthread_mutexattr_init(&m_attr);
  pthread_mutexattr_settype(&m_attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_mutex, &m_attr);
}

WLock::~WLock() {
  pthread_mutex_destroy(&m_mutex);
  pthread_mutexattr_destroy(&m_attr);
}

int WLock::Lock() {
  int rc;
  while ((rc = pthread_mutex_lock(&m_mutex)) == EINTR) {
  }
  return rc;
}

int WLock::UnLock() {
  int rc;
  while ((rc = pthread_mutex_unlock(&m_mutex)) == EINTR) {
  }
  return rc;
}

int WLock::TryLock() {
  int rc;
  while ((rc = pthread_mutex_trylock(&m_mutex)) == EINTR) {
  }
  return rc == 0 ? 1 : 0;
}

}  // namespace WBASELIB
