/*
 * Carries camera control between terminals: the four send methods pass a writer function and its
 * arguments to the room's data container, and OnRoomMessage unpacks the incoming sub-messages for
 * the observers. Sending reports false when there is no container. Nothing is stored here, so a
 * query and its later answer are not matched up; an observer has the sender's id alone to tell
 * whose settings arrived.
 */
#include "windows/client/meetingcore/PTZCameraControlAction.h"

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace meetingcore {

namespace Proto = MeetingServerProtocol;

// The command is a byte here but reaches observers as a uint32_t, because 6702 is unpacked with a
// 32-bit control value followed by a byte for the camera.
bool MeetingRoom::MeetingPTZCameraControl::ControlCamera(uint32_t srcUserId, uint32_t dstUserId, uint8_t command,
                                                         uint8_t cameraId) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingPTZCameraControl::ControlCamera");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteControlCamera, srcUserId, dstUserId, command, cameraId);
}

bool MeetingRoom::MeetingPTZCameraControl::QueryCameraParam(uint32_t srcUserId, uint32_t dstUserId) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingPTZCameraControl::QueryCameraParam");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteCameraParamReq, srcUserId, dstUserId);
}

bool MeetingRoom::MeetingPTZCameraControl::SendCameraParam(uint32_t srcUserId, uint32_t dstUserId,
                                                           const std::list<RemotePTZCameraParam>& cameras) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingPTZCameraControl::SendCameraParam");
  // The whole list goes in one message, and an empty list is passed on like any other.
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteCameraParamRep, srcUserId, dstUserId, cameras);
}

bool MeetingRoom::MeetingPTZCameraControl::SetCameraParam(uint32_t srcUserId, uint32_t dstUserId,
                                                          const RemotePTZCameraParam& camera) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingPTZCameraControl::SetCameraParam");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteSetCameraParam, srcUserId, dstUserId, camera);
}

void MeetingRoom::MeetingPTZCameraControl::OnRoomMessage(uint32_t command, uint32_t src,
                                                         const std::shared_ptr<SessionMsg>& message) {
  // The payload types named in each case must match what the parser for that command stored, since
  // DispatchSessionMsg is given them explicitly.
  switch (command) {
    case 6702:
      DispatchSessionMsg<uint32_t, uint8_t>(message, [&](uint32_t& control, uint8_t& camera) {
        m_notify.Notify([&](IMeetingPTZCameraControlNotify* n) { n->OnControlCamera(src, control, camera); });
      });
      return;
    // A query has no payload to unpack; the sender's id is enough to answer it.
    case 6708: m_notify.Notify([&](IMeetingPTZCameraControlNotify* n) { n->OnQueryCameraParam(src); }); return;
    case 6709:
      // The list is handed on by reference into the message, so an observer that needs it later
      // has to copy it.
      DispatchSessionMsg<std::list<RemotePTZCameraParam>>(message, [&](auto& cameras) {
        m_notify.Notify([&](IMeetingPTZCameraControlNotify* n) { n->OnRecvCameraParam(src, cameras); });
      });
      return;
    case 6710:
      DispatchSessionMsg<RemotePTZCameraParam>(message, [&](RemotePTZCameraParam& camera) {
        m_notify.Notify([&](IMeetingPTZCameraControlNotify* n) { n->OnSetCameraParam(src, camera); });
      });
      return;
    default: return;
  }
}

}  // namespace meetingcore
