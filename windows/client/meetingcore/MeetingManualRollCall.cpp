#include "windows/client/meetingcore/MeetingManualRollCall.h"

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace meetingcore {

bool MeetingRoom::MeetingManualRollCall::StartManualRollCall(uint32_t srcUserId, uint32_t userId, const GUID& guid,
                                                             ManualRollCallType type) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingManualRollCall::StartManualRollCall");
  MeetingDataContainer* data = GetObj();
  return data && data->SendProtocolMsg(&MeetingServerProtocol::WriteStartManualRollCall, srcUserId, userId, guid, type);
}

void MeetingRoom::MeetingManualRollCall::OnRoomMessage(uint32_t command, uint32_t src,
                                                       const std::shared_ptr<SessionMsg>& message) {
  if (command != 6724) return;
  DispatchSessionMsg<GUID, ManualRollCallType>(message, [&](GUID& guid, ManualRollCallType& type) {
    m_notify.Notify([&](IMeetingManualRollCallNotify* n) { n->OnManualRollCall(src, guid, type); });
  });
}

}  // namespace meetingcore
