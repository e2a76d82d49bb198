#include "clientcommon/meetingcore/PointerReleaseUtil.h"

#include <chrono>
#include <memory>
#include <new>

#include "clientcommon/meetingcore/CoreLog.h"
#include "gantrel/framework/frameunknown.h"

using meetingcore::CoreLog;

namespace {
unsigned ThreadNumber() { return unsigned(pthread_self()); }
unsigned PointerNumber(const void* p) { return unsigned(reinterpret_cast<uintptr_t>(p)); }
}  // namespace

PointerReleaseUtil* PointerReleaseUtil::GetInstance() {
  // Never destroyed: a release left running by OnDestroy may still use it at exit.
  static PointerReleaseUtil* const instance = new PointerReleaseUtil;
  return instance;
}

PointerReleaseUtil::PointerReleaseUtil(uint32_t stopWaitMs) : m_stopWaitMs(stopWaitMs) {
  m_queue.SetAllocator(&m_pool);
}

PointerReleaseUtil::~PointerReleaseUtil() {
  OnDestroy();
  // A release that outlasted OnDestroy still uses this object's queue and pool.
  if (IsRunning()) {
    CoreLog("PointerReleaseUtil::~PointerReleaseUtil waits for the running release.\n");
    StopThread();
  }
}

bool PointerReleaseUtil::Start() {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (IsRunning()) {
    if (!m_stopping) return true;
    if (!m_bodyDone) {
      CoreLog("PointerReleaseUtil::Start the stopped thread still releases.\n");
      return false;
    }
    StopThread();  // its body has returned: the join is immediate
  }
  m_stopping = false;
  m_bodyDone = false;
  return StartThread() != 0;
}

bool PointerReleaseUtil::ReleaseComoponentPointerLater(IUnknown* pointer, ReleaseFunc func) {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (!IsRunning() || m_stopping) {
    CoreLog("PointerReleaseUtil::ReleaseComoponentPointerLater thread did not start.\n");
    return false;
  }
  if (!pointer) {
    CoreLog("PointerReleaseUtil::ReleaseComoponentPointerLater instance invalid.\n");
    return false;
  }
  // Every push happens under m_mutex and the thread only takes, so the count cannot
  // grow between this look and the push below.
  if (m_queue.GetCount() >= kQueueCapacity) {
    // Full: the caller keeps the pointer and releases it itself.
    CoreLog("PointerReleaseUtil::ReleaseComoponentPointerLater queue full, instance 0x%u not queued.\n",
            PointerNumber(pointer));
    return false;
  }
  ReleaseMsg* msg = m_pool.Alloc();
  std::unique_ptr<ReleaseInfo> info(msg ? new (std::nothrow) ReleaseInfo{pointer, std::move(func)} : nullptr);
  if (!info) {
    m_pool.Free(msg);
    CoreLog("PointerReleaseUtil::ReleaseComoponentPointerLater no memory, instance 0x%u not queued.\n",
            PointerNumber(pointer));
    return false;
  }
  *msg = ReleaseMsg{kMsgRelease, kKindPointer, uint64_t(reinterpret_cast<uintptr_t>(info.get()))};
  m_queue.PushMsg(msg, nullptr);
  info.release();
  CoreLog("PointerReleaseUtil::ReleaseComoponentPointerLater instance 0x%u.\n", PointerNumber(pointer));
  return true;
}

int PointerReleaseUtil::ThreadProcEx() {
  CoreLog("PointerReleaseUtil::ThreadProcEx thread(%u) started.\n", ThreadNumber());
  while (true) {
    ReleaseMsg* msg = m_queue.PopMsg(-1, nullptr);
    if (!msg) continue;
    const ReleaseMsg taken = *msg;
    if (msg != &m_stopMsg) m_pool.Free(msg);
    OnReleaseInstance(taken.kind, taken.data);
    if (taken.type == kMsgStop) break;
  }
  CoreLog("PointerReleaseUtil::ThreadProcEx thread(%u) exited.\n", ThreadNumber());
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_bodyDone = true;
  }
  m_bodyEnded.notify_all();
  return 0;
}

void PointerReleaseUtil::OnReleaseInstance(uint32_t kind, uint64_t data) {
  CoreLog("PointerReleaseUtil::OnReleaseInstance start type:%d, data:%ld, thread(%u).\n", int(kind), long(data),
          ThreadNumber());
  if (kind == kKindPointer) {
    std::unique_ptr<ReleaseInfo> info(reinterpret_cast<ReleaseInfo*>(uintptr_t(data)));
    if (info && info->pointer) {
      CoreLog("PointerReleaseUtil::OnReleaseInstance Com Pointer(0x%u) use func(%d).\n",
              PointerNumber(info->pointer), info->func ? 1 : 0);
      if (info->func)
        info->func(info->pointer);
      else
        info->pointer->Release();
    }
  }
  CoreLog("PointerReleaseUtil::OnReleaseInstance exit type:%d, data:%ld, thread(%u) .\n", int(kind), long(data),
          ThreadNumber());
}

void PointerReleaseUtil::OnDestroy() {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (!IsRunning() || m_stopping) return;
    m_stopping = true;
    CoreLog("PointerReleaseUtil::OnDestroy Ready stop thread .\n");
    // The stop's own slot and record: this push cannot fail, so the join below ends.
    m_stopMsg = ReleaseMsg{kMsgStop, 0, m_stopCounter++};
    m_queue.PushMsg(&m_stopMsg, nullptr);
  }
  {
    std::unique_lock<std::mutex> hold(m_mutex);
    if (!m_bodyEnded.wait_for(hold, std::chrono::milliseconds(m_stopWaitMs), [&] { return m_bodyDone; })) {
      CoreLog("PointerReleaseUtil::OnDestroy a release still runs after %u ms, the thread ends by itself.\n",
              unsigned(m_stopWaitMs));
      return;
    }
  }
  StopThread();
}
