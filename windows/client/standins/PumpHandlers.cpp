#include "windows/client/standins/PumpHandlers.h"

namespace standins {

int PumpHandlers::Add(commonutil::IMsgHandler* handler) {
  if (!handler) return 0;
  std::lock_guard<std::mutex> hold(m_mutex);
  if (handler->m_handlerId == 0) {
    if (m_nextId == 0) m_nextId = 1;  // after 2^32 handlers
    handler->m_handlerId = m_nextId++;
  }
  m_added.insert(handler);
  return 1;
}

int PumpHandlers::Map(uint32_t key, commonutil::IMsgHandler* handler) {
  if (!handler) return 0;
  std::lock_guard<std::mutex> hold(m_mutex);
  m_keys[key] = handler;
  return 1;
}

void PumpHandlers::Unmap(uint32_t key) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_keys.erase(key);
}

void PumpHandlers::Remove(commonutil::IMsgHandler* handler) {
  std::unique_lock<std::mutex> hold(m_mutex);
  m_added.erase(handler);
  std::erase_if(m_keys, [handler](const auto& entry) { return entry.second == handler; });
  const std::thread::id self = std::this_thread::get_id();
  m_deliveryEnded.wait(hold, [&] {
    for (const auto& [delivering, thread] : m_delivering)
      if (delivering == handler && thread != self) return false;
    return true;
  });
}

void PumpHandlers::Deliver(uint32_t type, uint32_t key, commonutil::Message* message) {
  commonutil::IMsgHandler* handler = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto found = m_keys.find(key);
    if (found == m_keys.end()) found = m_keys.find(type);
    if (found != m_keys.end()) {
      handler = found->second;
      m_delivering.emplace_back(handler, std::this_thread::get_id());
    }
  }
  if (!handler) {
    commonutil::ReleaseMessage(message);
    return;
  }
  handler->HandleProcess(message);
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    // The latest entry of this thread is this call's: nested ones have ended before it.
    const std::thread::id self = std::this_thread::get_id();
    for (auto at = m_delivering.end(); at != m_delivering.begin();) {
      --at;
      if (at->second == self) {
        m_delivering.erase(at);
        break;
      }
    }
  }
  m_deliveryEnded.notify_all();
}

void PumpHandlers::WaitForDeliveries() {
  std::unique_lock<std::mutex> hold(m_mutex);
  const std::thread::id self = std::this_thread::get_id();
  m_deliveryEnded.wait(hold, [&] {
    for (const auto& delivering : m_delivering)
      if (delivering.second != self) return false;
    return true;
  });
}

}  // namespace standins
