#include "base/WTimerManager.h"

#include <climits>

#include "base/WClock.h"

namespace WBASELIB {
namespace {
// Past this many missed ticks every level is examined once instead of replaying each tick.
constexpr uint32_t kMaxReplayTicks = 10000;
}  // namespace

WTimerManager::WTimerManager(uint32_t resolutionMs, uint32_t spanMs, uint64_t /*reserved*/)
    : m_resolution(resolutionMs), m_span(spanMs) {
  // Levels: trunc(log10(span / resolution)) + 1, counted in integers.
  if (m_resolution > 0 && m_span > 0) {
    if (m_span >= m_resolution) {
      m_levelCount = 1;
      for (uint64_t unit = m_resolution; unit * 10 <= m_span; unit *= 10) ++m_levelCount;
    } else if (uint64_t(m_span) * 10 > m_resolution) {
      m_levelCount = 1;
    }
  }
  if (m_levelCount == 0) return;
  m_levels.reset(new Level[m_levelCount]);
  uint64_t top = m_resolution;
  for (uint32_t i = 1; i < m_levelCount; ++i) top *= 10;
  uint64_t unit = top;
  for (uint32_t i = m_levelCount; i-- > 0; unit /= 10) {
    m_levels[i].unit = uint32_t(unit);
    m_levels[i].tolerance = uint32_t(unit / 2 > 0 ? unit / 2 : 1);
  }
}

WTimerManager::~WTimerManager() { Stop(); }

uint32_t WTimerManager::LevelForInterval(uint32_t intervalMs) const {
  if (m_levelCount == 0) return 0;
  uint32_t level = 0;
  for (uint64_t unit = m_resolution; level + 1 < m_levelCount && unit * 10 <= intervalMs; unit *= 10) ++level;
  // Stay on a level while the interval is at least five of its units or its digit in the
  // next finer unit is 0; otherwise move down with the remainder.
  uint32_t rest = intervalMs;
  while (level > 0 && uint64_t(rest) < 5ull * m_levels[level].unit) {
    if ((rest / m_levels[level - 1].unit) % 10 == 0) break;
    rest = intervalMs % m_levels[level].unit;
    --level;
  }
  return level;
}

uint8_t WTimerManager::Start(uint8_t /*flag*/) {
  if (m_levelCount == 0) return 0;
  m_stop = false;
  m_inCallback = 0;
  // Ticks count from here, not from whenever the new thread first runs.
  m_startTick = WGetTickCount();
  const bool ok = StartThread() != 0;
  m_started = ok;
  return ok ? 1 : 0;
}

void WTimerManager::Stop() {
  m_started = false;
  if (IsRunning()) {
    m_stop = true;
    PostTimerMsg(kMsgStop, 0);
    StopThread();
  }
  {
    WAutoLock guard(&m_mapLock);
    m_map.clear();
    m_nextId = 1;
  }
  for (uint32_t i = 0; i < m_levelCount; ++i) {
    WAutoLock guard(&m_levels[i].lock);
    m_levels[i].head = nullptr;
    m_levels[i].ticks = 0;
    m_levels[i].examinePending = false;
  }
  while (TimerMsg* msg = m_msgQueue.PopMsg(0, nullptr)) m_msgPool.Free(msg);
  m_nodePool.FreeAll();
  m_msgPool.FreeAll();
}

uint32_t WTimerManager::AddTimer(ITimer* sink, uint32_t intervalMs) {
  if (!sink) return 0;
  return Add(sink, nullptr, nullptr, intervalMs);
}

uint32_t WTimerManager::AddCallbackTimer(WTIMER_FUNCTION function, void* user, uint32_t intervalMs) {
  if (!function) return 0;
  return Add(nullptr, function, user, intervalMs);
}

uint32_t WTimerManager::Add(ITimer* sink, WTIMER_FUNCTION function, void* user, uint32_t intervalMs) {
  if (!m_started.load()) return 0;
  TimerNode* node = m_nodePool.Alloc();
  if (!node) return 0;
  node->sink = sink;
  node->function = function;
  node->user = user;
  node->interval = intervalMs;
  node->level = LevelForInterval(intervalMs);
  node->last = WGetTickCount();
  node->next = node->prev = nullptr;

  // Map entry and list link appear together: a remover that finds the id always finds
  // the node linked, and the timer thread never walks a node that is not in the map.
  Level& level = m_levels[node->level];
  WAutoLock levelGuard(&level.lock);
  uint32_t id;
  {
    WAutoLock mapGuard(&m_mapLock);
    if (node->id == 0) {
      node->id = m_nextId++;
      if (m_nextId == 0) m_nextId = 1;
    }
    id = node->id;
    m_map[id] = node;
    node->active = 1;
  }
  node->next = level.head;
  if (level.head) level.head->prev = node;
  level.head = node;
  return id;
}

bool WTimerManager::OnTimerThread() { return IsRunning() && pthread_equal(pthread_self(), GetThreadHandle()); }

void WTimerManager::RemoveTimer(uint32_t id) {
  if (!m_started.load()) return;
  if (m_inCallback.load() && OnTimerThread()) {
    // Inside a callback the level being walked must keep its links: disarm now, unlink
    // when the message is handled (or when the level is next walked).
    {
      WAutoLock guard(&m_mapLock);
      auto it = m_map.find(id);
      if (it == m_map.end()) return;
      it->second->active = 0;
    }
    PostTimerMsg(kMsgRemove, id);
    return;
  }
  RemoveNow(id, false);
}

void WTimerManager::RemoveNow(uint32_t id, bool onlyIfRemoved) {
  TimerNode* node;
  {
    WAutoLock guard(&m_mapLock);
    auto it = m_map.find(id);
    if (it == m_map.end()) return;
    node = it->second;
    // A deferred removal that finds the node armed again is stale: the node went back to
    // the pool and now carries a new timer under the same id.
    if (onlyIfRemoved && node->active.load()) return;
    node->active = 0;
    m_map.erase(it);
  }
  // Whoever erased the map entry owns the node from here on.
  Level& level = m_levels[node->level];
  {
    WAutoLock guard(&level.lock);
    if (node->prev)
      node->prev->next = node->next;
    else if (level.head == node)
      level.head = node->next;
    if (node->next) node->next->prev = node->prev;
    node->next = node->prev = nullptr;
  }
  m_nodePool.Free(node);
}

bool WTimerManager::PostTimerMsg(uint32_t type, uint32_t param) {
  TimerMsg* msg = m_msgPool.Alloc();
  if (!msg) return false;
  msg->type = type;
  msg->param = param;
  msg->reserved = 0;
  if (m_msgQueue.PushMsg(msg, nullptr)) return true;
  m_msgPool.Free(msg);
  return false;
}

bool WTimerManager::LevelHasTimers(uint32_t level) {
  WAutoLock guard(&m_levels[level].lock);
  return m_levels[level].head != nullptr;
}

int WTimerManager::ThreadProcEx() {
  uint32_t base = m_startTick;
  while (!m_stop.load() && !IsStopSignalled()) {
    // Wait no longer than until the next tick is due (at most one resolution).
    const uint32_t sinceBase = WGetTickCount() - base;
    const uint32_t waitMs = sinceBase < m_resolution ? m_resolution - sinceBase : 0;
    TimerMsg* msg = m_msgQueue.PopMsg(waitMs > uint32_t(INT_MAX) ? INT_MAX : int(waitMs), nullptr);
    RunTicks(WGetTickCount(), &base);
    if (!msg) continue;
    switch (msg->type) {
      case kMsgRemove:
        RemoveNow(msg->param, true);
        break;
      case kMsgStop:
        m_stop = true;
        break;
      case kMsgExamine:
        ExamineLevel(msg->param);
        break;
      default:
        break;
    }
    m_msgPool.Free(msg);
  }
  return 0;
}

void WTimerManager::RunTicks(uint32_t now, uint32_t* base) {
  const uint32_t elapsed = now - *base;  // modulo 2^32: a wrap of the tick costs nothing
  const uint32_t due = elapsed / m_resolution;
  if (due == 0) return;
  uint32_t fullTurn = 1;
  for (uint32_t i = 1; i < m_levelCount && fullTurn < kMaxReplayTicks; ++i) fullTurn *= 10;
  if (due > fullTurn) {
    // A long stall: one look at every level does what replaying each tick would.
    for (uint32_t i = 0; i < m_levelCount; ++i)
      if (LevelHasTimers(i)) PostExamine(i);
  } else {
    for (uint32_t i = 0; i < due && !m_stop.load(); ++i) {
      Tick();
      ++m_levels[0].ticks;
    }
  }
  // Keep the base close to now so that differences never grow past half the tick range.
  *base += due * m_resolution;
  m_levels[0].ticks = 0;
}

void WTimerManager::Tick() {
  if (LevelHasTimers(0)) PostExamine(0);
  for (uint32_t i = 1; i < m_levelCount; ++i) {
    if (++m_levels[i].ticks < 10) return;
    m_levels[i].ticks = 0;
    if (LevelHasTimers(i)) PostExamine(i);
  }
}

void WTimerManager::PostExamine(uint32_t level) {
  // One queued look per level is enough: it sees every timer that is due by then.
  if (m_levels[level].examinePending) return;
  m_levels[level].examinePending = PostTimerMsg(kMsgExamine, level);
}

void WTimerManager::ExamineLevel(uint32_t index) {
  if (index >= m_levelCount) return;
  Level& level = m_levels[index];
  level.examinePending = false;
  const uint32_t now = WGetTickCount();
  WAutoLock guard(&level.lock);
  TimerNode* node = level.head;
  while (node && !m_stop.load()) {
    int result = 0;
    bool inactive = false;
    if (!node->active.load()) {
      inactive = true;
      result = 1;
    } else {
      const uint32_t elapsed = now - node->last;
      if (elapsed >= node->interval || node->interval - elapsed < level.tolerance) {
        m_inCallback = 1;
        result = node->sink ? node->sink->OnTimer(node->id) : node->function(node->id, node->user);
        m_inCallback = 0;
        node->last = now;
      }
    }
    // Callbacks may add at the head or disarm nodes, but never unlink one under this walk.
    TimerNode* next = node->next;
    if (result == 1) RemoveNow(node->id, inactive);
    node = next;
  }
}

}  // namespace WBASELIB
