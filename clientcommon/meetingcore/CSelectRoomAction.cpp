/*
 * Fetches the room list over a login session that is already open and passes the answer to the
 * notify object. Excute makes the action the processor's callback and sends the request; the reply
 * or a session close then comes back through that callback. A failed reply or a closed session
 * ends the login session before the notify object hears of it.
 */
#include "clientcommon/meetingcore/CSelectRoomAction.h"

#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/SessionEventProcessor.h"

CSelectRoomAction::~CSelectRoomAction() {
  // Another action may have registered itself since, so the callback is cleared just when it is
  // still this one.
  if (m_processor && m_processor->GetCallback() == this) m_processor->SetCallback(nullptr);
}

bool CSelectRoomAction::Cancel() {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  if (container && container->GetLoginSessionID() != 0) {
    CConfMsgProcessor* writer = container->GetConfMsgProcessor();
    writer->SetSessionID(container->GetLoginSessionID());
    writer->WriteFrontUserLogoutReq();
    container->CloseLoginSession();
  }
  return Done();
}

bool CSelectRoomAction::Done() {
  if (m_processor && m_processor->GetCallback() == this) m_processor->SetCallback(nullptr);
  return true;
}

bool CSelectRoomAction::Excute() {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  const uint16_t login = container ? container->GetLoginSessionID() : 0;
  if (login == 0 || !m_processor) return false;
  m_processor->SetSessionID(login);
  m_processor->SetCallback(this);
  // OnFrontRoomListRep adds its rooms to the stored list, so the rooms of an earlier request must
  // go first.
  container->ClearRoomList();
  CConfMsgProcessor* writer = container->GetConfMsgProcessor();
  writer->SetSessionID(login);
  writer->WriteFrontRoomListReq(1);
  return true;
}

void CSelectRoomAction::OnSessionClosed(uint16_t sessionId) {
  // The processor still holds the id set in Excute; a close of some other session must not end the
  // login.
  if (!m_processor || sessionId != m_processor->GetSessionID()) {
    meetingcore::CoreLog("CSelectRoomAction::OnSessionClosed: session %d is not the login session, ignored.\n",
                         int(sessionId));
    return;
  }
  if (IConfDataContainer* container = IConfDataContainer::GetInstance()) container->CloseLoginSession();
  if (m_notify) m_notify->OnSessionClosed();
}

void CSelectRoomAction::OnFrontRoomListRep(int32_t result, const std::vector<RoomInfo>& rooms, bool isTopNode) {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  if (result != 0) {
    if (container) container->CloseLoginSession();
    if (m_notify) m_notify->OnActionResult(uint32_t(result));
    return;
  }
  if (container) container->AddRoomListInfo(rooms);
  if (m_notify) m_notify->LoadRoomList(rooms, isTopNode);
}
