#include "gantrel/framework/timermanager.h"

#include <cstdio>
#include <new>

#include "base/WClock.h"
#include "gantrel/framework/framelog.h"

// A single timer: one slot of the wheel, owned by its object.
class TimerManager::CTimer final : public IJwTimer {
 public:
  CTimer(TimerManager* owner, uint32_t slot) : m_pOwner(owner), m_slot(slot), m_id(kJwSingleTimerIdBase + slot) {}
  ~CTimer() override { m_pOwner->FreeSlot(m_slot); }

  bool Start(uint32_t mode, uint32_t intervalMs, const JwTimerNotify* notify) override {
    return notify && m_pOwner->StartSlot(m_slot, mode, intervalMs, *notify);
  }
  bool Stop() override { return m_pOwner->StopSlot(m_slot); }
  bool IsActive() override { return m_pOwner->IsSlotActive(m_slot); }
  bool IsMine(uint32_t id) override { return id == m_id; }

 private:
  TimerManager* const m_pOwner;
  const uint32_t m_slot;
  const uint32_t m_id;
};

class TimerManager::CGroupTimer final : public IJwGroupTimer {
 public:
  CGroupTimer(TimerManager* owner, uint8_t group) : m_pOwner(owner), m_group(group) {}
  ~CGroupTimer() override { m_pOwner->FreeGroup(m_group); }

  bool Start(uint16_t index, uint32_t mode, uint32_t intervalMs, const JwTimerNotify* notify) override {
    return notify && m_pOwner->StartGroupSlot(m_group, index, mode, intervalMs, *notify);
  }
  bool Stop(uint16_t index) override { return m_pOwner->StopGroupSlot(m_group, index); }
  bool IsActive(uint16_t index) override { return m_pOwner->IsGroupSlotActive(m_group, index); }
  bool IsMine(uint32_t id) override { return (id >> 24) == m_group; }
  uint16_t IndexOf(uint32_t id) override { return uint16_t(id & 0xFFFF); }

 private:
  TimerManager* const m_pOwner;
  const uint8_t m_group;
};

TimerManager::TimerManager(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("TimerManager", outer, factory) {}

TimerManager::~TimerManager() { Stop(); }

HRESULT TimerManager::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (WBASELIB::IsEqualGuid(iid, IID_IJwTimerManager))
    return FrameGetInterface(static_cast<IJwTimerManager*>(this), out);
  if (WBASELIB::IsEqualGuid(iid, IID_ITimerAllocator))
    return FrameGetInterface(static_cast<ITimerAllocator*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

bool TimerManager::Start() {
  Init(&m_timerLock, &TimerManager::DispatchExpiry);
  return StartThread() != 0;
}

void TimerManager::Stop() { StopThread(); }

uint64_t TimerManager::GetCurrentMs() { return WBASELIB::WGetTickCount(); }

int TimerManager::ThreadProcEx() {
  while (!IsStopSignalled()) {
    WBASELIB::WSleep(int(kPollMs));
    Process();
  }
  return 0;
}

void TimerManager::DispatchExpiry(uint8_t group, uint32_t index, JwTimerNotify* timer) {
  const uint32_t id = (uint32_t(group) << 24) + index;
  const WBASE_NOTIFY& notify = timer->Notify;
  bool delivered = false;
  switch (notify.nNotifyMode) {
    case WBASE_NOTIFYMODE_INTERFACE:
      delivered = notify.pNotifyObj && static_cast<IWTimer*>(notify.pNotifyObj)->OnTimer(id) == S_OK;
      break;
    case WBASE_NOTIFYMODE_CALLBACK:
      delivered = notify.pCallback &&
                  (notify.pCallback(notify.nMessage, id, timer->nParam, 0, notify.nUserData, &notify) & 0xFF) != 0;
      break;
    case WBASE_NOTIFYMODE_MSGQUEUE:
      delivered = WBASELIB::WBaseNotifyDeliver(&notify, id, timer->nParam, id);
      break;
    default:
      break;
  }
  if (delivered) return;
  FRAME_LOG("Failed to notify timer out event, Notify.nNotifyMode: %d, groupnum = %d, id_idx = %d, result: %d.\n",
            int(notify.nNotifyMode), int(group), int(index), 0);
}

int TimerManager::CallAllocatorFunction(uint32_t, uint64_t id, uint64_t function, uint32_t, uint64_t user,
                                        const WBASE_NOTIFY*) {
  auto fn = reinterpret_cast<TIMER_ALLOCATOR_CALLBACK>(static_cast<uintptr_t>(function));
  if (!fn) return 0;
  fn(uint32_t(id), user);
  return 1;
}

uint32_t TimerManager::MallocTimer(uint32_t intervalMs, const WBASE_NOTIFY* notify) {
  if (!notify || intervalMs == 0) return 0;
  if (intervalMs < kMinAllocatorIntervalMs) intervalMs = kMinAllocatorIntervalMs;
  JwTimerNotify record;
  record.Notify = *notify;
  if (notify->nNotifyMode == WBASE_NOTIFYMODE_CALLBACK) {
    // The caller's function has the (id, user) form: keep it aside and call it through
    // an adapter of the record's own form.
    record.nParam = reinterpret_cast<uintptr_t>(notify->pCallback);
    record.Notify.pCallback = &TimerManager::CallAllocatorFunction;
  }
  const int32_t slot = AllocSlot();
  if (slot < 0) return 0;
  if (!StartSlot(uint32_t(slot), kModePeriodic, intervalMs, record)) {
    FreeSlot(uint32_t(slot));
    return 0;
  }
  return kJwSingleTimerIdBase + uint32_t(slot);
}

HRESULT TimerManager::FreeTimer(uint32_t id) {
  // Only a single timer's id names a slot; a group id would free someone else's.
  if (id == 0 || (id & 0xFF000000u) != kJwSingleTimerIdBase) return E_UNEXPECTED;
  return FreeSlot(id & 0x00FFFFFFu) ? S_OK : E_UNEXPECTED;
}

std::shared_ptr<IJwTimer> TimerManager::CreateTimer() {
  const int32_t slot = AllocSlot();
  if (slot < 0) return {};
  auto* timer = new (std::nothrow) CTimer(this, uint32_t(slot));
  if (!timer) {
    FreeSlot(uint32_t(slot));
    return {};
  }
  return std::shared_ptr<IJwTimer>(timer);
}

void TimerManager::DestroyTimer(std::shared_ptr<IJwTimer>& timer) { timer.reset(); }

std::shared_ptr<IJwGroupTimer> TimerManager::CreateGroupTimer(uint8_t group, uint16_t count) {
  if (!AllocGroup(group, count)) return {};
  auto* timer = new (std::nothrow) CGroupTimer(this, group);
  if (!timer) {
    FreeGroup(group);
    return {};
  }
  return std::shared_ptr<IJwGroupTimer>(timer);
}

int TimerManager::DumpFreeNodes() {
  WBASELIB::WAutoLock guard(m_timerLock.Get());
  std::printf("\r\nFree Timer node num = %d--------------\r\n", int(GetFreeCount()));
  std::fflush(stdout);
  return 1;
}

int TimerManager::DumpTimers() {
  WBASELIB::WAutoLock guard(m_timerLock.Get());
  std::printf("\r\n  trackid  grpnum  grp-idx  timerid  len(ms)\r\n");
  ForEachScheduled(kDumpPositions, [](uint32_t position, uint32_t slot, uint8_t group, uint16_t index,
                                      uint32_t ticks) {
    std::printf("  %7d  %6d  %7d  %7d  %7d\r\n", int(position), int(group), int(index), int(slot),
                int(ticks * kTickMs));
  });
  std::fflush(stdout);
  return 1;
}
