#pragma once
// Periodic timers of the socket layer (the TCP manager's idle sweep): one thread that
// calls ITimer::OnTimer(id) once per interval, measured on the process tick so tests
// can move time with the clock hook. Any thread may add or remove; callbacks run on the
// timer thread under the fire lock, so after RemoveTimer returns its callback does not
// run any more (a callback may remove timers itself: the lock is recursive).
//
// Stand-in with the base timer thread's interface, kept in this namespace until that
// thread is on main; then these become WBASELIB::ITimer / WBASELIB::WTimerManager.
#include <cstdint>
#include <map>

#include "base/WLock.h"
#include "base/WThread.h"

namespace WNET_NETWORK {

class ITimer {
 public:
  virtual ~ITimer() = default;
  // 1 removes the timer after the call; any other value keeps it.
  virtual int OnTimer(uint32_t id) = 0;
};

class WTimerManager : public WBASELIB::WThread {
 public:
  // Due timers are looked for every few milliseconds whatever the resolution.
  explicit WTimerManager(uint32_t resolution);
  ~WTimerManager() override;

  uint8_t Start();
  void Stop();
  // The id, or 0 when not started or the sink is null.
  uint32_t AddTimer(ITimer* sink, uint32_t intervalMs);
  void RemoveTimer(uint32_t id);

  int ThreadProcEx() override;

 private:
  struct Timer {
    ITimer* sink;
    uint32_t interval;
    uint32_t last;
  };
  void FireDue();

  WBASELIB::WLock m_fireLock;  // held while callbacks run; outer to m_lock
  WBASELIB::WLock m_lock;      // guards m_timers, m_nextId, m_started
  std::map<uint32_t, Timer> m_timers;
  uint32_t m_nextId = 1;
  bool m_started = false;
};

}  // namespace WNET_NETWORK
