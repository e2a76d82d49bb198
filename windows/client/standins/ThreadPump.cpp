#include "windows/client/standins/ThreadPump.h"

#include <pthread.h>

namespace standins {

ThreadPump::~ThreadPump() {
  {
    std::lock_guard<std::mutex> hold(m_postLock);
    m_stopped.store(true);
  }
  StopThread();
}

int ThreadPump::Post(uint32_t type, uint32_t key, commonutil::Message* message, uint32_t /*reserved*/) {
  if (!message) return 0;
  std::lock_guard<std::mutex> hold(m_postLock);
  if (m_stopped.load()) return 0;
  return PostMessage(kDeliver, message, (uint64_t(key) << 32) | type);
}

int ThreadPump::ThreadProcEx() {
  WBASE_MSG msg;
  while (GetMessage(0xFFFFFFFF, &msg) == 1) {
    if (msg.type != kDeliver) continue;
    auto* message = static_cast<commonutil::Message*>(msg.data);
    // A post that raced with Stop is not delivered.
    if (m_stopped.load()) {
      commonutil::ReleaseMessage(message);
      continue;
    }
    m_handlers.Deliver(uint32_t(msg.value), uint32_t(msg.value >> 32), message);
  }
  return 0;
}

void ThreadPump::DiscardMessage(const WBASE_MSG& msg) {
  if (msg.type == kDeliver) commonutil::ReleaseMessage(static_cast<commonutil::Message*>(msg.data));
}

void ThreadPump::Stop() {
  {
    std::lock_guard<std::mutex> hold(m_postLock);
    m_stopped.store(true);
  }
  if (pthread_equal(GetThreadHandle(), pthread_self())) {
    SignalStop();  // a handler on this thread: the loop ends after it returns
    ClearMessages();
    return;
  }
  StopThread();
}

}  // namespace standins
