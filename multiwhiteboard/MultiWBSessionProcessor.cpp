/*
 * Runs one session on the session manager and drains its event queue. Init has to come first, then
 * CreateSession; after that OnSessionMsg sends data to the handler and life-cycle events to
 * m_events. The session id is the gate: while it is 0 notices are ignored, and Close sets it back
 * to 0.
 */
#include "multiwhiteboard/MultiWBSessionProcessor.h"

#include "gantrel/sessionmanager/isessionmanager.h"
#include "multiwhiteboard/ISessionEventNotify.h"
#include "multiwhiteboard/WBLog.h"

namespace multiwhiteboard {

MultiWBSessionProcessor::~MultiWBSessionProcessor() { Close(); }

bool MultiWBSessionProcessor::Init(ISessionManager2* manager, IMultiWBContainer* container, ISessionEventNotify* events) {
  if (manager == nullptr || container == nullptr || events == nullptr) return false;
  m_manager = manager;
  m_container = container;
  m_events = events;
  return true;
}

bool MultiWBSessionProcessor::CreateSession(const WBASE_NOTIFY& notify, uint16_t appId, const char* addrLink) {
  if (m_manager == nullptr || addrLink == nullptr) return false;
  const uint16_t id = m_manager->CreateSession(addrLink, 0, appId, &notify);
  if (id == 0) return false;
  // The session already exists here while m_sessionId is still 0, so Close could not find it; a
  // failure has to close it by its local id.
  if (!m_handler.Init(m_container) || !m_writer.Init(m_manager, id)) {
    m_manager->CloseSession(id);
    return false;
  }
  m_sessionId = id;
  // Events that came before the id was known were left queued: one more wake-up takes them.
  WBASELIB::WBaseNotifyDeliver(&notify, 0, id, 0);
  return true;
}

void MultiWBSessionProcessor::Close() {
  // The exchange lets one caller only see the id, so the destructor running after an explicit
  // Close does not close the session twice.
  const uint16_t id = m_sessionId.exchange(0);
  if (id != 0 && m_manager != nullptr) m_manager->CloseSession(id);
  m_writer.SetLoggedIn(false);
}

void MultiWBSessionProcessor::OnSessionMsg(uint16_t sessionId) {
  if (m_manager == nullptr || sessionId == 0 || sessionId != m_sessionId) return;
  while (SESSION_EVENT2* event = m_manager->GetSessionEvent(sessionId)) {
    const bool own = event->sessionid == m_sessionId;
    switch (event->type) {
      case SESSION_EVENT_CREATED:
        WBLog("Session Created,SessionID = %d.\n", event->sessionid);
        if (own) m_events->OnSessionCreated(); else m_manager->CloseSession(event->sessionid);
        break;
      case SESSION_EVENT_CREATEFAIL:
        WBLog("Session Create Failed,SessionID = %d.\n", event->sessionid);
        if (own) m_events->OnSessionCreateFailed(); else m_manager->CloseSession(event->sessionid);
        break;
      case SESSION_EVENT_CLOSED:
        WBLog("Session Closed,SessionID = %d.\n", event->sessionid);
        if (own) {
          // The writer is logged out before the core is told, so the callback already finds it in
          // that state.
          m_writer.SetLoggedIn(false);
          m_events->OnSessionClosed();
        } else {
          m_manager->CloseSession(event->sessionid);
        }
        break;
      case SESSION_EVENT_DATA: m_handler.OnData(event->data, event->length); break;
      case SESSION_EVENT_RECONNECTING:
      case SESSION_EVENT_RECONNECTED:
      case SESSION_EVENT_SENDREADY:
        if (!own) m_manager->CloseSession(event->sessionid);
        break;
      default: break;
    }
    // Reached after every case; a return inside the switch would leave the event unfreed.
    m_manager->FreeSessionEvent(sessionId, event);
  }
}

}  // namespace multiwhiteboard
