#pragma once
// One session's queue of events towards its owner, taken from the manager's queue pool
// when the session is created. The session pushes (under its own lock); the owner pops
// through GetSessionEvent (under the manager's event-queue map mutex). The ring locks
// itself; m_readPaused is atomic because both sides flip it; m_pSession is written and
// read under the event-queue map mutex only.
#include <atomic>

#include "base/SimpleMsgQueue.h"
#include "gantrel/sessionmanager/isessionmanager.h"

class CWSession;

class CSessionEventQueue : public WBASELIB::SimpleMsgQueue<SESSION_EVENT2> {
 public:
  static constexpr uint32_t kCapacity = 1000;
  // Reading of a TCP session's socket pauses at 60 % and resumes below 20 %.
  static constexpr uint32_t kPauseMark = kCapacity * 6 / 10;
  static constexpr uint32_t kResumeMark = kCapacity * 2 / 10;

  CSessionEventQueue() : SimpleMsgQueue(kCapacity) {}

  std::atomic<bool> m_readPaused{false};
  CWSession* m_pSession = nullptr;
};
