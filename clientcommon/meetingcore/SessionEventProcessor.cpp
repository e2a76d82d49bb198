#include "clientcommon/meetingcore/SessionEventProcessor.h"

#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "gantrel/sessionmanager/isessionmanager.h"

using meetingcore::CoreLog;

SessionEventProcessor::SessionEventProcessor(IConfEventCallback* callback)
    : m_parser(std::make_unique<ConfMsgParser>()), m_callback(callback) {}

void SessionEventProcessor::SetSessionID(uint32_t sessionId) {
  m_sessionId = sessionId;
  m_parser->SetSessionID(uint16_t(sessionId));
}

void SessionEventProcessor::ProcessSessionEvent(const SESSION_EVENT2* event) {
  if (!event || !m_callback) return;
  const uint16_t id = event->sessionid;
  switch (event->type) {
    case SESSION_EVENT_CREATED:
      CoreLog("Session Created,SessionID = %d.\n", int(id));
      m_callback->OnSessionCreated(id);
      break;
    case SESSION_EVENT_CREATEFAIL:
      CoreLog("Session Create Failed,SessionID = %d.\n", int(id));
      m_callback->OnSessionCreateFailed(id);
      break;
    case SESSION_EVENT_CLOSED:
      CoreLog("Session Closed,SessionID = %d.\n", int(id));
      m_callback->OnSessionClosed(id);
      break;
    case SESSION_EVENT_RECONNECTING:
      CoreLog("Session Reconnecting,SessionID = %d.\n", int(id));
      m_callback->OnSessionReconnecting(id);
      break;
    case SESSION_EVENT_RECONNECTED:
      CoreLog("Session Reconnected,SessionID = %d.\n", int(id));
      m_callback->OnSessionReconnected(id);
      break;
    case SESSION_EVENT_DATA: {
      // The main room's session stays open during a group meeting; its data waits for
      // the return to the main room and is dropped meanwhile.
      IConfDataContainer* container = IConfDataContainer::GetInstance();
      const uint16_t mainRoomSession = container ? container->GetMainRoomSessionID() : 0;
      if (mainRoomSession != 0 && id == mainRoomSession) break;
      m_parser->ProcessMsg(id, event->data, event->length, m_callback);
      break;
    }
    case SESSION_EVENT_ACCEPTED:
      // Client-created sessions are never accepted ones.
      CoreLog("SessionEventProcessor: accepted event on session %d ignored.\n", int(id));
      break;
    default:
      break;
  }
}
