#pragma once
// Timer wheel: a fixed table of 20,000 timer slots and one wheel of 262,144 positions of
// 10 ms (about 43.7 minutes a turn). Timers are one-shot or periodic, single or in
// numbered groups, and carry a record T that is handed to the expiry function. Only an
// occupied wheel position owns memory (a small list of slot indices).
//
// Threads: any thread may call anything after Init; the owner calls Process regularly.
// Every operation holds the owner's lock (which must be recursive) for its whole run,
// the expiry function included, so that function may start, stop or free timers, the
// expiring one too. Once StopSlot/FreeSlot returns, the slot is not expired again.
// The wheel and the slot table (a few megabytes) are allocated once, at construction.
#include <cstdint>
#include <memory>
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
    Guard guard(m_lock);
    Slot& slot = m_slots[index];
    if (State(slot) == kStateFree || slot.group != kSingle) return false;
    if (State(slot) == kStateScheduled) Unschedule(index);
    Unlink(&m_usedHead, int32_t(index));
    PushFront(&m_freeHead, int32_t(index));
    slot.flags = kStateFree;
    ++m_freeCount;
    return true;
  }

  bool StartSlot(uint32_t index, uint32_t mode, uint32_t intervalMs, const T& notify) {
    if (index >= kSlotCount || !ValidTiming(mode, intervalMs)) return false;
    Guard guard(m_lock);
    if (State(m_slots[index]) == kStateFree || m_slots[index].group != kSingle) return false;
    Schedule(index, mode, intervalMs, notify);
    return true;
  }

  bool StopSlot(uint32_t index) {
    if (index >= kSlotCount) return false;
    Guard guard(m_lock);
    if (State(m_slots[index]) != kStateScheduled) return false;
    Unschedule(index);
    return true;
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
    Guard guard(m_lock);
    const int32_t slot = GroupSlot(group, index);
    if (slot < 0 || State(m_slots[slot]) != kStateScheduled) return false;
    Unschedule(uint32_t(slot));
    return true;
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
    Guard guard(m_lock);
    Group& g = m_groups[group];
    if (g.count == 0) return false;
    for (uint16_t i = 0; i < g.count; ++i) {
      const uint32_t index = g.slots[i];
      if (State(m_slots[index]) == kStateFree) return false;
      if (State(m_slots[index]) == kStateScheduled) Unschedule(index);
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

  // Expires everything due between the last run and now. A periodic timer keeps its
  // cadence and catches up the positions it missed; after a clock jump (more than 2 s
  // ahead, or any step back) the wheel carries on from where it stopped instead.
  void Process() {
    Guard guard(m_lock);
    if (m_draining) return;  // called again from an expiry function
    const uint32_t nowPosition = PositionOf(GetCurrentMs());
    uint32_t target = (nowPosition + m_offset) & kWheelMask;
    const uint32_t cur = m_cursor;
    const uint32_t lag = (target + kWheelSize - cur) & kWheelMask;
    if (lag > kMaxLag) {
      m_offset = (cur + kWheelSize - nowPosition) & kWheelMask;
      target = cur;
    }
    m_cursor = target;
    for (uint32_t p = cur;; p = (p + 1) & kWheelMask) {
      Drain(p);
      if (p == target) break;
    }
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
      auto show = [&](const std::vector<uint32_t>& list, size_t from) {
        for (size_t i = from; i < list.size(); ++i) {
          const Slot& slot = m_slots[list[i]];
          visit(p, list[i], slot.group, slot.indexInGroup, slot.ticks);
        }
      };
      if (m_draining && p == m_drainPosition) show(*m_draining, m_drainNext);
      if (m_wheel[p]) show(*m_wheel[p], 0);
    }
  }

 private:
  struct Slot {
    int32_t prev = -1;
    int32_t next = -1;
    uint8_t flags = kStateFree;  // low four bits state, high four bits mode
    uint8_t group = kSingle;
    uint16_t indexInGroup = 0;
    uint32_t ticks = 0;
    uint32_t due = 0;
    T notify{};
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
    if (auto& list = m_wheel[slot.due]; list && Erase(list.get(), 0, index)) {
      if (list->empty()) list.reset();
      return;
    }
    // Not found there: it waits in the list being drained right now.
    if (m_draining && slot.due == m_drainPosition) Erase(m_draining, m_drainNext, index);
  }

  static bool Erase(std::vector<uint32_t>* list, size_t from, uint32_t index) {
    for (size_t i = from; i < list->size(); ++i) {
      if ((*list)[i] != index) continue;
      list->erase(list->begin() + std::ptrdiff_t(i));
      return true;
    }
    return false;
  }

  // The position's list is taken off the wheel first, so a timer started for this same
  // position by an expiry function waits for the next Process instead of looping here.
  void Drain(uint32_t position) {
    std::unique_ptr<std::vector<uint32_t>> list = std::move(m_wheel[position]);
    if (!list) return;
    m_draining = list.get();
    m_drainPosition = position;
    m_drainNext = 0;
    while (m_drainNext < m_draining->size()) Expire((*m_draining)[m_drainNext++]);
    m_draining = nullptr;
  }

  void Expire(uint32_t index) {
    Slot& slot = m_slots[index];
    const uint8_t group = slot.group;
    const uint32_t id = group != kSingle ? slot.indexInGroup : index;
    T copy = slot.notify;
    if (Mode(slot) == kModePeriodic)
      Append(index, (slot.due + slot.ticks) & kWheelMask);  // counted from the due position
    else
      slot.flags = uint8_t((slot.flags & 0xF0) | kStateIdle);
    if (m_expiry) m_expiry(group, id, &copy);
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
  // The list Process is expiring, already off the wheel, and the next entry to expire.
  std::vector<uint32_t>* m_draining = nullptr;
  uint32_t m_drainPosition = 0;
  size_t m_drainNext = 0;
};
