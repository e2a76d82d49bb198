#pragma once
// The session layer's lock order, and a check of it in builds with CORVA_DEBUG_CHECKS
// (debug and sanitizer builds; elsewhere the checks compile to nothing).
//
// Order, outermost first: a notice-rank lock (the only kind that may be held while an
// owner is told; sessions tell their owners with no lock held); the manager's session
// map, or else its
// event-queue map (never both); a session's own lock; a session's KCP or user-data lock;
// one event queue; the pending UDP accepts; the id table or the deferred-deletion list.
// A lock may be taken only while every lock the thread holds comes earlier, or is the
// same recursive lock again. An owner is told only while no lock but notice locks is
// held, and helper threads are joined while no lock is held at all.
//
// Each thread keeps its own record of the ranked locks it holds; a breach prints both
// locks and ends the process.
#include <cstdint>

#include "base/WLock.h"
#include "base/WRWLock.h"

namespace lockorder {

enum class Rank : uint8_t {
  kNotice = 1,
  kMap = 2,
  kSession = 3,
  kSessionLeaf = 4,
  kEventQueue = 5,
  kUdpAccepts = 6,
  kManagerLeaf = 7,
};

#if CORVA_DEBUG_CHECKS
// Before a lock is taken: a breach of the order ends the process.
void WillAcquire(const void* lock, Rank rank, const char* name, bool recursive);
// After it was taken, and after it was released.
void Acquired(const void* lock, Rank rank, const char* name);
void Released(const void* lock);
// Where an owner is told: only notice locks may be held.
void CheckNoticeDelivery(const char* what);
// Where a helper thread is joined: nothing may be held.
void CheckNothingHeld(const char* what);
// Ranked locks the calling thread holds (for tests).
int HeldCount();
#else
inline void WillAcquire(const void*, Rank, const char*, bool) {}
inline void Acquired(const void*, Rank, const char*) {}
inline void Released(const void*) {}
inline void CheckNoticeDelivery(const char*) {}
inline void CheckNothingHeld(const char*) {}
inline int HeldCount() { return 0; }
#endif

}  // namespace lockorder

// A recursive lock with its place in the order.
class CRankedLock {
 public:
  CRankedLock(lockorder::Rank rank, const char* name) : m_rank(rank), m_name(name) {}
  CRankedLock(const CRankedLock&) = delete;
  CRankedLock& operator=(const CRankedLock&) = delete;

  void Lock() const {
    lockorder::WillAcquire(this, m_rank, m_name, true);
    m_lock.Lock();
    lockorder::Acquired(this, m_rank, m_name);
  }
  void UnLock() const {
    m_lock.UnLock();
    lockorder::Released(this);
  }

 private:
  mutable WBASELIB::WLock m_lock;
  const lockorder::Rank m_rank;
  const char* const m_name;
};

class CRankedAutoLock {
 public:
  explicit CRankedAutoLock(const CRankedLock* lock) : m_pLock(lock) { m_pLock->Lock(); }
  ~CRankedAutoLock() { m_pLock->UnLock(); }
  CRankedAutoLock(const CRankedAutoLock&) = delete;
  CRankedAutoLock& operator=(const CRankedAutoLock&) = delete;

 private:
  const CRankedLock* m_pLock;
};

// A read/write lock with its place in the order; neither hold is recursive.
class CRankedRWLock {
 public:
  CRankedRWLock(lockorder::Rank rank, const char* name) : m_rank(rank), m_name(name) {}
  CRankedRWLock(const CRankedRWLock&) = delete;
  CRankedRWLock& operator=(const CRankedRWLock&) = delete;

  // True when taken (WRWLock reports a refusal).
  bool ReadLock() {
    lockorder::WillAcquire(this, m_rank, m_name, false);
    return Taken(m_lock.ReadLock());
  }
  bool WriteLock() {
    lockorder::WillAcquire(this, m_rank, m_name, false);
    return Taken(m_lock.WriteLock());
  }
  void UnLock() {
    m_lock.ReadUnLock();
    lockorder::Released(this);
  }

 private:
  bool Taken(int rc) {
    if (rc != 0) return false;
    lockorder::Acquired(this, m_rank, m_name);
    return true;
  }

  WBASELIB::WRWLock m_lock;
  const lockorder::Rank m_rank;
  const char* const m_name;
};

// A shared or exclusive hold of a CRankedRWLock for the life of the guard, or until
// Release; Held() is false when the lock was refused.
class CRankedRWGuard {
 public:
  enum Mode { kRead, kWrite };
  CRankedRWGuard(CRankedRWLock& lock, Mode mode)
      : m_lock(lock), m_held(mode == kRead ? lock.ReadLock() : lock.WriteLock()) {}
  ~CRankedRWGuard() { Release(); }
  CRankedRWGuard(const CRankedRWGuard&) = delete;
  CRankedRWGuard& operator=(const CRankedRWGuard&) = delete;
  bool Held() const { return m_held; }
  void Release() {
    if (m_held) m_lock.UnLock();
    m_held = false;
  }

 private:
  CRankedRWLock& m_lock;
  bool m_held;
};
