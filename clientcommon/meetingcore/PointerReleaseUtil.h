#pragma once
// Releases component pointers later, on a thread of its own, so that a component whose
// release blocks does not block the main thread. At most 1000 releases wait at a time.
//
// Threads: Start, ReleaseComoponentPointerLater and OnDestroy from any thread; releases
// run on the release thread, in the order queued. m_mutex makes the stopping check and
// the push of a release one step against the flag and the push of the stop message, so
// no release is ever queued behind the stop.
//
// A release may block for good; OnDestroy waits for the thread only so long, then leaves
// it to end by itself once its releases are done. The object must outlive that thread,
// so the process's instance is never destroyed, and the destructor of any other waits.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "base/WElementAllocator.h"
#include "base/WMsgQueue.h"
#include "base/WThread.h"

class IUnknown;

class PointerReleaseUtil : public WBASELIB::WThread {
 public:
  static constexpr uint32_t kQueueCapacity = 1000;
  // How long OnDestroy waits for the releases still queued.
  static constexpr uint32_t kStopWaitMs = 5000;
  using ReleaseFunc = std::function<void(IUnknown*)>;

  struct ReleaseInfo {
    IUnknown* pointer = nullptr;
    ReleaseFunc func;  // empty: the pointer's own Release
  };

  // The process's one instance (its thread starts with Start).
  static PointerReleaseUtil* GetInstance();

  explicit PointerReleaseUtil(uint32_t stopWaitMs = kStopWaitMs);
  ~PointerReleaseUtil() override;

  // True when the thread runs (already or now); false while a thread that was told to
  // stop still carries out its releases.
  bool Start();
  // Queues the release of the pointer with func (or its Release). False, with the
  // pointer still the caller's to release, when the thread does not run or is stopping,
  // the pointer is null, no record can be made or 1000 releases already wait.
  bool ReleaseComoponentPointerLater(IUnknown* pointer, ReleaseFunc func);
  // Carries out every release queued so far, then stops the thread. Returns after the
  // stop wait (logged) when a release takes longer; the thread then ends by itself.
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
  // One slot above the releases' limit is the stop message's, which therefore always
  // fits; it is a member, not a pool record, so stopping needs no memory.
  WBASELIB::WMsgQueue<ReleaseMsg> m_queue{kQueueCapacity + 1};
  ReleaseMsg m_stopMsg;
  const uint32_t m_stopWaitMs;
  std::mutex m_mutex;
  std::condition_variable m_bodyEnded;
  bool m_stopping = false;     // guarded by m_mutex
  bool m_bodyDone = false;     // guarded by m_mutex: the thread body has returned
  uint64_t m_stopCounter = 0;  // guarded by m_mutex
};
