#pragma once
// TimerManager ("TimerManager"): the framework's timer service, aggregated into the
// framework object. It runs the timer wheel on its own thread, which processes it every
// 5 ms, and delivers each expiry through the timer's notify record.
//
// Threads: any thread may use the interfaces once Start has run; Start and Stop run on
// the framework's start-up thread. m_timerLock (recursive) guards the whole wheel; targets
// are called after it is left (the wheel collects each position's expiries first), so a
// target may take locks that others hold while they start or free timers. Freeing or
// stopping a timer waits for its target if that runs on the timer thread right then.
// Timer objects hold a plain pointer to this component.
#include <memory>

#include "base/RosTimer.h"
#include "base/WLock.h"
#include "base/WThread.h"
#include "gantrel/framework/itimermanager.h"

class TimerManager final : public FRAMEWORKSDK::CFrameUnknown,
                           public IJwTimerManager,
                           public ITimerAllocator,
                           public RosTimer<JwTimerNotify>,
                           public WBASELIB::WThread {
 public:
  TimerManager(IUnknown* outer, IComponentFactory* factory);
  ~TimerManager() override;

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  FRAME_DECLARE_IUNKNOWN()

  std::shared_ptr<IJwTimer> CreateTimer() override;
  void DestroyTimer(std::shared_ptr<IJwTimer>& timer) override;
  std::shared_ptr<IJwGroupTimer> CreateGroupTimer(uint8_t group, uint16_t count) override;
  int DumpFreeNodes() override;
  int DumpTimers() override;
  uint32_t MallocTimer(uint32_t intervalMs, const WBASE_NOTIFY* notify) override;
  HRESULT FreeTimer(uint32_t id) override;
  int ThreadProcEx() override;
  uint64_t GetCurrentMs() override;

  // Sets up the wheel and starts the timer thread; false when the thread did not start.
  bool Start();
  // Ends the timer thread; timers stay but fire no more.
  void Stop();

  static constexpr uint32_t kPollMs = 5;
  static constexpr uint32_t kMinAllocatorIntervalMs = 100;
  static constexpr uint32_t kDumpPositions = 18000;

 private:
  class MyLock final : public RosLock {
   public:
    void Lock() override { m_lock.Lock(); }
    void Unlock() override { m_lock.UnLock(); }
    WBASELIB::WLock* Get() { return &m_lock; }

   private:
    WBASELIB::WLock m_lock;
  };
  class CTimer;
  class CGroupTimer;

  static void DispatchExpiry(uint8_t group, uint32_t index, JwTimerNotify* notify);
  static int CallAllocatorFunction(uint32_t message, uint64_t id, uint64_t function, uint32_t reserved,
                                   uint64_t user, const WBASE_NOTIFY* notify);

  MyLock m_timerLock;
};
