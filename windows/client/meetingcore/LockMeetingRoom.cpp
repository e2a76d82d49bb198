/*
 * Turns lock and knock requests into outgoing room messages and passes incoming knocks to the
 * registered listeners. Locking goes through the room's state command with a changed copy of the
 * room record, while the answer to a knock goes out as a protocol message. The room and the data
 * container are looked up at the time of the call, so nothing is sent while one that is needed is
 * absent.
 */
#include "windows/client/meetingcore/LockMeetingRoom.h"

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/RoomStateProtocol.h"

namespace meetingcore {

namespace {

using Room = commonutil::ObjContainer<MeetingRoom>;
using Data = commonutil::ObjContainer<MeetingDataContainer>;

// The stored room state with Lock set, through the room's own state command.
void SetLock(MeetingDataContainer* data, MeetingRoom* room, uint8_t lock) {
  MeetingConfig* config = data ? data->GetMeetingConfig() : nullptr;
  // The request is dropped quietly here; LockRoom and UnlockRoom return nothing that would tell
  // the caller.
  if (!config || !room) return;
  RoomInfo info = *config->ReadRoomInfo();
  // The change is made to a copy, so this step leaves the stored record alone.
  info.bLock = lock;
  room->SetRoomInfoState(kRoomLock, info);
}

}  // namespace

void MeetingRoom::LockMeetingRoom::LockRoom() {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::LockMeetingRoom::LockRoom");
  SetLock(Data::GetObj(), Room::GetObj(), 1);
}

void MeetingRoom::LockMeetingRoom::UnlockRoom() {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::LockMeetingRoom::UnlockRoom");
  SetLock(Data::GetObj(), Room::GetObj(), 0);
}

bool MeetingRoom::LockMeetingRoom::AllowKnockUser(uint32_t userId) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::LockMeetingRoom::AllowKnockUser");
  MeetingDataContainer* data = Data::GetObj();
  // The last argument is the verdict, 1 to admit and 0 in DisallowKnockUser to refuse.
  return data && data->SendProtocolMsg(&MeetingServerProtocol::WriteKnockUserAllow, userId, int32_t(1));
}

bool MeetingRoom::LockMeetingRoom::DisallowKnockUser(uint32_t userId) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::LockMeetingRoom::DisallowKnockUser");
  MeetingDataContainer* data = Data::GetObj();
  return data && data->SendProtocolMsg(&MeetingServerProtocol::WriteKnockUserAllow, userId, int32_t(0));
}

void MeetingRoom::LockMeetingRoom::OnRoomMessage(uint32_t command, uint32_t,
                                                 const std::shared_ptr<SessionMsg>& message) {
  if (command != 6604) return;
  DispatchSessionMsg<uint32_t, std::wstring, std::wstring, int32_t>(
      message, [this](uint32_t& user, std::wstring& display, std::wstring& nick, int32_t& online) {
        m_notify.Notify([&](ILockMeetingRoomNotify* n) { n->OnKnockUserNotify(user, display, nick, online); });
      });
}

}  // namespace meetingcore
