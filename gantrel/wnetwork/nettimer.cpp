#include "gantrel/wnetwork/nettimer.h"

#include <vector>

#include "base/WClock.h"

namespace WNET_NETWORK {

namespace {
// Real milliseconds between looks at the clock, so a moved test clock is seen soon.
constexpr uint32_t kLookSliceMs = 20;
}  // namespace

WTimerManager::WTimerManager(uint32_t) {}

WTimerManager::~WTimerManager() { Stop(); }

uint8_t WTimerManager::Start() {
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (m_started) return 1;
    m_started = true;
  }
  if (StartThread() != 0) return 1;
  WBASELIB::WAutoLock guard(&m_lock);
  m_started = false;
  return 0;
}

void WTimerManager::Stop() {
  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_started = false;
  }
  StopThread();
  WBASELIB::WAutoLock guard(&m_lock);
  m_timers.clear();
  m_nextId = 1;
}

uint32_t WTimerManager::AddTimer(ITimer* sink, uint32_t intervalMs) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!m_started || !sink) return 0;
  const uint32_t id = m_nextId++;
  m_timers[id] = Timer{sink, intervalMs, WBASELIB::WGetTickCount()};
  return id;
}

void WTimerManager::RemoveTimer(uint32_t id) {
  WBASELIB::WAutoLock fire(&m_fireLock);
  WBASELIB::WAutoLock guard(&m_lock);
  m_timers.erase(id);
}

int WTimerManager::ThreadProcEx() {
  while (WaitForStop(kLookSliceMs) != 0) FireDue();
  return 0;
}

void WTimerManager::FireDue() {
  WBASELIB::WAutoLock fire(&m_fireLock);
  std::vector<std::pair<uint32_t, ITimer*>> due;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    const uint32_t now = WBASELIB::WGetTickCount();
    for (auto& [id, t] : m_timers) {
      if (now - t.last < t.interval) continue;
      t.last = now;
      due.emplace_back(id, t.sink);
    }
  }
  for (auto [id, sink] : due) {
    {
      WBASELIB::WAutoLock guard(&m_lock);
      if (!m_timers.count(id)) continue;  // removed by an earlier callback of this pass
    }
    if (sink->OnTimer(id) == 1) {
      WBASELIB::WAutoLock guard(&m_lock);
      m_timers.erase(id);
    }
  }
}

}  // namespace WNET_NETWORK
