/*
 * Keeps a pthread mutex in a named shared-memory object, so processes that open the same name lock
 * the same mutex. Open maps the object and supplies the code that initialises it, Lock and Unlock
 * work on the mapping, and Close unmaps it and, in the creator, deals with the name.
 */
#include "platform/winport/NamedMutex.h"

#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/winport/UserShm.h"

namespace winport {

struct NamedMutex::Shared {
  std::atomic<uint32_t> ready;
  pthread_mutex_t mutex;
};

bool NamedMutex::Open(const std::wstring& name) {
  Close();
  m_objectName = UserObjectName(name);
  void* view = MapInitialisedObject(
      m_objectName, sizeof(Shared),
      [](void* memory) {
        auto* shared = static_cast<Shared*>(memory);
        pthread_mutexattr_t attr;
        if (pthread_mutexattr_init(&attr) != 0) return false;
        // Without the robust attribute, a lock whose owner died would block its next caller
        // forever.
        bool ok = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
                  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
                  pthread_mutex_init(&shared->mutex, &attr) == 0;
        pthread_mutexattr_destroy(&attr);
        return ok;
      },
      &m_created, &m_error, &m_identity);
  m_shared = static_cast<Shared*>(view);
  return m_shared != nullptr;
}

void NamedMutex::Close() {
  if (m_shared != nullptr) {
    // The mutex is not destroyed here, since other processes may still have it mapped.
    munmap(m_shared, sizeof(Shared));
    m_shared = nullptr;
    // A kept name still goes once nobody else made an object under it.
    if (m_created && !m_keepName) shm_unlink(m_objectName.c_str());
    if (m_created && m_keepName) UnlinkIfSame(m_objectName, m_identity);
  }
  m_created = false;
}

NamedMutex::LockResult NamedMutex::Lock() {
  if (m_shared == nullptr) return LockResult::kFailed;
  const int rc = pthread_mutex_lock(&m_shared->mutex);
  if (rc == 0) return LockResult::kLocked;
  if (rc == EOWNERDEAD) {
    // EOWNERDEAD already hands the lock to this caller. Unlocking before marking it consistent
    // would make the mutex permanently unusable, so the failure path gives that up and reports
    // kFailed.
    if (pthread_mutex_consistent(&m_shared->mutex) == 0) return LockResult::kOwnerDied;
    pthread_mutex_unlock(&m_shared->mutex);
  }
  m_error = std::string("pthread_mutex_lock: ") + std::strerror(rc);
  return LockResult::kFailed;
}

bool NamedMutex::Unlock() { return m_shared != nullptr && pthread_mutex_unlock(&m_shared->mutex) == 0; }

}  // namespace winport
