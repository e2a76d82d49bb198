#pragma once
// Coarse periodic timers on one thread of their own. Timers sit in decimal levels
// (resolution, 10 x resolution, ...) so that long intervals are examined rarely; the
// thread counts base ticks on the monotonic tick and examines a level when its tick
// comes up and it holds timers. A callback answering 1 removes its timer.
//
// Threads: Add/Remove from any thread; callbacks run on the timer thread with their
// level's lock held. Start/Stop from one controlling thread, never from a callback, and
// not while other threads still add or remove (Stop frees every node).
// Locks (all recursive): m_mapLock guards m_map and m_nextId; each Level::lock guards
// that level's list and its nodes' links. A level lock may be held while taking the
// map lock, never the other way round. The tick counters and node `last` fields belong
// to the timer thread.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "base/WElementAllocator.h"
#include "base/WLock.h"
#include "base/WMsgQueue.h"
#include "base/WThread.h"

namespace WBASELIB {

// Owner side of a timer. Answer 1 to remove the timer; any other value keeps it.
class ITimer {
 public:
  virtual ~ITimer() = default;
  virtual int OnTimer(uint32_t id) = 0;
};

// The alternative to a sink: (id, user) -> 1 removes the timer.
typedef int (*WTIMER_FUNCTION)(uint32_t id, void* user);

class ITimerManager {
 public:
  virtual ~ITimerManager() = default;
  // 0 when there are no levels or the thread did not start. The flag has no effect.
  virtual uint8_t Start(uint8_t flag) = 0;
  // Ends the thread and drops every timer; ids start again at 1.
  virtual void Stop() = 0;
  // Id of a timer due one interval from now; 0 before Start or for a null sink.
  virtual uint32_t AddTimer(ITimer* sink, uint32_t intervalMs) = 0;
  virtual uint32_t AddCallbackTimer(WTIMER_FUNCTION function, void* user, uint32_t intervalMs) = 0;
  // The timer fires no more once this returns (from a callback: once the callback returns).
  virtual void RemoveTimer(uint32_t id) = 0;
};

class WTimerManager : public WThread, public ITimerManager {
 public:
  // `reserved` has no effect; callers pass 0.
  WTimerManager(uint32_t resolutionMs, uint32_t spanMs, uint64_t reserved);
  ~WTimerManager() override;

  int ThreadProcEx() override;
  void RemoveTimer(uint32_t id) override;
  uint32_t AddTimer(ITimer* sink, uint32_t intervalMs) override;
  uint32_t AddCallbackTimer(WTIMER_FUNCTION function, void* user, uint32_t intervalMs) override;
  uint8_t Start(uint8_t flag) override;
  void Stop() override;

  uint32_t GetLevelCount() const { return m_levelCount; }
  uint32_t GetLevelUnit(uint32_t level) const { return level < m_levelCount ? m_levels[level].unit : 0; }
  uint32_t GetLevelTolerance(uint32_t level) const {
    return level < m_levelCount ? m_levels[level].tolerance : 0;
  }
  // The level a timer of this interval goes to.
  uint32_t LevelForInterval(uint32_t intervalMs) const;

  static constexpr uint32_t kMsgRemove = 200;
  static constexpr uint32_t kMsgStop = 201;
  static constexpr uint32_t kMsgExamine = 202;

 private:
  struct TimerNode {
    std::atomic<uint32_t> active{0};  // 1 armed; 0 removed, waiting to be unlinked
    uint32_t id = 0;                  // kept by the node for its whole life; 0 until first use
    uint32_t interval = 0;
    uint32_t level = 0;
    uint32_t last = 0;  // tick of creation or of the last firing
    ITimer* sink = nullptr;
    WTIMER_FUNCTION function = nullptr;
    void* user = nullptr;
    TimerNode* next = nullptr;
    TimerNode* prev = nullptr;
  };

  struct TimerMsg {
    uint32_t type = 0;
    uint32_t param = 0;  // an id or a level index
    uint32_t reserved = 0;
  };

  struct Level {
    uint32_t unit = 0;
    uint32_t tolerance = 0;
    TimerNode* head = nullptr;
    uint32_t ticks = 0;
    WLock lock;
    bool examinePending = false;  // a 202 for this level is queued (timer thread only)
  };

  uint32_t Add(ITimer* sink, WTIMER_FUNCTION function, void* user, uint32_t intervalMs);
  void RunTicks(uint32_t now, uint32_t* base);
  void Tick();
  void PostExamine(uint32_t level);
  void ExamineLevel(uint32_t level);
  // Erases the timer from the map and unlinks it. With onlyIfRemoved, a timer that is
  // armed again (its node reused for a new timer) is left alone.
  void RemoveNow(uint32_t id, bool onlyIfRemoved);
  bool PostTimerMsg(uint32_t type, uint32_t param);
  bool LevelHasTimers(uint32_t level);
  bool OnTimerThread();

  WElementAllocator<TimerNode> m_nodePool{100};
  WElementAllocator<TimerMsg> m_msgPool{100};
  WMsgQueue<TimerMsg> m_msgQueue{1000};
  std::unique_ptr<Level[]> m_levels;
  uint32_t m_levelCount = 0;
  uint32_t m_nextId = 1;
  WLock m_mapLock;
  std::map<uint32_t, TimerNode*> m_map;
  std::atomic<int> m_inCallback{0};
  std::atomic<bool> m_started{false};
  uint32_t m_resolution;
  uint32_t m_span;
  std::atomic<bool> m_stop{false};
  uint32_t m_startTick = 0;  // written before the thread starts
};

}  // namespace WBASELIB
