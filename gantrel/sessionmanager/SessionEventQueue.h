#pragma once
// One session's queue of events towards its owner, taken from the manager's queue pool
// when the session is created. The session pushes (under its own lock); the owner pops
// through GetSessionEvent (under the manager's event-queue map mutex). The ring locks
// itself; m_overflowLock (taken before the ring's lock) guards the overflow list;
// m_readPaused is atomic because both sides flip it; m_pSession is written and read
// under the event-queue map mutex only.
#include <atomic>
#include <deque>

#include "base/SimpleMsgQueue.h"
#include "gantrel/sessionmanager/LockOrder.h"
#include "gantrel/sessionmanager/isessionmanager.h"

class CWSession;

class CSessionEventQueue : public WBASELIB::SimpleMsgQueue<SESSION_EVENT2> {
  using Ring = WBASELIB::SimpleMsgQueue<SESSION_EVENT2>;

 public:
  static constexpr uint32_t kCapacity = 1000;
  // Reading of a TCP session's socket pauses at 60 % and resumes below 20 %.
  static constexpr uint32_t kPauseMark = kCapacity * 6 / 10;
  static constexpr uint32_t kResumeMark = kCapacity * 2 / 10;

  CSessionEventQueue() : Ring(kCapacity) {}

  // A full queue refuses an event, unless `beyondBound`: messages of a TCP stream
  // whose reading is paused must not be lost, and what the socket read before the pause
  // took hold is bounded, so they wait past the bound, still in order.
  bool PushMsg(SESSION_EVENT2* event, int* count, bool beyondBound = false) {
    CRankedAutoLock guard(&m_overflowLock);
    if (m_overflow.empty() && Ring::PushMsg(event, count)) return true;
    if (!beyondBound || Ring::IsStopped()) return false;
    m_overflow.push_back(event);
    if (count) *count = int(Ring::GetCount() + m_overflow.size());
    return true;
  }

  SESSION_EVENT2* PopMsg(int milliseconds, int* count) {
    CRankedAutoLock guard(&m_overflowLock);
    // The ring tells its count with each pop and push, so an event taken costs the ring's
    // lock once; only an empty pop asks for the count apart.
    int ringCount = 0;
    SESSION_EVENT2* event = Ring::PopMsg(milliseconds, &ringCount);
    if (!event) {
      if (count) *count = int(Ring::GetCount() + m_overflow.size());
      return nullptr;
    }
    if (!m_overflow.empty() && Ring::PushMsg(m_overflow.front(), &ringCount)) m_overflow.pop_front();
    if (count) *count = int(uint32_t(ringCount) + m_overflow.size());
    return event;
  }

  uint32_t GetCount() {
    CRankedAutoLock guard(&m_overflowLock);
    return Ring::GetCount() + uint32_t(m_overflow.size());
  }

  std::atomic<bool> m_readPaused{false};
  CWSession* m_pSession = nullptr;

 private:
  CRankedLock m_overflowLock{lockorder::Rank::kEventQueue, "event queue lock"};
  std::deque<SESSION_EVENT2*> m_overflow;
};
