#pragma once
// Releases component pointers later, on a thread of its own, so that a component whose
// release blocks does not block the main thread. At most 1000 releases wait at a time.
//
// Threads: Start, ReleaseComoponentPointerLater and OnDestroy from any thread (the
// queue has its own lock); releases run on the release thread, in the order queued.
#include <atomic>
#include <cstdint>
#include <functional>

#include "base/WElementAllocator.h"
#include "base/WMsgQueue.h"
#include "base/WThread.h"

class IUnknown;

class PointerReleaseUtil : public WBASELIB::WThread {
 public:
  static constexpr uint32_t kQueueCapacity = 1000;
  using ReleaseFunc = std::function<void(IUnknown*)>;

  struct ReleaseInfo {
    IUnknown* pointer = nullptr;
    ReleaseFunc func;  // empty: the pointer's own Release
  };

  // The process's one instance (its thread starts with Start).
  static PointerReleaseUtil* GetInstance();

  PointerReleaseUtil();
  ~PointerReleaseUtil() override;

  // True when the thread runs (already or now).
  bool Start();
  // Queues the release of the pointer with func (or its Release). False, with the
  // pointer still the caller's to release, when the thread does not run or is stopping,
  // the pointer is null or 1000 releases already wait.
  bool ReleaseComoponentPointerLater(IUnknown* pointer, ReleaseFunc func);
  // Carries out every release queued so far, then stops the thread.
  void OnDestroy();

  int ThreadProcEx() override;

 private:
  enum : uint32_t { kMsgRelease = 1, kMsgStop = 2, kKindPointer = 2 };
  struct ReleaseMsg {
    uint32_t type = 0;
    uint32_t kind = 0;
    uint64_t data = 0;
  };
  void OnReleaseInstance(uint32_t kind, uint64_t data);

  WBASELIB::WElementAllocator<ReleaseMsg> m_pool{100};
  WBASELIB::WMsgQueue<ReleaseMsg> m_queue{kQueueCapacity};
  std::atomic<bool> m_stopping{false};
  std::atomic<uint64_t> m_stopCounter{0};
};
