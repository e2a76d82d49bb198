#pragma once
// Timer wheel: a fixed table of 20,000 timer slots and one wheel of 262,144 positions of
// 10 ms (about 43.7 minutes a turn). Timers are one-shot or periodic, single or in
// numbered groups, and carry a record T that is handed to the expiry function. Only an
// occupied wheel position owns memory (a small list of slot indices).
//
// Threads: any thread may call anything after Init; the owner calls Process regularly.
// Every operation holds the owner's lock (which must be recursive) for its whole run.
// Process collects what is due under it and calls the expiry function after leaving
// it, so that function may take its own locks in any order and may start, stop or free
// timers, the expiring one too. Once StopSlot/FreeSlot/FreeGroup returns, the slot is
// not expired again, and an expiry of it that was running on another thread has ended.
// The wheel and the slot table (a few megabytes) are allocated once, at construction.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/WClock.h"

// The owner's lock. Lock may be taken again by the thread that holds it.
class RosLock {
 public:
  virtual void Lock() = 0;
  virtual void Unlock() = 0;

 protected:
  ~RosLock() = default;
};

template <typename T>
class RosTimer {
 public:
  // (group, index in group or slot index for a single timer, the record's copy).
  typedef void (*ExpiryFunction)(uint8_t group, uint32_t index, T* notify);

  static constexpr uint32_t kSlotCount = 20000;
  static constexpr uint32_t kWheelSize = 0x40000;
  static constexpr uint32_t kWheelMask = kWheelSize - 1;
  static constexpr uint32_t kTickMs = 10;
  static constexpr uint32_t kGroupCount = 200;
  static constexpr uint32_t kMaxGroupSize = 60000;
  static constexpr uint32_t kMaxIntervalMs = 2621430;
  static constexpr uint32_t kMinPeriodMs = 10;
  // More positions behind than this (2 s), or any step back: resynchronise, not catch up.
  static constexpr uint32_t kMaxLag = 200;
  static constexpr uint8_t kSingle = 255;
  static constexpr uint8_t kStateFree = 0;
  static constexpr uint8_t kStateIdle = 1;
  static constexpr uint8_t kStateScheduled = 2;
  static constexpr uint8_t kModeOneShot = 0;
  static constexpr uint8_t kModePeriodic = 1;

  RosTimer()
      : m_wheel(std::make_unique<std::unique_ptr<std::vector<uint32_t>>[]>(kWheelSize)),
        m_slots(std::make_unique<Slot[]>(kSlotCount)) {
    for (uint32_t i = 0; i < kSlotCount; ++i) {
      m_slots[i].prev = int32_t(i) - 1;
      m_slots[i].next = i + 1 < kSlotCount ? int32_t(i + 1) : -1;
    }
  }
  virtual ~RosTimer() = default;
  RosTimer(const RosTimer&) = delete;
  RosTimer& operator=(const RosTimer&) = delete;

  // The clock, in 32-bit milliseconds.
  virtual uint64_t GetCurrentMs() { return WBASELIB::WGetTickCount(); }

  // Must come before any other operation.
  void Init(RosLock* lock, ExpiryFunction expiry) {
    m_cursor = PositionOf(GetCurrentMs());
    m_lock = lock;
    m_expiry = expiry;
  }

  // A free slot, now idle and single; -1 when none is left.
  int32_t AllocSlot() {
    Guard guard(m_lock);
    if (m_freeCount == 0 || m_freeHead < 0) return -1;
    const int32_t index = m_freeHead;
    Unlink(&m_freeHead, index);
    PushFront(&m_usedHead, index);
    Slot& slot = m_slots[index];
    slot.group = kSingle;
    slot.indexInGroup = 0;
    slot.flags = kStateIdle;
    --m_freeCount;
    return index;
  }

  // Unschedules and frees a single timer's slot. A group's slots go only with FreeGroup.
  bool FreeSlot(uint32_t index) {
    if (index >= kSlotCount) return false;
    {
      Guard guard(m_lock);
      Slot& slot = m_slots[index];
      if (State(slot) == kStateFree || slot.group != kSingle) return false;
      if (State(slot) == kStateScheduled) Unschedule(index);
      ++slot.generation;
      Unlink(&m_usedHead, int32_t(index));
      PushFront(&m_freeHead, int32_t(index));
      slot.flags = kStateFree;
      ++m_freeCount;
    }
    WaitForExpiry([index](uint32_t slot, uint8_t) { return slot == index; });
    return true;
  }

  bool StartSlot(uint32_t index, uint32_t mode, uint32_t intervalMs, const T& notify) {
    if (index >= kSlotCount || !ValidTiming(mode, intervalMs)) return false;
    Guard guard(m_lock);
    if (State(m_slots[index]) == kStateFree || m_slots[index].group != kSingle) return false;
    Schedule(index, mode, intervalMs, notify);
    return true;
  }

  // False when the timer was not running; an expiry already collected is withdrawn
  // either way.
  bool StopSlot(uint32_t index) {
    if (index >= kSlotCount) return false;
    bool stopped;
    {
      Guard guard(m_lock);
      Slot& slot = m_slots[index];
      if (State(slot) == kStateFree) return false;
      stopped = State(slot) == kStateScheduled;
      if (stopped) Unschedule(index);
      ++slot.generation;
    }
    WaitForExpiry([index](uint32_t slot, uint8_t) { return slot == index; });
    return stopped;
  }

  bool IsSlotActive(uint32_t index) {
    if (index >= kSlotCount) return false;
    Guard guard(m_lock);
    return State(m_slots[index]) == kStateScheduled;
  }

  // Takes `count` slots off the free list, in its order, as group `group`.
  bool AllocGroup(uint8_t group, uint16_t count) {
    if (count == 0 || count > kMaxGroupSize || group >= kGroupCount) return false;
    Guard guard(m_lock);
    Group& g = m_groups[group];
    if (count > m_freeCount || g.count != 0) return false;
    g.slots.reset(new uint32_t[count]);
    const int32_t first = m_freeHead;
    int32_t last = first;
    for (uint16_t i = 0; i < count; ++i) {
      last = i == 0 ? first : m_slots[last].next;
      Slot& slot = m_slots[last];
      slot.group = group;
      slot.indexInGroup = i;
      slot.flags = kStateIdle;
      g.slots[i] = uint32_t(last);
    }
    MoveRun(first, last, &m_freeHead, &m_usedHead);
    g.count = count;
    m_freeCount -= count;
    return true;
  }

  bool StartGroupSlot(uint8_t group, uint16_t index, uint32_t mode, uint32_t intervalMs, const T& notify) {
    if (group >= kGroupCount || !ValidTiming(mode, intervalMs)) return false;
    Guard guard(m_lock);
    const int32_t slot = GroupSlot(group, index);
    if (slot < 0) return false;
    Schedule(uint32_t(slot), mode, intervalMs, notify);
    return true;
  }

  bool StopGroupSlot(uint8_t group, uint16_t index) {
    if (group >= kGroupCount) return false;
    int32_t slot;
    bool stopped;
    {
      Guard guard(m_lock);
      slot = GroupSlot(group, index);
      if (slot < 0) return false;
      stopped = State(m_slots[slot]) == kStateScheduled;
      if (stopped) Unschedule(uint32_t(slot));
      ++m_slots[slot].generation;
    }
    WaitForExpiry([slot](uint32_t running, uint8_t) { return running == uint32_t(slot); });
    return stopped;
  }

  bool IsGroupSlotActive(uint8_t group, uint16_t index) {
    if (group >= kGroupCount) return false;
    Guard guard(m_lock);
    const int32_t slot = GroupSlot(group, index);
    return slot >= 0 && State(m_slots[slot]) == kStateScheduled;
  }

  // Unschedules the group's timers and gives its slots back; the number may be used again.
  bool FreeGroup(uint8_t group) {
    if (group >= kGroupCount) return false;
    if (!FreeGroupSlots(group)) return false;
    WaitForExpiry([group](uint32_t, uint8_t running) { return running == group; });
    return true;
  }

  // Expires everything due between the last run and now. A periodic timer keeps its
  // cadence and catches up the positions it missed; after a clock jump (more than 2 s
  // ahead, or any step back) the wheel carries on from where it stopped instead.
  // Each position's expiries are collected under the lock and called after it.
  void Process() {
    if (m_processingThread.load() == std::this_thread::get_id()) return;  // from an expiry function
    std::lock_guard<std::mutex> serial(m_processMutex);  // a second thread waits its turn
    m_processingThread.store(std::this_thread::get_id());
    uint32_t cur, target;
    {
      Guard guard(m_lock);
      const uint32_t nowPosition = PositionOf(GetCurrentMs());
      target = (nowPosition + m_offset) & kWheelMask;
      cur = m_cursor;
      const uint32_t lag = (target + kWheelSize - cur) & kWheelMask;
      if (lag > kMaxLag) {
        m_offset = (cur + kWheelSize - nowPosition) & kWheelMask;
        target = cur;
      }
      m_cursor = target;
    }
    std::vector<Due> due;
    for (uint32_t p = cur;; p = (p + 1) & kWheelMask) {
      {
        Guard guard(m_lock);
        Drain(p, &due);
      }
      for (Due& entry : due) Deliver(&entry);
      due.clear();
      if (p == target) break;
    }
    m_processingThread.store(std::thread::id());
  }

  uint32_t GetFreeCount() {
    Guard guard(m_lock);
    return m_freeCount;
  }

  uint32_t GetCursor() {
    Guard guard(m_lock);
    return m_cursor;
  }

  // Calls visit(position, slot index, group, index in group, ticks) for every timer due
  // within `positions` positions from the cursor, in wheel order.
  template <typename Visit>
  void ForEachScheduled(uint32_t positions, Visit&& visit) {
    Guard guard(m_lock);
    if (positions > kWheelSize) positions = kWheelSize;
    for (uint32_t k = 0; k < positions; ++k) {
      const uint32_t p = (m_cursor + k) & kWheelMask;
      if (!m_wheel[p]) continue;
      for (uint32_t index : *m_wheel[p]) {
        const Slot& slot = m_slots[index];
        visit(p, index, slot.group, slot.indexInGroup, slot.ticks);
      }
    }
  }

 private:
  bool FreeGroupSlots(uint8_t group) {
    Guard guard(m_lock);
    Group& g = m_groups[group];
    if (g.count == 0) return false;
    for (uint16_t i = 0; i < g.count; ++i) {
      const uint32_t index = g.slots[i];
      if (State(m_slots[index]) == kStateFree) return false;
      if (State(m_slots[index]) == kStateScheduled) Unschedule(index);
      ++m_slots[index].generation;
    }
    MoveRun(int32_t(g.slots[0]), int32_t(g.slots[g.count - 1]), &m_usedHead, &m_freeHead);
    for (uint16_t i = 0; i < g.count; ++i) {
      Slot& slot = m_slots[g.slots[i]];
      slot.flags = kStateFree;
      slot.group = kSingle;
      slot.indexInGroup = 0;
    }
    m_freeCount += g.count;
    g.slots.reset();
    g.count = 0;
    return true;
  }

  struct Slot {
    int32_t prev = -1;
    int32_t next = -1;
    uint8_t flags = kStateFree;  // low four bits state, high four bits mode
    uint8_t group = kSingle;
    uint16_t indexInGroup = 0;
    uint32_t ticks = 0;
    uint32_t due = 0;
    // Changes whenever the timer is started, stopped or freed: an expiry collected
    // before that is not delivered.
    uint32_t generation = 0;
    T notify{};
  };

  // An expiry collected under the lock, delivered after it.
  struct Due {
    uint32_t index;
    uint32_t generation;
    uint8_t group;
    uint32_t id;
    T notify;
  };

  struct Group {
    uint16_t count = 0;
    std::unique_ptr<uint32_t[]> slots;
  };

  class Guard {
   public:
    explicit Guard(RosLock* lock) : m_held(lock) {
      if (m_held) m_held->Lock();
    }
    ~Guard() {
      if (m_held) m_held->Unlock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    RosLock* m_held;
  };

  static uint8_t State(const Slot& slot) { return slot.flags & 0x0F; }
  static uint8_t Mode(const Slot& slot) { return uint8_t(slot.flags >> 4); }
  static uint32_t PositionOf(uint64_t nowMs) { return (uint32_t(nowMs) / kTickMs) & kWheelMask; }
  static bool ValidTiming(uint32_t mode, uint32_t intervalMs) {
    if (mode > kModePeriodic || intervalMs > kMaxIntervalMs) return false;
    return !(mode == kModePeriodic && intervalMs < kMinPeriodMs);
  }

  int32_t GroupSlot(uint8_t group, uint16_t index) const {
    const Group& g = m_groups[group];
    if (g.count == 0 || index >= g.count) return -1;
    return int32_t(g.slots[index]);
  }

  void Unlink(int32_t* head, int32_t index) {
    Slot& slot = m_slots[index];
    if (slot.prev >= 0)
      m_slots[slot.prev].next = slot.next;
    else
      *head = slot.next;
    if (slot.next >= 0) m_slots[slot.next].prev = slot.prev;
    slot.prev = slot.next = -1;
  }

  void PushFront(int32_t* head, int32_t index) { MoveRun(index, index, nullptr, head); }

  // Moves the run first..last (linked by next) off list `from` (null: it is on no list)
  // to the head of list `to`, keeping its order.
  void MoveRun(int32_t first, int32_t last, int32_t* from, int32_t* to) {
    if (from) {
      const int32_t before = m_slots[first].prev;
      const int32_t after = m_slots[last].next;
      if (before >= 0)
        m_slots[before].next = after;
      else
        *from = after;
      if (after >= 0) m_slots[after].prev = before;
    }
    m_slots[first].prev = -1;
    m_slots[last].next = *to;
    if (*to >= 0) m_slots[*to].prev = last;
    *to = first;
  }

  void Schedule(uint32_t index, uint32_t mode, uint32_t intervalMs, const T& notify) {
    Slot& slot = m_slots[index];
    if (State(slot) == kStateScheduled) Unschedule(index);
    slot.ticks = intervalMs / kTickMs;
    slot.notify = notify;
    ++slot.generation;
    slot.flags = uint8_t(mode << 4);
    Append(index, (m_cursor + slot.ticks) & kWheelMask);
  }

  void Append(uint32_t index, uint32_t position) {
    Slot& slot = m_slots[index];
    slot.due = position;
    slot.flags = uint8_t((slot.flags & 0xF0) | kStateScheduled);
    if (!m_wheel[position]) m_wheel[position] = std::make_unique<std::vector<uint32_t>>();
    m_wheel[position]->push_back(index);
  }

  void Unschedule(uint32_t index) {
    Slot& slot = m_slots[index];
    slot.flags = uint8_t((slot.flags & 0xF0) | kStateIdle);
    if (auto& list = m_wheel[slot.due]; list && Erase(list.get(), index)) {
      if (list->empty()) list.reset();
    }
  }

  static bool Erase(std::vector<uint32_t>* list, uint32_t index) {
    for (size_t i = 0; i < list->size(); ++i) {
      if ((*list)[i] != index) continue;
      list->erase(list->begin() + std::ptrdiff_t(i));
      return true;
    }
    return false;
  }

  // Under the lock. The position's list is taken off the wheel first, so a timer
  // started for this same position by an expiry function waits for the next Process
  // instead of looping here.
  void Drain(uint32_t position, std::vector<Due>* due) {
    std::unique_ptr<std::vector<uint32_t>> list = std::move(m_wheel[position]);
    if (!list) return;
    for (uint32_t index : *list) {
      Slot& slot = m_slots[index];
      const uint8_t group = slot.group;
      due->push_back(Due{index, slot.generation, group, group != kSingle ? slot.indexInGroup : index, slot.notify});
      if (Mode(slot) == kModePeriodic)
        Append(index, (slot.due + slot.ticks) & kWheelMask);  // counted from the due position
      else
        slot.flags = uint8_t((slot.flags & 0xF0) | kStateIdle);
    }
  }

  // Outside the lock. A timer stopped, restarted or freed since it was collected is
  // skipped; one still valid is marked running before the lock is left, so that a stop
  // from another thread waits for it.
  void Deliver(Due* entry) {
    {
      Guard guard(m_lock);
      const Slot& slot = m_slots[entry->index];
      if (State(slot) == kStateFree || slot.generation != entry->generation) return;
      std::lock_guard<std::mutex> hold(m_runningMutex);
      m_runningSlot = int64_t(entry->index);
      m_runningGroup = entry->group;
      m_runningThread = std::this_thread::get_id();
    }
    if (m_expiry) m_expiry(entry->group, entry->id, &entry->notify);
    {
      std::lock_guard<std::mutex> hold(m_runningMutex);
      m_runningSlot = -1;
      m_runningGroup = kSingle;
    }
    m_runningDone.notify_all();
  }

  // Waits until no expiry matching `running(slot, group)` runs on another thread. The
  // expiry function itself may stop or free its own timer without waiting for itself.
  template <typename Match>
  void WaitForExpiry(Match&& running) {
    std::unique_lock<std::mutex> hold(m_runningMutex);
    m_runningDone.wait(hold, [&] {
      return m_runningSlot < 0 || m_runningThread == std::this_thread::get_id() ||
             !running(uint32_t(m_runningSlot), m_runningGroup);
    });
  }

  // One list per position, null while the position is empty.
  std::unique_ptr<std::unique_ptr<std::vector<uint32_t>>[]> m_wheel;
  std::unique_ptr<Slot[]> m_slots;
  Group m_groups[kGroupCount];
  int32_t m_freeHead = 0;
  int32_t m_usedHead = -1;
  uint32_t m_cursor = 0;
  uint32_t m_freeCount = kSlotCount;
  uint32_t m_offset = 0;
  ExpiryFunction m_expiry = nullptr;
  RosLock* m_lock = nullptr;
  // Held by the thread running Process, expiries included.
  std::mutex m_processMutex;
  std::atomic<std::thread::id> m_processingThread{};
  // The expiry being delivered, if any (slot -1: none).
  std::mutex m_runningMutex;
  std::condition_variable m_runningDone;
  int64_t m_runningSlot = -1;
  uint8_t m_runningGroup = kSingle;
  std::thread::id m_runningThread;
};
