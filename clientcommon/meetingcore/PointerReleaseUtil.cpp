/*
 * Runs releases one by one on a dedicated thread fed by a queue. Each request travels as a heap
 * record whose address sits in the queued message; the thread takes that record back, calls the
 * release and deletes the record. m_mutex orders the start, stop and queueing decisions, but is
 * not held while a release runs or a thread waits on a handle. Start must come before the first
 * request, and OnDestroy ends the thread with a stop message placed behind the queued releases.
 */
#include "clientcommon/meetingcore/PointerReleaseUtil.h"

#include <chrono>
#include <memory>
#include <new>

#include "clientcommon/meetingcore/CoreLog.h"
#include "gantrel/framework/frameunknown.h"
#include "platform/main_loop.h"

namespace meetingcore {

namespace {
unsigned ThreadNumber() { return unsigned(pthread_self()); }
unsigned PointerNumber(const void* p) { return unsigned(reinterpret_cast<uintptr_t>(p)); }
}  // namespace

void ReleaseWaitHandle::Close() {
  {
    // The flag changes under the mutex, so a waiter that has just found it false cannot miss the
    // notify before it sleeps.
    std::lock_guard<std::mutex> hold(m_mutex);
    m_closed.store(true);
  }
  m_changed.notify_all();
  // A waiter pumping the loop looks again after every task.
  if (m_loop) m_loop->Post([] {});
}

bool ReleaseWaitHandle::Wait(uint32_t ms) {
  // The main thread runs loop tasks instead of sleeping, because a queued release may itself need
  // one of them to finish. Any other thread sleeps on the condition.
  if (m_loop && m_loop->IsMainThread()) return m_loop->PumpUntil([this] { return IsClosed(); }, ms);
  std::unique_lock<std::mutex> hold(m_mutex);
  return m_changed.wait_for(hold, std::chrono::milliseconds(ms), [this] { return IsClosed(); });
}

PointerReleaseUtil* PointerReleaseUtil::GetInstance() {
  // Never destroyed: a release left running by OnDestroy may still use it at exit.
  static PointerReleaseUtil* const instance = new PointerReleaseUtil;
  return instance;
}

PointerReleaseUtil::PointerReleaseUtil(uint32_t stopWaitMs, platform::MainLoop* loop)
    : m_stopWaitMs(stopWaitMs), m_loop(loop) {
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

// There are three cases: a live thread is kept, a stopped one still busy refuses the start, and a
// stopped one whose body has ended is joined and replaced.
bool PointerReleaseUtil::Start() {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (IsRunning()) {
    if (!m_stopping) return true;
    if (!m_bodyDone) {
      CoreLog("PointerReleaseUtil::Start the stopped thread still releases.\n");
      return false;
    }
    // Joining with m_mutex held cannot dead-lock, since setting m_bodyDone was the body's last use
    // of that mutex.
    StopThread();  // its body has returned: the join is immediate
  }
  m_stopping = false;
  m_bodyDone = false;
  return StartThread() != 0;
}

// Ownership moves only on success: each early return lets the unique_ptr delete the record, while
// the component stays with the caller. A null info beside a valid pointer means its allocation
// failed, and it is refused as out of memory.
template <class Info>
bool PointerReleaseUtil::QueueRelease(uint32_t kind, std::unique_ptr<Info> info, const void* pointer) {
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
  ReleaseMsg* msg = info ? m_pool.Alloc() : nullptr;
  if (!msg) {
    CoreLog("PointerReleaseUtil::ReleaseComoponentPointerLater no memory, instance 0x%u not queued.\n",
            PointerNumber(pointer));
    return false;
  }
  *msg = ReleaseMsg{kMsgRelease, kind, uint64_t(reinterpret_cast<uintptr_t>(info.get()))};
  m_queue.PushMsg(msg, nullptr);
  // The thread may already have run and deleted the record by now. That does no harm, as release()
  // only forgets the address.
  info.release();
  CoreLog("PointerReleaseUtil::ReleaseComoponentPointerLater instance 0x%u.\n", PointerNumber(pointer));
  return true;
}

bool PointerReleaseUtil::ReleaseComoponentPointerLater(IUnknown* pointer, ReleaseFunc func) {
  // A null pointer gets no record and is left for QueueRelease to refuse and log.
  std::unique_ptr<ReleaseInfo> info(pointer ? new (std::nothrow) ReleaseInfo{pointer, std::move(func)} : nullptr);
  return QueueRelease(kKindPointer, std::move(info), pointer);
}

bool PointerReleaseUtil::ReleasePointerLater(void* pointer, PlainReleaseFunc func) {
  std::unique_ptr<PlainReleaseInfo> info(pointer ? new (std::nothrow) PlainReleaseInfo{pointer, std::move(func)}
                                                 : nullptr);
  return QueueRelease(kKindPlain, std::move(info), pointer);
}

int PointerReleaseUtil::ThreadProcEx() {
  CoreLog("PointerReleaseUtil::ThreadProcEx thread(%u) started.\n", ThreadNumber());
  while (true) {
    ReleaseMsg* msg = m_queue.PopMsg(-1, nullptr);
    if (!msg) continue;
    // The message is copied out first because, once back in the pool, its slot can be reused by
    // another request while this release still runs. The stop message is a member and must not
    // enter the pool.
    const ReleaseMsg taken = *msg;
    if (msg != &m_stopMsg) m_pool.Free(msg);
    OnReleaseInstance(taken.kind, taken.data);
    // The stop message is handled before the loop ends, so its wait handle is closed by the time
    // the body returns.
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

// The data value is turned back into the record it was made from, and the unique_ptr deletes that
// record after the release call. A plain pointer without a func loses only its record; the pointer
// itself is left alone.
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
  } else if (kind == kKindPlain) {
    std::unique_ptr<PlainReleaseInfo> info(reinterpret_cast<PlainReleaseInfo*>(uintptr_t(data)));
    if (info && info->pointer) {
      CoreLog("PointerReleaseUtil::OnReleaseInstance Unknown Pointer(0x%u).\n", PointerNumber(info->pointer));
      if (info->func) info->func(info->pointer);
    }
  } else if (kind == kKindWaitHandle) {
    // The stop record: its releases are done, the stopping thread may go on.
    std::shared_ptr<ReleaseWaitHandle> handle;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      // Taking a copy lets Close run without m_mutex; it locks the handle and posts to the main
      // loop.
      handle = m_stopHandle;
    }
    if (handle) handle->Close();
  }
  CoreLog("PointerReleaseUtil::OnReleaseInstance exit type:%d, data:%ld, thread(%u) .\n", int(kind), long(data),
          ThreadNumber());
}

// Each call replaces the current handle, so a later Wait() watches the newest one. It locks
// m_mutex, which is not recursive, so callers must not hold it.
std::shared_ptr<ReleaseWaitHandle> PointerReleaseUtil::WillWait() {
  CoreLog("%s()\n", "meetingcore::PointerReleaseUtil::WillWait");
  std::lock_guard<std::mutex> hold(m_mutex);
  if (!m_loop) m_loop = &platform::ProcessMainLoop();
  m_waitHandle = std::make_shared<ReleaseWaitHandle>(m_loop);
  return m_waitHandle;
}

bool PointerReleaseUtil::Wait() {
  std::shared_ptr<ReleaseWaitHandle> handle;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Waiting with m_mutex held would block the release thread before it could close the handle,
    // so only the copy is made under the lock.
    handle = m_waitHandle;
  }
  return WaitOn(handle);
}

bool PointerReleaseUtil::WaitOn(const std::shared_ptr<ReleaseWaitHandle>& handle) {
  CoreLog("%s()\n", "meetingcore::PointerReleaseUtil::Wait");
  return !handle || handle->Wait(m_stopWaitMs);
}

// The return value is true on each path, including a timeout, so it does not tell whether the
// releases finished. A second call during a stop returns at once without waiting.
bool PointerReleaseUtil::OnDestroy() {
  CoreLog("%s()\n", "meetingcore::PointerReleaseUtil::OnDestroy");
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (!IsRunning() || m_stopping) return true;
    m_stopping = true;
  }
  CoreLog("PointerReleaseUtil::OnDestroy Ready stop thread .\n");
  const std::shared_ptr<ReleaseWaitHandle> handle = WillWait();
  {
    // The stop's own slot and record: this push cannot fail. No release can be queued
    // behind it: m_stopping refuses them since the step above.
    std::lock_guard<std::mutex> hold(m_mutex);
    m_stopHandle = handle;
    m_stopMsg = ReleaseMsg{kMsgStop, kKindWaitHandle, 0};
    m_queue.PushMsg(&m_stopMsg, nullptr);
  }
  const bool reached = WaitOn(handle);
  {
    std::unique_lock<std::mutex> hold(m_mutex);
    // Past the stop record the body returns at once.
    if (!reached || !m_bodyEnded.wait_for(hold, std::chrono::milliseconds(m_stopWaitMs), [&] { return m_bodyDone; })) {
      CoreLog("PointerReleaseUtil::OnDestroy a release still runs after %u ms, the thread ends by itself.\n",
              unsigned(m_stopWaitMs));
      return true;
    }
  }
  StopThread();
  return true;
}

}  // namespace meetingcore
