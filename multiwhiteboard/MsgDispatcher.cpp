/*
 * Runs one worker thread that takes messages from a bounded queue and hands each to the handler
 * for its kind. Notify callbacks and posted operations both end in Post, which copies the message
 * into a pooled record under m_mutex; Run takes records out in order and Handle picks the handler.
 * A message that reaches no handler goes through Discard, so what its value3 owns is freed. Stop
 * ends the thread first and then discards what is still queued.
 */
#include "multiwhiteboard/MsgDispatcher.h"

#include "base/WClock.h"

#include <chrono>
#include <vector>

#include "multiwhiteboard/WBLog.h"

namespace multiwhiteboard {

MsgDispatcher::MsgDispatcher() {
  // The thread takes the lock before anything else, so it sees its id set.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_thread = std::thread([this] { Run(); });
  m_threadId = m_thread.get_id();
}

MsgDispatcher::~MsgDispatcher() { Stop(); }

void MsgDispatcher::FillNotify(WBASE_NOTIFY* notify, uint32_t message) {
  if (notify == nullptr) return;
  notify->nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify->pCallback = &MsgDispatcher::OnNotify;
  notify->nMessage = message;
  notify->nUserData = reinterpret_cast<uintptr_t>(this);
}

int MsgDispatcher::OnNotify(uint32_t message, uint64_t param1, uint64_t param2, uint32_t reserved, uint64_t user,
                            const WBASE_NOTIFY*) {
  auto* self = reinterpret_cast<MsgDispatcher*>(static_cast<uintptr_t>(user));
  if (self == nullptr) return 0;
  WBDispatchMsg msg;
  msg.message = message;
  msg.value1 = param1;
  msg.value2 = param2;
  // The callback's third value is 32 bits wide, so a pointer cannot travel this way; PostOperate
  // carries a full 64-bit value3.
  msg.value3 = reserved;
  return self->Post(msg) ? 1 : 0;
}

bool MsgDispatcher::OperatePort::PostOperate(uint32_t code, uint64_t value2, uint64_t value3,
                                             void (*discard)(uint64_t)) {
  WBDispatchMsg msg;
  msg.message = WB_MSG_OPERATE;
  msg.value1 = code;
  msg.value2 = value2;
  msg.value3 = value3;
  msg.discard = discard;
  return m_owner->Post(msg);
}

void MsgDispatcher::Discard(const WBDispatchMsg& msg) {
  if (msg.discard != nullptr) msg.discard(msg.value3);
}

bool MsgDispatcher::Post(const WBDispatchMsg& msg) {
  // Relies on the four kinds being consecutive: 6001 to 6004 pass, while 6000 or 6005 is discarded
  // and refused.
  if (msg.message < WB_MSG_SESSION || msg.message > WB_MSG_OPERATE) {
    Discard(msg);
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_stopping && m_queue.size() < kQueueCapacity) {
      WBDispatchMsg* record = m_pool.Alloc();
      if (record != nullptr) {
        *record = msg;
        m_queue.push_back(record);
        m_wake.notify_one();
        return true;
      }
    }
  }
  WBLog("MsgDispatcher::Post Fail,Msg = %u.\n", msg.message);
  Discard(msg);
  return false;
}

void MsgDispatcher::Run() {
  uint32_t lastIdle = WBASELIB::WGetTickCount();
  for (;;) {
    WBDispatchMsg* record = nullptr;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      // The one-second limit wakes an empty queue too, so the idle check below still runs when
      // nothing is posted.
      m_wake.wait_for(lock, std::chrono::milliseconds(1000), [this] { return m_stopping || !m_queue.empty(); });
      // Stopping wins over queued work: records still waiting are left for Stop to discard.
      if (m_stopping) return;
      if (!m_queue.empty()) {
        record = m_queue.front();
        m_queue.pop_front();
      }
    }
    const uint32_t now = WBASELIB::WGetTickCount();
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFF00 to 0x000002E8 gives
    // 1000, so idle is due.
    if (now - lastIdle >= 1000) {
      lastIdle = now;
      if (auto* handler = m_session.handler()) handler->OnIdle();
    }
    if (record == nullptr) continue;
    const WBDispatchMsg msg = *record;
    m_pool.Free(record);
    Handle(msg);
  }
}

void MsgDispatcher::Handle(const WBDispatchMsg& msg) {
  switch (msg.message) {
    case WB_MSG_SESSION:
      if (auto* handler = m_session.handler()) {
        // Keeps the low 16 bits of the second value: 0x10005 arrives as session 5.
        handler->OnSessionMsg(static_cast<uint16_t>(msg.value2));
        return;
      }
      break;
    case WB_MSG_FILE:
      if (auto* handler = m_file.handler()) {
        handler->OnFileMsg(msg);
        return;
      }
      break;
    case WB_MSG_LOCALCONVERT:
      if (auto* handler = m_convert.handler()) {
        handler->OnLocalConvertMsg(msg);
        return;
      }
      break;
    case WB_MSG_OPERATE:
      if (auto* handler = m_operate.handler()) {
        handler->OnOperateMsg(msg);
        return;
      }
      break;
    default:
      break;
  }
  // Reached only when no handler took the message; after a handler's return, value3 is already the
  // handler's.
  Discard(msg);
}

void MsgDispatcher::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
    m_wake.notify_all();
  }
  // A handler stopping its own dispatcher only asks; the thread ends after it returns.
  if (OnDispatcherThread()) return;
  // Two stops from two threads must not both join the thread.
  std::lock_guard<std::mutex> joining(m_stopLock);
  if (m_thread.joinable()) m_thread.join();
  std::vector<WBDispatchMsg> left;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (WBDispatchMsg* record : m_queue) {
      left.push_back(*record);
      m_pool.Free(record);
    }
    m_queue.clear();
    m_stopped = true;
  }
  // Runs after m_mutex is released, so a discard function that posts again is refused instead of
  // deadlocking.
  for (const WBDispatchMsg& msg : left) Discard(msg);
}

bool MsgDispatcher::IsStopped() const {
  // Turns true only once the thread has been joined and the queue emptied, not when a stop is
  // merely requested.
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_stopped;
}

uint32_t MsgDispatcher::QueuedCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<uint32_t>(m_queue.size());
}

}  // namespace multiwhiteboard
