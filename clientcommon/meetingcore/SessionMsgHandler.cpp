#include "clientcommon/meetingcore/SessionMsgHandler.h"

#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/SessionEventProcessorMap.h"
#include "gantrel/sessionmanager/isessionmanager.h"

SessionMsgHandler::SessionMsgHandler(MsgMgr* bus) : m_bus(bus) { m_bus->RegisterHandler(this); }

SessionMsgHandler::~SessionMsgHandler() { m_bus->UnregisterHandler(this); }

void SessionMsgHandler::GetSessionNotify(WBASE_NOTIFY* out) {
  if (!out) return;
  out->nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  out->pCallback = &SessionMsgHandler::PostFromNotify;
  out->nMessage = BUS_MSG_SESSION;
  out->nUserData = uint64_t(reinterpret_cast<uintptr_t>(m_bus));
}

int SessionMsgHandler::PostFromNotify(uint32_t message, uint64_t param1, uint64_t param2, uint32_t, uint64_t user,
                                      const WBASE_NOTIFY*) {
  reinterpret_cast<MsgMgr*>(uintptr_t(user))->PostMsg(message, param1, param2, nullptr);
  return 1;
}

bool SessionMsgHandler::HandleMsg(HandlerMsg* msg) {
  if (!msg || msg->msgId != BUS_MSG_SESSION) return false;
  OnSessionMsg(uint16_t(msg->param));
  return true;
}

void SessionMsgHandler::OnSessionMsg(uint16_t sessionId) {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  ISessionManager2* manager = container ? container->GetSessionManager() : nullptr;
  if (!manager) return;
  while (SESSION_EVENT2* event = manager->GetSessionEvent(sessionId)) {
    const int32_t stateType = m_entranceSessionId != 0 && event->sessionid == m_entranceSessionId
                                  ? SessionEventProcessorMap::kEntranceConfigType
                                  : container->GetCurStateType();
    if (SessionEventProcessorMap* map = container->GetSessionEventProcessorMap())
      map->GetSessionEventProcessor(stateType)->ProcessSessionEvent(event);
    manager->FreeSessionEvent(sessionId, event);
  }
}
