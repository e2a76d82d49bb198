#include "Sonvix/WVideo/Render/render_proxy_exe.h"

#include <algorithm>

#include "Sonvix/WVideo/Render/render_clock.h"
#include "Sonvix/WVideo/Render/render_proxy_manager.h"
#include "Sonvix/WVideo/WVideo.h"

namespace wvideo {

namespace {
// True on an executor's thread while it runs a pass.
thread_local bool t_inPass = false;
}  // namespace

RenderProxyExe::~RenderProxyExe() { StopThread(); }

void RenderProxyExe::DiscardMessage(const WBASE_MSG& msg) {
  if (msg.type == kExeMsgCall) delete reinterpret_cast<RenderExePostCallBaseArg*>(msg.value);
}

void RenderProxyExe::AddRender(RenderProxyWrapper* wrapper) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (IsListedLocked(wrapper)) return;
  wrapper->SetExecutor(this);
  m_renders.push_back(Entry{5, wrapper});
}

void RenderProxyExe::RemoveRender(RenderProxyWrapper* wrapper) {
  const bool ownPass = m_passThread.load() == std::this_thread::get_id();
  {
    // A pass looks a wrapper up under this lock before ticking it: once the entry is gone
    // no new tick can start.
    WBASELIB::WAutoLock guard(&m_lock);
    m_renders.remove_if([wrapper](const Entry& e) { return e.wrapper == wrapper; });
    wrapper->SetExecutor(nullptr);
    if (ownPass) {
      // A callback of a tick on this thread: the tick that made it may still be inside this
      // wrapper, so the stop waits for the end of the pass.
      m_deferred.emplace_back(wrapper, wrapper->weak_from_this().lock());
      return;
    }
    if (t_inPass) {
      // A callback of another executor's tick: waiting here while this executor's tick
      // waits for that one would hold both for good, so a tick in progress hands the
      // stop to the end of this executor's pass.
      std::lock_guard<std::mutex> ticking(m_tickMutex);
      if (m_ticking == wrapper) {
        m_deferred.emplace_back(wrapper, wrapper->weak_from_this().lock());
        return;
      }
    }
  }
  {
    std::unique_lock<std::mutex> lock(m_tickMutex);
    for (uint32_t seconds = 1; m_ticking == wrapper; ++seconds) {
      if (m_tickEnded.wait_for(lock, std::chrono::seconds(1)) == std::cv_status::timeout && m_ticking == wrapper) {
        WVideo_Log(__FILE__, __LINE__, "RemoveRender waits for executor %p, %u s", static_cast<void*>(this),
                   seconds);
      }
    }
  }
  wrapper->Stop();
}

bool RenderProxyExe::PostCall(RenderProxyWrapper* wrapper, int type, int value, uint64_t pointer) {
  auto* record = new RenderExePostCallBaseArg();
  record->type = type;
  record->value = value;
  record->pointer = pointer;
  record->renderId = wrapper->GetRenderId();
  if (PostMessage(kExeMsgCall, wrapper, reinterpret_cast<uint64_t>(record))) return true;
  delete record;
  return false;
}

size_t RenderProxyExe::GetRenderCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_renders.size();
}

bool RenderProxyExe::IsListed(RenderProxyWrapper* wrapper) {
  WBASELIB::WAutoLock guard(&m_lock);
  return IsListedLocked(wrapper);
}

bool RenderProxyExe::IsListedLocked(RenderProxyWrapper* wrapper) {
  return std::any_of(m_renders.begin(), m_renders.end(), [wrapper](const Entry& e) { return e.wrapper == wrapper; });
}

RenderProxyExe::Entry* RenderProxyExe::FindLocked(RenderProxyWrapper* wrapper) {
  for (Entry& entry : m_renders) {
    if (entry.wrapper == wrapper) return &entry;
  }
  return nullptr;
}

void RenderProxyExe::HandleMessage(const WBASE_MSG& msg) {
  auto* wrapper = static_cast<RenderProxyWrapper*>(msg.data);
  if (msg.type != kExeMsgCall) return;
  auto* record = reinterpret_cast<RenderExePostCallBaseArg*>(msg.value);
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (IsListedLocked(wrapper) && wrapper->GetRenderId() == record->renderId) wrapper->RunPostedCall(*record);
  }
  delete record;
}

void RenderProxyExe::TickOne(RenderProxyWrapper* wrapper, uint32_t* t) {
  uint32_t next = 0;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    Entry* entry = FindLocked(wrapper);
    if (!entry) return;
    next = entry->nextWait;
    std::lock_guard<std::mutex> ticking(m_tickMutex);
    m_ticking = wrapper;
  }
  uint32_t elapsed = 0;
  if (!wrapper->IsPaused()) {
    wrapper->RenderTick(*t, &elapsed, &next);
    *t += elapsed;
  }
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (Entry* entry = FindLocked(wrapper)) entry->nextWait = next;
    std::lock_guard<std::mutex> ticking(m_tickMutex);
    m_ticking = nullptr;
  }
  m_tickEnded.notify_all();
}

void RenderProxyExe::FinishDeferredRemovals() {
  std::vector<std::pair<RenderProxyWrapper*, std::shared_ptr<RenderProxyWrapper>>> removed;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (m_deferred.empty()) return;
    removed.swap(m_deferred);
  }
  // No lock held: the last reference may go here, and with it the wrapper and its proxy.
  for (auto& [wrapper, keep] : removed) wrapper->Stop();
}

uint32_t RenderProxyExe::RunRenderPass() {
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (m_renders.empty()) return 50;
    m_pass.clear();
    for (const Entry& entry : m_renders) m_pass.push_back(entry.wrapper);
  }
  m_passThread.store(std::this_thread::get_id());
  t_inPass = true;
  uint32_t t = RenderTickCount();
  for (RenderProxyWrapper* wrapper : m_pass) TickOne(wrapper, &t);
  t_inPass = false;
  m_passThread.store(std::thread::id());
  FinishDeferredRemovals();
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_renders.empty()) return 50;
  // std::list::sort is stable: equal due times keep their order.
  m_renders.sort([](const Entry& a, const Entry& b) { return a.nextWait < b.nextWait; });
  return std::clamp<uint32_t>(m_renders.front().nextWait, 5, 100);
}

int RenderProxyExe::ThreadProcEx() {
  uint32_t wait = 50;
  while (!IsStopSignalled()) {
    WBASE_MSG msg;
    const int got = GetMessage(wait, &msg);
    if (got == 0) break;
    if (got == 1) {
      HandleMessage(msg);
      while (PeekMessage(&msg)) HandleMessage(msg);
    }
    wait = RunRenderPass();
  }
  WVideo_Log(__FILE__, __LINE__, "leave RenderProxyExe thread,this[%p]", static_cast<void*>(this));
  return 0;
}

CRenderExeCenter::~CRenderExeCenter() { StopAll(); }

void CRenderExeCenter::SetThreadNum(uint32_t n) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_minThreadNum = n;
  if (!m_initialised) m_threadCount = n;
}

void CRenderExeCenter::StartExecutor(int index) {
  m_exes[index].StartThread();
  WVideo_Log(__FILE__, __LINE__, "StartThread this:%p, i:%d", static_cast<void*>(this), index);
}

void CRenderExeCenter::CheckInit() {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_initialised) return;
  const uint32_t count = std::min<uint32_t>(m_minThreadNum, kExecutors);
  for (uint32_t i = 0; i < count; ++i) StartExecutor(int(i));
  // Counting starts from the executors actually started.
  m_threadCount = count;
  m_initialised = true;
  WVideo_Log(__FILE__, __LINE__, "CRenderExeCenter minThreadNum:%d CheckInit finish", int(m_minThreadNum));
}

void CRenderExeCenter::StartRender(RenderProxyWrapper* wrapper) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_renderCount / std::max<uint32_t>(m_threadCount, 1) > kRendersPerExecutor) {
    for (int i = std::max<int>(int(m_threadCount) - 1, 0); i < kExecutors; ++i) {
      if (m_exes[i].IsRunning()) continue;
      StartExecutor(i);
      ++m_threadCount;
      break;
    }
  }
  int chosen = -1;
  size_t fewest = 0;
  for (int i = 0; i < kExecutors; ++i) {
    if (!m_exes[i].IsRunning()) continue;
    const size_t count = m_exes[i].GetRenderCount();
    if (chosen < 0 || count < fewest) {
      chosen = i;
      fewest = count;
    }
  }
  if (chosen < 0) chosen = 0;
  ++m_renderCount;
  m_assigned.emplace(wrapper, chosen);
  WVideo_Log(__FILE__, __LINE__, "StartRender min threadID[%d] current thread count[%d],render count[%d]", chosen,
             int(m_threadCount), int(m_renderCount));
  m_exes[chosen].AddRender(wrapper);
}

void CRenderExeCenter::RemoveRender(RenderProxyWrapper* wrapper) {
  RenderProxyExe* exe = nullptr;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    auto it = m_assigned.find(wrapper);
    if (it == m_assigned.end()) return;
    exe = &m_exes[it->second];
    m_assigned.erase(it);
    --m_renderCount;
  }
  // The wait for a tick in progress holds no centre lock: that tick's callbacks may add
  // or destroy renders.
  exe->RemoveRender(wrapper);
}

void CRenderExeCenter::StopAll() {
  // Joined without the centre lock: a tick in progress may make a callback that destroys
  // or adds a render, which takes it.
  for (RenderProxyExe& exe : m_exes) {
    if (exe.IsRunning()) exe.StopThread();
  }
  WBASELIB::WAutoLock guard(&m_lock);
  m_threadCount = m_minThreadNum;
  m_renderCount = 0;
  m_assigned.clear();
  m_initialised = false;
}

int CRenderExeCenter::GetAssignedIndex(RenderProxyWrapper* wrapper) {
  WBASELIB::WAutoLock guard(&m_lock);
  auto it = m_assigned.find(wrapper);
  return it == m_assigned.end() ? -1 : it->second;
}

uint32_t CRenderExeCenter::GetThreadCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_threadCount;
}

uint32_t CRenderExeCenter::GetRenderCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_renderCount;
}

}  // namespace wvideo
