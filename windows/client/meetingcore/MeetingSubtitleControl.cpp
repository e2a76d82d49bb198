/*
 * Sends the caption start and stop commands through the data container and turns the room's 6615
 * and 6650 messages into listener calls. It keeps no caption between calls, and a send notifies no
 * listener by itself: they hear of a caption only when a routed message reaches OnRoomMessage.
 */
#include "windows/client/meetingcore/MeetingSubtitleControl.h"

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/RoomStateProtocol.h"

namespace meetingcore {

bool MeetingRoom::MeetingSubtitleControl::StartSubtitle(const std::list<uint32_t>& users,
                                                         const MeetingSubtitle& caption) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingSubtitleControl::StartSubtitle");
  MeetingDataContainer* data = GetObj();
  // False without a container; otherwise the send's own result.
  return data && data->SendProtocolMsg(&MeetingServerProtocol::WriteMeetingChar, users, caption);
}

bool MeetingRoom::MeetingSubtitleControl::StopSubtitle() {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingSubtitleControl::StopSubtitle");
  MeetingDataContainer* data = GetObj();
  return data && data->SendProtocolMsg(&MeetingServerProtocol::WriteMeetingCharClose);
}

void MeetingRoom::MeetingSubtitleControl::OnRoomMessage(uint32_t command, uint32_t,
                                                        const std::shared_ptr<SessionMsg>& message) {
  if (command == 6615) {
    DispatchSessionMsg<MeetingSubtitle>(message, [this](MeetingSubtitle& caption) {
      m_notify.Notify([&](IMeetingSubtitleNotify* n) { n->OnSubtitle(caption); });
    });
  } else if (command == 6650) {
    // The payload is not looked at, so 6650 closes the caption even with a null message.
    m_notify.Notify([](IMeetingSubtitleNotify* n) { n->OnSubtitleClose(); });
  }
}

}  // namespace meetingcore
