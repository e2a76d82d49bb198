#pragma once
// A named, non-recursive mutual-exclusion lock in the SDK's object style: a plain record
// carrying its operations as function pointers. The record belongs to its caller, who
// constructs it, destroys it and frees it. lock/unlock/tryLock may be called from any
// thread; construction and destruction happen while no thread uses the lock.
#include <pthread.h>

#include <cstdint>

#include "media_processor/audio_device/MpcResult.h"

struct _MPC_LOCK {
  char name[33];  // at most 32 characters
  void* owner;
  MpcResult (*check)(void* pointer);  // MPC_S_OK for a non-null pointer
  MpcResult (*setUserData)(_MPC_LOCK* lock, uint64_t first, uint64_t second);
  uint64_t firstUserWord;
  uint64_t secondUserWord;
  pthread_mutex_t mutex;
  MpcResult (*lock)(_MPC_LOCK* lock);
  MpcResult (*unlock)(_MPC_LOCK* lock);
  MpcResult (*tryLock)(_MPC_LOCK* lock);  // MPC_E_BUSY when another holder has it
};

// Zeroes the record, names it and initialises the mutex; MPC_E_FAIL for a null lock or
// name, or when the mutex cannot be initialised.
MpcResult MpcLock_Construct(_MPC_LOCK* lock, const char* name, void* owner);
// Name, owner, the check and setUserData hooks, cleared user words; MPC_E_POINTER for a
// null lock or name.
MpcResult MpcLock_InitBase(_MPC_LOCK* lock, const char* name, void* owner);
// Destroys the mutex; the caller frees the record.
MpcResult MpcLock_Destroy(_MPC_LOCK* lock);
