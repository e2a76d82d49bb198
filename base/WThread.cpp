#include "base/WThread.h"

#include <cstdio>

#include "base/WClock.h"
#include "platform/clock.h"
#include "base/WThreadPool.h"

namespace WBASELIB {

WThread::WThread(uint32_t queueCapacity) : m_queue(queueCapacity) { m_queue.SetAllocator(&m_pool); }

WThread::~WThread() {
  if (!m_running.load()) return;
  if (pthread_equal(pthread_self(), BodyThread())) return;  // auto-delete from its own body
  // The class that derives from this one should have stopped the thread in its own
  // destructor: its members are gone by now, and the body may still be using them.
  std::fprintf(stderr,
               "WThread destroyed while its thread runs (thread %lu): its class did not stop it; "
               "stopping it now.\n",
               static_cast<unsigned long>(BodyThread()));
  m_stop = true;
  PostMessage(WBASE_MSG_STOP, nullptr, 0);
  Join();
}

int WThread::StartThread() {
  if (m_running.load()) return 1;
  m_stop = false;
  m_running = true;
  if (IsPooled()) {
    {
      std::lock_guard<std::mutex> guard(m_bodyMutex);
      m_bodyDone = false;
    }
    if (m_threadPool->Run(&WThread::PooledProc, this)) return 1;
    m_running = false;
    return 0;
  }
  pthread_attr_t attr;
  pthread_attr_t* attrs = nullptr;
  if (m_stackSize && pthread_attr_init(&attr) == 0) {
    attrs = &attr;
    // A size the system refuses leaves its default.
    pthread_attr_setstacksize(&attr, m_stackSize);
  }
  // The body waits for this lock, so the handle is stored before it runs (and before an
  // auto-deleting body can delete the object).
  std::lock_guard<std::mutex> handing(m_bodyMutex);
  pthread_t thread{};
  const int failed = pthread_create(&thread, attrs, &WThread::ThreadProc, this);
  if (attrs) pthread_attr_destroy(attrs);
  if (failed != 0) {
    m_running = false;
    return 0;
  }
  m_handle = thread;
  return 1;
}

void* WThread::ThreadProc(void* self) {
  auto* t = static_cast<WThread*>(self);
  { std::lock_guard<std::mutex> handed(t->m_bodyMutex); }
  t->m_exitCode = t->ThreadProcEx();
  if (t->m_autoDelete.load()) {
    pthread_detach(pthread_self());
    t->m_running = false;
    delete t;
  }
  return nullptr;
}

void WThread::PooledProc(void* self) {
  auto* t = static_cast<WThread*>(self);
  t->m_handle = pthread_self();
  t->m_exitCode = t->ThreadProcEx();
  if (t->m_autoDelete.load()) {
    t->m_running = false;
    t->m_handle = pthread_t{};
    delete t;
    return;
  }
  // The pool's thread goes on to other bodies: no later call may take it for this one's.
  std::lock_guard<std::mutex> guard(t->m_bodyMutex);
  t->m_handle = pthread_t{};
  t->m_bodyDone = true;
  t->m_bodyEnded.notify_all();
}

void WThread::SetAutoDelete(int flag) { m_autoDelete = flag; }

int WThread::GetExitCode(int* out) {
  if (out) *out = m_exitCode;
  return 1;
}

void WThread::SignalStop() {
  if (!m_running.load()) return;
  m_stop = true;
  PostMessage(WBASE_MSG_STOP, nullptr, 0);
}

void WThread::Join() {
  if (!m_running.load()) return;
  // From its own body: the body cannot end while it waits here, and its thread cannot
  // join itself. It stays running, so that the owner's stop still waits for its end.
  if (pthread_equal(pthread_self(), m_handle.load())) return;
  if (IsPooled()) {
    std::unique_lock<std::mutex> lock(m_bodyMutex);
    m_bodyEnded.wait(lock, [this] { return m_bodyDone; });
  } else {
    pthread_join(m_handle.load(), nullptr);
  }
  m_running = false;
}

void WThread::StopThread() {
  SignalStop();
  Join();
  ClearMessages();
}

int WThread::PostMessage(uint32_t type, void* data, uint64_t value) {
  WBASE_MSG* msg = m_pool.Alloc();
  if (!msg) return 0;
  msg->type = type;
  msg->data = data;
  msg->value = value;
  if (!m_queue.PushMsg(msg, nullptr)) {
    m_pool.Free(msg);
    ++m_refused;
    return 0;
  }
  return 1;
}

int WThread::GetMessage(uint32_t milliseconds, WBASE_MSG* out) {
  if (milliseconds != 0xFFFFFFFFu) return GetMessageUntil(WGetTickCount() + milliseconds, out);
  for (;;) {
    const int got = TakeMessage(50, out);
    if (got != 2) return got;
  }
}

int WThread::GetMessageUntil(uint32_t deadline, WBASE_MSG* out) {
  // The tick and the deadline on the microsecond clock come from one reading, and the
  // wait is until that deadline: a wait of "the time left" would end that much later
  // when this thread is held up before it waits (for ever, under a test's frozen clock).
  const uint64_t nowMs = platform::MonotonicUs() / 1000u;
  const int32_t left = int32_t(deadline - uint32_t(nowMs));
  const uint64_t deadlineUs = (nowMs + uint64_t(left > 0 ? left : 0)) * 1000u;
  for (;;) {
    // In slices of at most 50 ms, so that a clock moved by hand after the wait began is
    // noticed; each slice too is until a time.
    const uint64_t sliceUs = platform::MonotonicUs() + 50'000u;
    const int got = TakeMessageUntil(sliceUs < deadlineUs ? sliceUs : deadlineUs, out);
    if (got != 2 || platform::MonotonicUs() >= deadlineUs) return got;
  }
}

int WThread::TakeMessage(int milliseconds, WBASE_MSG* out) { return Taken(m_queue.PopMsg(milliseconds, nullptr), out); }

int WThread::TakeMessageUntil(uint64_t deadlineUs, WBASE_MSG* out) {
  return Taken(m_queue.PopMsgUntil(deadlineUs, nullptr), out);
}

int WThread::Taken(WBASE_MSG* msg, WBASE_MSG* out) {
  if (m_stop.load()) {
    if (msg) {
      DiscardMessage(*msg);
      m_pool.Free(msg);
    }
    return 0;
  }
  if (!msg) return 2;
  if (out) *out = *msg;
  m_pool.Free(msg);
  return 1;
}

int WThread::PeekMessage(WBASE_MSG* out) {
  WBASE_MSG* msg = m_queue.PopMsg(0, nullptr);
  if (!msg) return 0;
  if (out) *out = *msg;
  m_pool.Free(msg);
  return 1;
}

int WThread::WaitForStop(uint32_t milliseconds) {
  if (m_stop.load()) return 0;
  const uint32_t start = WGetTickCount();
  uint32_t elapsed = 0;
  for (;;) {
    const uint32_t left = milliseconds - elapsed;
    WSleep(int(left < 10 ? left : 10));
    if (m_stop.load()) return 0;
    if (milliseconds != 0xFFFFFFFFu) elapsed = WGetTickCount() - start;
    if (elapsed > milliseconds) return 2;
  }
}

void WThread::ClearMessages() {
  while (WBASE_MSG* msg = m_queue.PopMsg(0, nullptr)) {
    DiscardMessage(*msg);
    m_pool.Free(msg);
  }
}

int WThread::PostFromNotify(uint32_t message, uint64_t param1, uint64_t param2, uint32_t, uint64_t user,
                            const WBASE_NOTIFY*) {
  auto* t = reinterpret_cast<WThread*>(user);
  return t ? t->PostMessage(message, reinterpret_cast<void*>(param1), param2) : 0;
}

WBASE_NOTIFY* WThread::GetThreadNotify(WBASE_NOTIFY* out, uint32_t message) {
  if (!out) return out;
  out->nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  out->pCallback = &WThread::PostFromNotify;
  out->nMessage = message;
  out->nUserData = reinterpret_cast<uint64_t>(this);
  return out;
}

}  // namespace WBASELIB
