/*
 * Sends the command that silences the room on the local user's behalf and passes the server's
 * notice about it to the registered listeners.
 */
#include "windows/client/meetingcore/MeetingControl.h"

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/RoomStateProtocol.h"

namespace meetingcore {

// Answers false without a container or participant table, because the command has to carry the
// local user's ID.
bool MeetingRoom::MeetingControl::MeetingSilent() {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingControl::MeetingSilent");
  MeetingDataContainer* data = GetObj();
  MeetingUserManager* users = data ? data->GetUserManager() : nullptr;
  if (!users) return false;
  return data->SendProtocolMsg(&MeetingServerProtocol::WriteCmdSilent, users->GetLocalUserID());
}

void MeetingRoom::MeetingControl::OnRoomMessage(uint32_t command, uint32_t, const std::shared_ptr<SessionMsg>& message) {
  if (command != 6614) return;
  // The message body holds one number, the source user, which listeners receive unchanged.
  DispatchSessionMsg<uint32_t>(message, [this](uint32_t& source) {
    m_notify.Notify([&](IMeetingControlNotify* n) { n->OnSilentNotify(source); });
  });
}

}  // namespace meetingcore
