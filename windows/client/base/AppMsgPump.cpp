/*
 * Carries messages from any thread to a pump in pooled records. PostMsg fills a record and gives
 * it to the pump, and ReleaseMessage returns it to its pool. A framework callback arrives with a
 * registry entry's address as its user value, and the entry leads back to the wrapper and key to
 * post with. Attach has to come before posting or mapping succeeds; Detach cuts off callbacks
 * first and then the pump, and Release also drops the pool.
 */
#include "windows/client/base/AppMsgPump.h"

#include <deque>
#include <new>
#include <shared_mutex>

namespace commonutil {

namespace {

// The process-wide callback entries. A deque keeps every entry's address while it grows.
class MsgCallbackRegistry {
 public:
  MsgCallbackEntry* Append(uint32_t key, AppMsgPump* pump) {
    std::unique_lock<std::shared_mutex> hold(m_lock);
    m_entries.push_back({key, pump});
    return &m_entries.back();
  }
  // Only the wrapper's own entries: other wrappers' sessions keep their notices.
  void ClearFor(const AppMsgPump* pump) {
    std::unique_lock<std::shared_mutex> hold(m_lock);
    for (MsgCallbackEntry& entry : m_entries)
      if (entry.pump == pump) entry = MsgCallbackEntry{};
  }
  // Posts through the entry while it cannot be cleared.
  int PostThrough(const MsgCallbackEntry* entry, uint32_t message, uint64_t value1, uint64_t value2) {
    std::shared_lock<std::shared_mutex> hold(m_lock);
    // Tested under the lock that ClearFor takes exclusively, so the wrapper cannot detach between
    // the test and the post. An entry registered with key 0 never posts.
    if (entry->key == 0 || !entry->pump) return 0;
    return entry->pump->PostMsg(entry->key, message, value1, value2, nullptr) ? 1 : 0;
  }

 private:
  std::shared_mutex m_lock;
  std::deque<MsgCallbackEntry> m_entries;  // guarded by m_lock
};

MsgCallbackRegistry& Registry() {
  static MsgCallbackRegistry registry;
  return registry;
}

}  // namespace

void ReleaseMessage(Message* message) {
  if (message && message->pool) message->pool->Give(message);
}

// A reused record may hold old values, so it is cleared first and given its pool afterwards; the
// other order would wipe the pool pointer.
Message* MessagePool::Take() {
  Message* message = m_records.Alloc();
  if (!message) return nullptr;
  *message = Message{};
  message->pool = this;
  return message;
}

void MessagePool::Give(Message* message) {
  if (!message) return;
  message->pool = nullptr;  // a second give of the same record is caught by ReleaseMessage
  m_records.Free(message);
}

// If this allocation fails the pool stays null, and PostMsg returns false instead of the
// constructor throwing.
AppMsgPump::AppMsgPump() : m_pool(new (std::nothrow) MessagePool) {}

AppMsgPump::~AppMsgPump() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_released) return;
  }
  // Called after the lock is dropped, because Release takes the same non-recursive mutex.
  Release();
}

bool AppMsgPump::Attach(IMsgPump* pump, void* host) {
  if (!pump) return false;
  IMsgPump* bound = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // The first pump stays until Detach; a later Attach with another pump only binds the new host
    // to the first.
    if (!m_pump) m_pump = pump;
    m_host = host;
    bound = m_pump;
  }
  return bound->SetHost(host) != 0;
}

bool AppMsgPump::PostMsg(uint32_t key, uint32_t type, uint64_t value1, uint64_t value2, void* payload) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (!m_pump || !m_pool) return false;
  Message* message = m_pool->Take();
  if (!message) return false;
  message->type = type;
  message->value1 = value1;
  message->value2 = value2;
  message->payload = payload;
  if (m_pump->Post(type, key, message, 0) != 0) return true;
  // The record goes back to the pool, but the payload is not freed and remains the caller's.
  ReleaseMessage(message);
  return false;
}

MsgCallbackEntry* AppMsgPump::RegisterHandler(uint32_t key) { return Registry().Append(key, this); }

bool AppMsgPump::MakeCallback(uint32_t type, uint32_t key, WBASE_NOTIFY* notify) {
  if (!notify) return false;
  notify->nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify->pCallback = &AppMsgPump::OnCallback;
  notify->nMessage = type;
  // Each call adds an entry, even for a repeated key, and succeeds without a pump; messages are
  // then dropped at posting time.
  notify->nUserData = reinterpret_cast<uintptr_t>(RegisterHandler(key));
  return true;
}

bool AppMsgPump::MapHandler(uint32_t key, IMsgHandler* handler) {
  if (key == 0) return false;
  IMsgPump* pump = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    pump = m_pump;
  }
  // The pump is called after m_lock is released, as in the three methods below.
  return pump && pump->MapHandler(key, handler) != 0;
}

void AppMsgPump::UnmapHandler(uint32_t key) {
  IMsgPump* pump = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    pump = m_pump;
  }
  if (pump) pump->UnmapHandler(key);
}

bool AppMsgPump::AddHandler(IMsgHandler* handler) {
  IMsgPump* pump = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    pump = m_pump;
  }
  return pump && handler && pump->AddHandler(handler) != 0;
}

void AppMsgPump::RemoveHandler(IMsgHandler* handler) {
  IMsgPump* pump = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    pump = m_pump;
  }
  // This may wait for a delivery running on another thread. Holding m_lock here would deadlock if
  // that handler were posting through this wrapper.
  if (pump && handler) pump->RemoveHandler(handler);
}

int AppMsgPump::OnCallback(uint32_t message, uint64_t value1, uint64_t value2, uint32_t /*reserved*/, uint64_t user,
                           const WBASE_NOTIFY* /*notify*/) {
  if (user == 0 || message == 0) return 0;
  return Registry().PostThrough(reinterpret_cast<const MsgCallbackEntry*>(uintptr_t(user)), message, value1, value2);
}

void AppMsgPump::Detach() {
  // First: a callback in flight finishes its post before the pump is taken away.
  Registry().ClearFor(this);
  IMsgPump* pump = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    pump = m_pump;
    // Taken and cleared in one locked step, so a second Detach finds null and does not stop the
    // pump again.
    m_pump = nullptr;
    m_host = nullptr;
  }
  if (!pump) return;
  pump->Stop();
  pump->SetHost(nullptr);
}

void AppMsgPump::Release() {
  Detach();
  // Declared outside the locked block, so the pool is destroyed after m_lock is released; a later
  // PostMsg finds no pool and returns false.
  std::unique_ptr<MessagePool> pool;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    pool = std::move(m_pool);
    m_released = true;
  }
}

WBASELIB::WPoolCounts AppMsgPump::PoolCounts() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_pool ? m_pool->Counts() : WBASELIB::WPoolCounts{};
}

int AppMsgPump::PoolTotal() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_pool ? m_pool->Total() : 0;
}

}  // namespace commonutil
