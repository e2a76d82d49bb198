#pragma once
// Pulls the events of sessions on a thread of its own, as a session owner must: every
// notice names a session, and the pump drains that session's queue, handing each event
// to the handler before it frees it. The notify record it hands out (Notify) carries a
// tag in its message value so one pump can serve several applications.
//
// Threads: notices arrive on whichever session-manager thread pushed the event; the
// handler runs on the pump's own thread only. m_mutex guards the notice queue.
// The record names the pump by a key, never by its address: a session that outlives
// its pump (an owner that ended early, a test that failed half-way) may still tell it
// of events, and a notice for a pump that is gone is dropped.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "gantrel/sessionmanager/isessionmanager.h"

namespace testsupport {

class SessionEventPump {
 public:
  // (tag of the notify record, the event); the pump frees the event afterwards.
  using Handler = std::function<void(uint32_t tag, SESSION_EVENT2* event)>;

  SessionEventPump(ISessionManager2* manager, Handler handler);
  ~SessionEventPump();
  SessionEventPump(const SessionEventPump&) = delete;
  SessionEventPump& operator=(const SessionEventPump&) = delete;

  // A callback-mode record whose notices reach this pump.
  WBASE_NOTIFY Notify(uint32_t tag = 0);
  // Drains a session now, on the pump's thread (for a session whose notice may have
  // been taken before it had events).
  void Kick(uint16_t sessionId, uint32_t tag = 0);
  void Stop();

 private:
  struct Notice {
    uint32_t tag;
    uint16_t sessionId;
  };
  static int OnNotice(uint32_t message, uint64_t code, uint64_t sessionId, uint32_t, uint64_t user,
                      const WBASE_NOTIFY*);
  void Run();

  const uint64_t m_key;  // how notify records name this pump
  ISessionManager2* m_manager;
  Handler m_handler;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Notice> m_notices;  // guarded by m_mutex
  bool m_stop = false;           // guarded by m_mutex
  std::thread m_thread;
};

}  // namespace testsupport
