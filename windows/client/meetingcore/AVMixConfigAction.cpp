/*
 * Sends the mixing requests through the room and passes the server's answer on to the registered
 * observers. Requests only report whether they were sent; the parameters themselves arrive later
 * through OnRoomMessage.
 */
#include "windows/client/meetingcore/AVMixConfigAction.h"

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/RoomStateProtocol.h"

namespace meetingcore {

bool MeetingRoom::MeetingAVMixConfig::QueryAVMixParam() {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingAVMixConfig::QueryAVMixParam");
  // Without a room object nothing is sent and the answer is false; the change request below
  // follows the same rule.
  return GetObj() && GetObj()->SendProtocolMsg(&MeetingServerProtocol::WriteAVMixParamReq);
}

bool MeetingRoom::MeetingAVMixConfig::SetAVMixParam(bool enableDefault, const AudioMixParam& audio,
                                                    const VideoMixParam& video) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingAVMixConfig::SetAVMixParam");
  return GetObj() && GetObj()->SendProtocolMsg(&MeetingServerProtocol::WriteSetAVMixParam, enableDefault, audio, video);
}

void MeetingRoom::MeetingAVMixConfig::OnRoomMessage(uint32_t command, uint32_t,
                                                    const std::shared_ptr<SessionMsg>& message) {
  // Other commands are ignored, so a caller need not filter messages first.
  if (command != 6620) return;
  // The template list and the lambda name the same two records in the same order, audio before
  // video, and must be changed together.
  DispatchSessionMsg<AudioMixParam, VideoMixParam>(message, [this](AudioMixParam& audio, VideoMixParam& video) {
    m_notify.Notify([&](IMeetingAVMixConfigNotify* n) { n->OnAVMixParam(audio, video); });
  });
}

}  // namespace meetingcore
