#pragma once
// The owner's side of a file transfer for tests: a WBASE_NOTIFY that records every event
// the transfer reports (on its thread) and lets the test wait for one.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/WBaseNotify.h"

namespace filetest {

struct TransferEvent {
  uint32_t event;
  uint16_t param;
  uint16_t fileId;
};

class TransferEvents {
 public:
  WBASE_NOTIFY Notify() {
    WBASE_NOTIFY notify;
    notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    notify.pCallback = &TransferEvents::OnEvent;
    notify.nMessage = 201;
    notify.nUserData = reinterpret_cast<uint64_t>(this);
    return notify;
  }
  std::vector<TransferEvent> All() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_events;
  }
  // Events of that kind of one transfer, in order.
  std::vector<uint16_t> Params(uint32_t event, uint32_t fileId) {
    std::vector<uint16_t> out;
    for (const TransferEvent& e : All())
      if (e.event == event && e.fileId == uint16_t(fileId)) out.push_back(e.param);
    return out;
  }
  // Waits for the transfer to end (4098 or 4097); that event, 0 after the time-out.
  uint32_t WaitEnd(uint32_t fileId, uint32_t timeoutMs = 60000) {
    uint32_t found = 0;
    std::unique_lock<std::mutex> hold(m_mutex);
    m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
      for (const TransferEvent& e : m_events)
        if (e.fileId == uint16_t(fileId) && (e.event == 4097 || e.event == 4098)) found = e.event;
      return found != 0;
    });
    return found;
  }
  bool WaitCount(uint32_t event, uint32_t fileId, size_t count, uint32_t timeoutMs = 30000) {
    std::unique_lock<std::mutex> hold(m_mutex);
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
      size_t n = 0;
      for (const TransferEvent& e : m_events) n += e.event == event && e.fileId == uint16_t(fileId);
      return n >= count;
    });
  }

 private:
  static int OnEvent(uint32_t, uint64_t value1, uint64_t value2, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
    auto* self = reinterpret_cast<TransferEvents*>(user);
    {
      std::lock_guard<std::mutex> hold(self->m_mutex);
      self->m_events.push_back({uint32_t(value1), uint16_t(value2 >> 16), uint16_t(value2 & 0xFFFF)});
    }
    self->m_changed.notify_all();
    return 1;
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<TransferEvent> m_events;
};

}  // namespace filetest
