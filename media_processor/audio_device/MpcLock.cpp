/*
 * Wraps a pthread mutex in a record whose operations are filled in by MpcLock_Construct and
 * cleared again by MpcLock_Destroy. MpcLock_InitBase alone sets up no mutex and no locking
 * operations.
 */
#include "media_processor/audio_device/MpcLock.h"

#include <cstring>

namespace {

MpcResult CheckPointer(void* pointer) { return pointer ? MPC_S_OK : MPC_E_POINTER; }

MpcResult SetLockUserData(_MPC_LOCK* lock, uint64_t first, uint64_t second) {
  if (!lock) return MPC_E_POINTER;
  lock->firstUserWord = first;
  lock->secondUserWord = second;
  return MPC_S_OK;
}

MpcResult LockMutex(_MPC_LOCK* lock) {
  if (!lock) return MPC_E_POINTER;
  pthread_mutex_lock(&lock->mutex);
  return MPC_S_OK;
}

MpcResult UnlockMutex(_MPC_LOCK* lock) {
  if (!lock) return MPC_E_POINTER;
  pthread_mutex_unlock(&lock->mutex);
  return MPC_S_OK;
}

MpcResult TryLockMutex(_MPC_LOCK* lock) {
  if (!lock) return MPC_E_POINTER;
  // A nonzero answer from pthread, whatever its cause, is reported as MPC_E_BUSY.
  return pthread_mutex_trylock(&lock->mutex) == 0 ? MPC_S_OK : MPC_E_BUSY;
}

}  // namespace

MpcResult MpcLock_InitBase(_MPC_LOCK* lock, const char* name, void* owner) {
  if (!lock || !name) return MPC_E_POINTER;
  memset(lock->name, 0, sizeof(lock->name));
  // Copying at most 32 characters into the zeroed array keeps its last byte 0, so a name of 40
  // characters is cut to 32 and still terminated.
  strncpy(lock->name, name, sizeof(lock->name) - 1);
  lock->owner = owner;
  lock->check = CheckPointer;
  lock->setUserData = SetLockUserData;
  lock->firstUserWord = 0;
  lock->secondUserWord = 0;
  return MPC_S_OK;
}

MpcResult MpcLock_Construct(_MPC_LOCK* lock, const char* name, void* owner) {
  if (!lock) return MPC_E_FAIL;
  // Zeroing comes first because it would wipe the name, hooks and operations set below.
  memset(static_cast<void*>(lock), 0, sizeof(*lock));
  if (MpcFailed(MpcLock_InitBase(lock, name, owner))) return MPC_E_FAIL;
  lock->lock = LockMutex;
  lock->unlock = UnlockMutex;
  lock->tryLock = TryLockMutex;
  if (pthread_mutex_init(&lock->mutex, nullptr) != 0) return MPC_E_FAIL;
  return MPC_S_OK;
}

// Call it once for each constructed lock, with the mutex unlocked. Name, owner and user words keep
// their values.
MpcResult MpcLock_Destroy(_MPC_LOCK* lock) {
  if (!lock) return MPC_E_POINTER;
  pthread_mutex_destroy(&lock->mutex);
  lock->check = nullptr;
  lock->setUserData = nullptr;
  lock->lock = nullptr;
  lock->unlock = nullptr;
  lock->tryLock = nullptr;
  return MPC_S_OK;
}
