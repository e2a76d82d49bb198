/*
 * Connects client sessions to a fake conference server and turns the data each one receives into
 * calls on its own reader. Start comes before Open, which needs the app id and the server's
 * address link. The pump returns events with the tag given at creation, and OnEvent uses that tag
 * to find the slot. A creation event instead wakes the Open that waits for its id.
 */
#include "tests/support/FakeRoomSessions.h"

#include <chrono>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionTypes.h"

namespace testsupport {

FakeRoomSessions::FakeRoomSessions(IUnknown* framework, ISessionManager2* manager, uint32_t waitMs)
    : m_manager(manager),
      m_waitMs(waitMs),
      m_server(framework),
      m_pump(manager, [this](uint32_t tag, SESSION_EVENT2* event) { OnEvent(tag, event); }) {}

FakeRoomSessions::~FakeRoomSessions() { CloseAll(); }

bool FakeRoomSessions::Start(uint16_t appId) {
  m_appId = appId;
  m_server.SetRoomMode(true);
  return m_server.Start(appId, SESSION_SECURITY_NONE);
}

uint16_t FakeRoomSessions::Open(IConfEventCallback* reader) {
  uint32_t tag;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_slots.push_back(Slot{reader, std::make_unique<ConfMsgParser>()});
    // Read after the push, so the first slot gets tag 1 and OnEvent finds it at index 0. Slots are
    // never removed, so tags stay valid.
    tag = uint32_t(m_slots.size());
  }
  WBASE_NOTIFY notify = m_pump.Notify(tag);
  const uint16_t id = m_manager->CreateSession(m_server.AddrLink().c_str(), SESSION_TYPE_RELIABLE, m_appId, &notify);
  if (!id) return 0;
  // Recorded before the wait, so CloseAll also closes a session whose creation timed out.
  m_sessions.push_back(id);
  std::unique_lock<std::mutex> hold(m_mutex);
  if (!m_createdChanged.wait_for(hold, std::chrono::milliseconds(m_waitMs), [&] { return m_created.count(id) > 0; }))
    return 0;
  return id;
}

void FakeRoomSessions::CloseAll() {
  for (uint16_t id : m_sessions) m_manager->CloseSession(id);
  m_sessions.clear();
  m_pump.Stop();
}

void FakeRoomSessions::OnEvent(uint32_t tag, SESSION_EVENT2* event) {
  if (event->type == SESSION_EVENT_CREATED) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_created.insert(event->sessionid);
    m_createdChanged.notify_all();
    return;
  }
  if (event->type != SESSION_EVENT_DATA) return;
  ConfMsgParser* parser = nullptr;
  IConfEventCallback* reader = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (tag < 1 || tag > m_slots.size()) return;
    // The slot owns its parser through a pointer, so the parser stays put when a later Open grows
    // m_slots.
    parser = m_slots[tag - 1].parser.get();
    reader = m_slots[tag - 1].reader;
  }
  // Parsed outside the lock: the reader may call back into the test. A parser is only
  // used on this thread.
  parser->ProcessMsg(event->sessionid, event->data, event->length, reader);
}

}  // namespace testsupport
