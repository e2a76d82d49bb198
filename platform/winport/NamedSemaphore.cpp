#include "platform/winport/NamedSemaphore.h"

#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/winport/UserShm.h"

namespace winport {

struct NamedSemaphore::Shared {
  std::atomic<uint32_t> ready;
  sem_t semaphore;
};

bool NamedSemaphore::Open(const std::wstring& name) {
  Close();
  m_objectName = UserObjectName(name);
  void* view = MapInitialisedObject(
      m_objectName, sizeof(Shared),
      [](void* memory) { return sem_init(&static_cast<Shared*>(memory)->semaphore, 1, 0) == 0; }, &m_created,
      &m_error, &m_identity);
  m_shared = static_cast<Shared*>(view);
  return m_shared != nullptr;
}

void NamedSemaphore::Close() {
  if (m_shared != nullptr) {
    munmap(m_shared, sizeof(Shared));
    m_shared = nullptr;
    // A kept name still goes once nobody else made an object under it.
    if (m_created && !m_keepName) shm_unlink(m_objectName.c_str());
    if (m_created && m_keepName) UnlinkIfSame(m_objectName, m_identity);
  }
  m_created = false;
}

bool NamedSemaphore::Post() { return m_shared != nullptr && sem_post(&m_shared->semaphore) == 0; }

bool NamedSemaphore::Wait(int timeoutMs) {
  if (m_shared == nullptr) return false;
  if (timeoutMs < 0) {
    while (sem_wait(&m_shared->semaphore) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += timeoutMs / 1000;
  until.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    ++until.tv_sec;
    until.tv_nsec -= 1000000000L;
  }
  while (sem_clockwait(&m_shared->semaphore, CLOCK_MONOTONIC, &until) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool NamedSemaphore::TryWait() {
  if (m_shared == nullptr) return false;
  while (sem_trywait(&m_shared->semaphore) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

int NamedSemaphore::Drain() {
  int taken = 0;
  while (TryWait()) ++taken;
  return taken;
}

}  // namespace winport
