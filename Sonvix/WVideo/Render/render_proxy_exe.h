#pragma once
// Render executors: threads that tick the renders of a manager on schedule.
// CRenderExeCenter (one per manager) keeps 16 executors, starts the minimum number at the
// first render and one more whenever renders per running executor exceed 8, and assigns
// each render to the least loaded running executor. Each RenderProxyExe ticks its list,
// kept sorted by due time, and sleeps until the earliest render is due (5 to 100 ms).
//
// Lock order (see IVideoRenderProxy.h): centre lock -> executor lock -> wrapper lock.
// A render pass holds the executor lock, so a wrapper taken off the list under that lock
// is never ticked again. Executors do not own wrappers.
#include <cstdint>
#include <list>
#include <map>

#include "base/WLock.h"
#include "base/WSemaphore.h"
#include "base/WThread.h"

namespace wvideo {

class RenderProxyWrapper;

inline constexpr uint32_t kExeMsgRemove = 9102;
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
  // Takes the wrapper off the list; when this returns the executor runs nothing of it.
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

 private:
  struct Entry {
    uint32_t nextWait;
    RenderProxyWrapper* wrapper;
  };
  void HandleMessage(const WBASE_MSG& msg);
  bool IsListedLocked(RenderProxyWrapper* wrapper);

  WBASELIB::WLock m_lock;
  std::list<Entry> m_renders;  // guarded by m_lock
  WBASELIB::WSemaphore m_removed{0, 1};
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
