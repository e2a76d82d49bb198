#pragma once
// Sessions of one client in the fake room, each read by a reader of its own: a test
// writes with the core's command writer on one session and watches what every session's
// reader is called with. Opening waits until the session is created; closing (or the
// destructor) closes them all and stops the pump before the server goes.
//
// Threads: data events are parsed on the pump's thread; m_mutex guards the slots.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/ConfMsgParser.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/SessionEventPump.h"

namespace testsupport {

class FakeRoomSessions {
 public:
  FakeRoomSessions(IUnknown* framework, ISessionManager2* manager, uint32_t waitMs);
  ~FakeRoomSessions();
  FakeRoomSessions(const FakeRoomSessions&) = delete;
  FakeRoomSessions& operator=(const FakeRoomSessions&) = delete;

  // Starts the server in room mode for appId; false on failure.
  bool Start(uint16_t appId);
  // A reliable session whose data reaches `reader`; 0 when it was not created in time.
  uint16_t Open(IConfEventCallback* reader);
  void CloseAll();
  FakeConfServer& Server() { return m_server; }

 private:
  struct Slot {
    IConfEventCallback* reader;
    std::unique_ptr<ConfMsgParser> parser;
  };
  void OnEvent(uint32_t tag, SESSION_EVENT2* event);

  ISessionManager2* m_manager;
  const uint32_t m_waitMs;
  uint16_t m_appId = 0;
  FakeConfServer m_server;
  std::mutex m_mutex;
  std::condition_variable m_createdChanged;
  std::set<uint16_t> m_created;    // guarded by m_mutex
  std::vector<Slot> m_slots;       // guarded by m_mutex; tag i + 1 is slot i
  std::vector<uint16_t> m_sessions;
  SessionEventPump m_pump;  // last: stopped before the rest goes
};

}  // namespace testsupport
