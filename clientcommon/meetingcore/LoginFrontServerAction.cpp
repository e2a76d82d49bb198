/*
 * Fetches the room list over the login session that the user login left open. The query aims both
 * the processor and the writer at that session before sending, and the reply comes back through
 * the callback set on the processor. A good reply is stored in the container before the listener
 * hears of it; a failed one closes the login session.
 */
#include "clientcommon/meetingcore/LoginFrontServerAction.h"

#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/SessionEventProcessor.h"

bool LoginFrontServerAction::QueryRoomList() {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  const uint16_t login = container ? container->GetLoginSessionID() : 0;
  // Session id 0 means no login session; a missing container also ends here, so the code below can
  // use it unchecked.
  if (login == 0 || !m_processor) return false;
  m_processor->SetSessionID(login);
  m_processor->SetCallback(this);
  container->ClearRoomList();
  // The writer may have been aimed elsewhere since the user login.
  CConfMsgProcessor* writer = container->GetConfMsgProcessor();
  writer->SetSessionID(login);
  writer->WriteFrontRoomListReq(1);
  return true;
}

void LoginFrontServerAction::OnFrontRoomListRep(int32_t result, const std::vector<RoomInfo>& rooms, bool isTopNode) {
  meetingcore::CoreLog("LoginFrontServerAction::OnFrontRoomListRep : result = %d,roomCount = %d.\n", result,
                       int(rooms.size()));
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  if (result != 0) {
    if (container) container->CloseLoginSession();
    if (m_notify) m_notify->OnActionResult(uint32_t(result));
    return;
  }
  if (container) container->AddRoomListInfo(rooms);
  if (m_notify) m_notify->OnLoadRoomList(rooms, isTopNode);
}
