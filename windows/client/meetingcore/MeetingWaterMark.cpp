/*
 * Sends the watermark question, answer and setting through the room's data container, and turns
 * incoming room messages into observer callbacks. The send methods return false when GetObj()
 * gives no container; otherwise the result is that of SendProtocolMsg. OnRoomMessage is the
 * inbound half and ignores other command numbers.
 */
#include "windows/client/meetingcore/MeetingWaterMark.h"

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/RoomStateProtocol.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace meetingcore {

bool MeetingRoom::MeetingWaterMark::QueryWaterMarkAbility(uint32_t srcUserId) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingWaterMark::QueryWaterMarkAbility");
  MeetingDataContainer* data = GetObj();
  return data && data->SendProtocolMsg(&MeetingServerProtocol::WriteUserCmd6748, srcUserId);
}

bool MeetingRoom::MeetingWaterMark::WaterMarkAbilityAck(uint32_t srcUserId, uint32_t dstUserId) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingWaterMark::WaterMarkAbilityAck");
  MeetingDataContainer* data = GetObj();
  return data && data->SendProtocolMsg(&MeetingServerProtocol::WriteUserCmd6749, srcUserId, dstUserId);
}

bool MeetingRoom::MeetingWaterMark::SetWaterMark(uint32_t state, uint32_t timer) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingWaterMark::SetWaterMark");
  MeetingDataContainer* data = GetObj();
  // Both values go out signed, matching the int32_t pair that OnRoomMessage reads back; a timer of
  // 4294967295 is sent as -1.
  return data && data->SendProtocolMsg(&MeetingServerProtocol::WriteWaterMarkState, int32_t(state), int32_t(timer));
}

void MeetingRoom::MeetingWaterMark::OnRoomMessage(uint32_t command, uint32_t src,
                                                  const std::shared_ptr<SessionMsg>& message) {
  // The question and the answer need just the sender's id, so message is not looked at for these
  // two commands.
  if (command == 6748) {
    m_notify.Notify([&](IMeetingWaterMarkNotify* n) { n->OnQueryWaterMarkAbility(src); });
  } else if (command == 6749) {
    m_notify.Notify([&](IMeetingWaterMarkNotify* n) { n->OnWaterMarkAbilityAck(src); });
  } else if (command == 6619) {
    // The room-data notice's inner message 6750, as the room hands it on.
    DispatchSessionMsg<int32_t, int32_t>(message, [this](int32_t& state, int32_t& timer) {
      // The lambdas hold references to the message's values, so observers must be called before
      // the dispatch returns.
      m_notify.Notify([&](IMeetingWaterMarkNotify* n) { n->OnWaterMarkState(state, timer); });
    });
  }
}

}  // namespace meetingcore
