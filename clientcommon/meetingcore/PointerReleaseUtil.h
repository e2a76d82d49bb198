#pragma once
// Releases component pointers later, on a thread of its own, so that a component whose
// release blocks does not block the main thread. At most 1000 releases wait at a time.
//
// Threads: Start, ReleaseComoponentPointerLater, ReleasePointerLater and OnDestroy from
// any thread; releases run on the release thread, in the order queued. m_mutex makes
// the stopping check and the push of a release one step against the flag and the push
// of the stop message, so no release is ever queued behind the stop.
//
// Stopping queues a stop record behind every release and waits on the wait handle that
// the record closes when the thread reaches it. The thread that stops keeps running the
// main loop's tasks while it waits when it is that loop's pumping thread, so a release
// that needs the main thread cannot dead-lock the stop; any other thread just waits.
//
// A release may block for good; OnDestroy waits for the thread only so long, then leaves
// it to end by itself once its releases are done. The object must outlive that thread,
// so the process's instance is never destroyed, and the destructor of any other waits.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "base/WElementAllocator.h"
#include "base/WMsgQueue.h"
#include "base/WThread.h"

class IUnknown;

namespace platform {
class MainLoop;
}

namespace meetingcore {

// Closed once by the release thread when it reaches the stop record. Any thread.
class ReleaseWaitHandle {
 public:
  explicit ReleaseWaitHandle(platform::MainLoop* loop) : m_loop(loop) {}
  // Marks it closed and wakes a waiter, pumping or not.
  void Close();
  bool IsClosed() const { return m_closed.load(); }
  // Waits until closed, running the loop's tasks on its pumping thread; false when
  // the time ran out first.
  bool Wait(uint32_t ms);

 private:
  platform::MainLoop* const m_loop;
  std::atomic<bool> m_closed{false};
  std::mutex m_mutex;
  std::condition_variable m_changed;
};

class PointerReleaseUtil : public WBASELIB::WThread {
 public:
  static constexpr uint32_t kQueueCapacity = 1000;
  // How long OnDestroy waits for the releases still queued.
  static constexpr uint32_t kStopWaitMs = 5000;
  using ReleaseFunc = std::function<void(IUnknown*)>;
  using PlainReleaseFunc = std::function<void(void*)>;

  struct ReleaseInfo {
    IUnknown* pointer = nullptr;
    ReleaseFunc func;  // empty: the pointer's own Release
  };
  struct PlainReleaseInfo {
    void* pointer = nullptr;
    PlainReleaseFunc func;  // empty: nothing to call
  };

  // The process's one instance (its thread starts with Start).
  static PointerReleaseUtil* GetInstance();

  // loop: the main loop a stopping main thread keeps running (null: the process's).
  explicit PointerReleaseUtil(uint32_t stopWaitMs = kStopWaitMs, platform::MainLoop* loop = nullptr);
  ~PointerReleaseUtil() override;

  // True when the thread runs (already or now); false while a thread that was told to
  // stop still carries out its releases.
  bool Start();
  // Queues the release of the component with func (or its Release). False, with the
  // pointer still the caller's to release, when the thread does not run or is stopping,
  // the pointer is null, no record can be made or 1000 releases already wait.
  bool ReleaseComoponentPointerLater(IUnknown* pointer, ReleaseFunc func);
  // The same for a plain pointer, which only func knows how to release.
  bool ReleasePointerLater(void* pointer, PlainReleaseFunc func);
  // Carries out every release queued so far, then stops the thread. Returns after the
  // stop wait (logged) when a release takes longer; the thread then ends by itself.
  // Returns at once, making no wait handle, when the thread does not run.
  bool OnDestroy();

  // A new wait handle for the next stop record.
  std::shared_ptr<ReleaseWaitHandle> WillWait();
  // Waits for the current wait handle (see ReleaseWaitHandle::Wait); true when none.
  bool Wait();

  int ThreadProcEx() override;

 private:
  enum : uint32_t { kMsgRelease = 1, kMsgStop = 2 };
  enum : uint32_t { kKindWaitHandle = 0, kKindPlain = 1, kKindPointer = 2 };
  struct ReleaseMsg {
    uint32_t type = 0;
    uint32_t kind = 0;
    uint64_t data = 0;
  };
  // Queues {release, kind, info}; the info is freed here when refused.
  template <class Info>
  bool QueueRelease(uint32_t kind, std::unique_ptr<Info> info, const void* pointer);
  void OnReleaseInstance(uint32_t kind, uint64_t data);
  bool WaitOn(const std::shared_ptr<ReleaseWaitHandle>& handle);

  WBASELIB::WElementAllocator<ReleaseMsg> m_pool{100};
  // One slot above the releases' limit is the stop message's, which therefore always
  // fits; it is a member, not a pool record, so stopping needs no memory.
  WBASELIB::WMsgQueue<ReleaseMsg> m_queue{kQueueCapacity + 1};
  ReleaseMsg m_stopMsg;
  const uint32_t m_stopWaitMs;
  platform::MainLoop* m_loop;  // set at construction or at the first WillWait, under m_mutex
  std::mutex m_mutex;
  std::condition_variable m_bodyEnded;
  bool m_stopping = false;                            // guarded by m_mutex
  bool m_bodyDone = false;                            // guarded by m_mutex: the thread body has returned
  std::shared_ptr<ReleaseWaitHandle> m_waitHandle;    // guarded by m_mutex
  // guarded by m_mutex: the handle the queued stop record closes, whatever WillWait
  // makes after it (a task the stopping thread runs while it waits may call it)
  std::shared_ptr<ReleaseWaitHandle> m_stopHandle;
};

}  // namespace meetingcore
