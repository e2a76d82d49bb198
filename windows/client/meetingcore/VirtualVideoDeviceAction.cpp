/*
 * Sends a request to switch the virtual video device to another user, and passes such requests
 * from others to the registered observers.
 */
#include "windows/client/meetingcore/VirtualVideoDeviceAction.h"

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace meetingcore {

bool MeetingRoom::VirtualVideoDevice::SetVirtualVideoDev(uint32_t srcUserId, uint32_t dstUserId, int32_t device) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::VirtualVideoDevice::SetVirtualVideoDev");
  // Without a room object the answer is false and nothing is sent.
  return GetObj() && GetObj()->SendProtocolMsg(&MeetingServerProtocol::WriteSetVVDev, srcUserId, dstUserId, device);
}

void MeetingRoom::VirtualVideoDevice::OnRoomMessage(uint32_t command, uint32_t src,
                                                    const std::shared_ptr<SessionMsg>& message) {
  // Other commands are ignored here; for 6707 the payload is a single integer, passed on unchanged
  // with the sender's id.
  if (command != 6707) return;
  DispatchSessionMsg<int32_t>(message, [&](int32_t& device) {
    m_notify.Notify([&](IVirtualVideoDeviceNotify* n) { n->OnSetVirtualVideoDev(src, device); });
  });
}

}  // namespace meetingcore
