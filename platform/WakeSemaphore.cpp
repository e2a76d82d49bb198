/*
 * A POSIX semaphore starting at zero: a Post before the Wait is counted, and a Wait interrupted by
 * a signal sleeps again.
 */
#include "platform/WakeSemaphore.h"

#include <cerrno>

namespace platform {

WakeSemaphore::WakeSemaphore() { sem_init(&m_sem, 0, 0); }

WakeSemaphore::~WakeSemaphore() { sem_destroy(&m_sem); }

bool WakeSemaphore::Post() { return sem_post(&m_sem) == 0; }

void WakeSemaphore::Wait() {
  while (sem_wait(&m_sem) != 0 && errno == EINTR) {
  }
}

}  // namespace platform
