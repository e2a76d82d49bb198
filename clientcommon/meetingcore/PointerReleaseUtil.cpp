#include "clientcommon/meetingcore/PointerReleaseUtil.h"

#include <memory>

#include "base/WClock.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "gantrel/framework/frameunknown.h"

using meetingcore::CoreLog;

namespace {
unsigned ThreadNumber() { return unsigned(pthread_self()); }
unsigned PointerNumber(const void* p) { return unsigned(reinterpret_cast<uintptr_t>(p)); }
}  // namespace

PointerReleaseUtil* PointerReleaseUtil::GetInstance() {
  static PointerReleaseUtil instance;
  return &instance;
}

PointerReleaseUtil::PointerReleaseUtil() { m_queue.SetAllocator(&m_pool); }

PointerReleaseUtil::~PointerReleaseUtil() { OnDestroy(); }

bool PointerReleaseUtil::Start() {
  if (IsRunning()) return true;
  m_stopping.store(false);
  return StartThread() != 0;
}

bool PointerReleaseUtil::ReleaseComoponentPointerLater(IUnknown* pointer, ReleaseFunc func) {
  if (!IsRunning() || m_stopping.load()) {
    CoreLog("PointerReleaseUtil::ReleaseComoponentPointerLater thread did not start.\n");
    return false;
  }
  if (!pointer) {
    CoreLog("PointerReleaseUtil::ReleaseComoponentPointerLater instance invalid.\n");
    return false;
  }
  ReleaseMsg* msg = m_pool.Alloc();
  if (!msg) return false;
  auto info = std::make_unique<ReleaseInfo>(ReleaseInfo{pointer, std::move(func)});
  *msg = ReleaseMsg{kMsgRelease, kKindPointer, uint64_t(reinterpret_cast<uintptr_t>(info.get()))};
  if (!m_queue.PushMsg(msg, nullptr)) {
    // Full: the caller keeps the pointer and releases it itself.
    m_pool.Free(msg);
    CoreLog("PointerReleaseUtil::ReleaseComoponentPointerLater queue full, instance 0x%u not queued.\n",
            PointerNumber(pointer));
    return false;
  }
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
    m_pool.Free(msg);
    OnReleaseInstance(taken.kind, taken.data);
    if (taken.type == kMsgStop) break;
  }
  CoreLog("PointerReleaseUtil::ThreadProcEx thread(%u) exited.\n", ThreadNumber());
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
  if (!IsRunning() || m_stopping.exchange(true)) return;
  CoreLog("PointerReleaseUtil::OnDestroy Ready stop thread .\n");
  ReleaseMsg* msg = m_pool.Alloc();
  if (msg) {
    *msg = ReleaseMsg{kMsgStop, 0, m_stopCounter.fetch_add(1)};
    // Behind a full queue the stop waits for the thread to make room.
    while (!m_queue.PushMsg(msg, nullptr)) WBASELIB::WSleep(1);
  }
  StopThread();
}
