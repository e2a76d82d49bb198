#pragma once
// Render executors: threads that tick the renders of a manager on schedule.
// CRenderExeCenter (one per manager) keeps 16 executors, starts the minimum number at the
// first render and one more whenever renders per running executor exceed 8, and assigns
// each render to the least loaded running executor. Each RenderProxyExe ticks its list,
// kept sorted by due time, and sleeps until the earliest render is due (5 to 100 ms).
//
// Lock order (see IVideoRenderProxy.h): centre lock -> executor lock -> wrapper lock.
// A tick runs with no executor or centre lock held: the callbacks a render makes during
// its tick may add or destroy renders, which takes the manager and centre locks. The pass
// ticks a copy of the list; a render taken off the list is never ticked after that. A
// removal from another thread waits until the render's tick in progress has ended; a
// removal made on the executor's own thread during a pass (from a tick's callback) is
// finished at the end of that pass, which also keeps the wrapper alive until then; so is
// one made from another executor's pass while this executor ticks the render, as the two
// ticks could otherwise wait for each other.
// Executors do not own wrappers.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/WLock.h"
#include "base/WThread.h"

namespace wvideo {

class RenderProxyWrapper;

inline constexpr uint32_t kExeMsgCall = 9103;

// A call to run on a render's executor thread. It names the render by id too, so it runs
// only on the wrapper it was posted for even if another one took the same address.
struct RenderExePostCallBaseArg {
  enum : int { kPause = 1, kDraw = 2, kSetWindow = 3, kDisplayMode = 4, kFlush = 5 };
  virtual ~RenderExePostCallBaseArg() = default;
  int type = 0;
  int value = 0;
  uint64_t pointer = 0;
  uint32_t renderId = 0;
};

class RenderProxyExe : public WBASELIB::WThread {
 public:
  RenderProxyExe() = default;
  ~RenderProxyExe() override;

  void AddRender(RenderProxyWrapper* wrapper);
  // Takes the wrapper off the list. From any thread but the executor's own pass, this
  // returns once the executor runs nothing of it, and stops it. From a tick's callback,
  // the stop follows at the end of the pass.
  void RemoveRender(RenderProxyWrapper* wrapper);
  // False when the record could not be posted (it is deleted then).
  bool PostCall(RenderProxyWrapper* wrapper, int type, int value, uint64_t pointer);
  size_t GetRenderCount();
  bool IsListed(RenderProxyWrapper* wrapper);
  // One pass over the list; answers the wait before the next one, 5 to 100 ms (50 when
  // the list is empty).
  uint32_t RunRenderPass();

 protected:
  int ThreadProcEx() override;
  // A call record still queued when the executor stops is deleted, never run.
  void DiscardMessage(const WBASE_MSG& msg) override;

 private:
  struct Entry {
    uint32_t nextWait;
    RenderProxyWrapper* wrapper;
  };
  void HandleMessage(const WBASE_MSG& msg);
  bool IsListedLocked(RenderProxyWrapper* wrapper);
  Entry* FindLocked(RenderProxyWrapper* wrapper);
  // Ticks one wrapper of the pass unless it left the list; adds its elapsed time to *t.
  void TickOne(RenderProxyWrapper* wrapper, uint32_t* t);
  void FinishDeferredRemovals();

  WBASELIB::WLock m_lock;
  std::list<Entry> m_renders;                  // guarded by m_lock
  std::vector<RenderProxyWrapper*> m_pass;     // the pass's copy of the list; pass thread only
  // Removed during the pass by its own thread: stopped when it ends. The references keep
  // wrappers owned by a manager alive until then. Guarded by m_lock.
  std::vector<std::pair<RenderProxyWrapper*, std::shared_ptr<RenderProxyWrapper>>> m_deferred;
  std::atomic<std::thread::id> m_passThread{};  // the thread inside RunRenderPass, if any
  std::mutex m_tickMutex;
  std::condition_variable m_tickEnded;
  RenderProxyWrapper* m_ticking = nullptr;  // guarded by m_tickMutex; set under m_lock too
};

class CRenderExeCenter {
 public:
  static constexpr int kExecutors = 16;
  static constexpr uint32_t kRendersPerExecutor = 8;

  CRenderExeCenter() = default;
  virtual ~CRenderExeCenter();
  CRenderExeCenter(const CRenderExeCenter&) = delete;
  CRenderExeCenter& operator=(const CRenderExeCenter&) = delete;

  void SetThreadNum(uint32_t n);
  void CheckInit();
  void StartRender(RenderProxyWrapper* wrapper);
  void RemoveRender(RenderProxyWrapper* wrapper);
  void StopAll();

  // For tests and statistics.
  RenderProxyExe* GetExecutor(int index) { return &m_exes[index]; }
  int GetAssignedIndex(RenderProxyWrapper* wrapper);
  uint32_t GetThreadCount();
  uint32_t GetRenderCount();

 private:
  void StartExecutor(int index);

  uint32_t m_threadCount = 2;  // guarded by m_lock
  uint32_t m_renderCount = 0;  // guarded by m_lock
  bool m_initialised = false;  // guarded by m_lock
  WBASELIB::WLock m_lock;
  RenderProxyExe m_exes[kExecutors];
  std::map<RenderProxyWrapper*, int> m_assigned;  // guarded by m_lock
  uint32_t m_minThreadNum = 2;                    // guarded by m_lock
};

}  // namespace wvideo
