#include "windows/client/meetingcore/MeetingRollCall.h"

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace meetingcore {

bool MeetingRoom::MeetingRollCall::StartQuickRollCall(uint32_t srcUserId, const std::list<uint32_t>& users,
                                                      const GUID& guid, uint32_t duration) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingRollCall::StartQuickRollCall");
  MeetingDataContainer* data = GetObj();
  if (!data || users.empty()) return false;
  return data->SendProtocolMsg(&MeetingServerProtocol::WriteStartQuickRollCall, srcUserId, users, guid, duration);
}

bool MeetingRoom::MeetingRollCall::QuickRollCallAck(uint32_t srcUserId, uint32_t dstUserId, const GUID& guid) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingRollCall::QuickRollCallAck");
  MeetingDataContainer* data = GetObj();
  return data && data->SendProtocolMsg(&MeetingServerProtocol::WriteAckQuickRollCall, srcUserId, dstUserId, guid);
}

bool MeetingRoom::MeetingRollCall::StopQuickRollCall(uint32_t srcUserId, const std::list<uint32_t>& users,
                                                     const GUID& guid) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingRollCall::StopQuickRollCall");
  MeetingDataContainer* data = GetObj();
  return data && data->SendProtocolMsg(&MeetingServerProtocol::WriteStopQuickRollCall, srcUserId, users, guid);
}

void MeetingRoom::MeetingRollCall::OnRoomMessage(uint32_t command, uint32_t src,
                                                 const std::shared_ptr<SessionMsg>& message) {
  if (command == 6721) {
    DispatchSessionMsg<GUID, uint32_t>(message, [&](GUID& guid, uint32_t& duration) {
      m_notify.Notify([&](IMeetingRollCallNotify* n) { n->OnStartQuickRollCall(src, guid, duration); });
    });
  } else if (command == 6722) {
    DispatchSessionMsg<GUID>(message, [&](GUID& guid) {
      m_notify.Notify([&](IMeetingRollCallNotify* n) { n->OnStopQuickRollCall(src, guid); });
    });
  } else if (command == 6723) {
    // The server hands an answer only to the user it names: the local user.
    MeetingDataContainer* data = GetObj();
    MeetingUserManager* users = data ? data->GetUserManager() : nullptr;
    const uint32_t dst = users ? users->GetLocalUserID() : 0;
    DispatchSessionMsg<GUID>(message, [&](GUID& guid) {
      m_notify.Notify([&](IMeetingRollCallNotify* n) { n->OnAckQuickRollCall(src, dst, guid); });
    });
  }
}

}  // namespace meetingcore
