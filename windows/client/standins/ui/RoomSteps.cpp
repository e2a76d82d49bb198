#include "windows/client/standins/ui/RoomSteps.h"

#include <cstdlib>

#include "base/charset.h"
#include "windows/client/meetingcore/IMeetingControlAction.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/RoomStateProtocol.h"
#include "windows/client/standins/ui/UiRecord.h"

namespace uistandins {

namespace {

// The room's action indexes of the actions these steps use.
constexpr int kControlAction = 2;
constexpr int kMessageAction = 9;

uint32_t Number(const std::string& text) { return uint32_t(std::strtoul(text.c_str(), nullptr, 10)); }

std::string Utf8(const std::wstring& text) { return WBASELIB::WideToUtf8String(text.c_str()); }

}  // namespace

meetingcore::MeetingRoom* RoomOf(meetingcore::IMeetingApplication* meeting) {
  auto* application = dynamic_cast<meetingcore::MeetingApplication*>(meeting);
  return application ? application->Room() : nullptr;
}

bool RoomStarted(meetingcore::MeetingRoom* room) { return room && room->GetAction(kMessageAction) != nullptr; }

bool RunRoomStep(meetingcore::MeetingRoom* room, const UiStep& step, bool* sent) {
  const std::vector<std::string>& args = step.args;
  *sent = false;
  if (step.verb == "chat" && args.size() >= 2) {
    auto* chat = dynamic_cast<meetingcore::IMeetingMessageAction*>(room->GetAction(kMessageAction));
    meetingcore::MeetingDataContainer* data = room->GetObj();
    meetingcore::MeetingUserManager* users = data ? data->GetUserManager() : nullptr;
    std::string text = args[1];
    for (size_t i = 2; i < args.size(); ++i) text += " " + args[i];
    meetingcore::ChatMsgInfo message;
    message.dwSrcUserID = users ? users->GetLocalUserID() : 0;
    message.dwDstUserID = Number(args[0]);
    message.strText = WBASELIB::Utf8ToWideString(text);
    *sent = chat && chat->SendChatMsg(message);
  } else if (step.verb == "lock" && args.size() == 1) {
    meetingcore::RoomInfo info;
    info.bLock = uint8_t(Number(args[0]));
    room->SetRoomInfoState(meetingcore::kRoomLock, info);
    *sent = true;
  } else if (step.verb == "data" && args.size() == 2) {
    room->SetRoomUserDataState(Number(args[0]), uint8_t(Number(args[1])));
    *sent = true;
  } else if (step.verb == "mute" && args.size() == 2) {
    room->SetRoomUserOutMuteState(Number(args[0]), uint8_t(Number(args[1])));
    *sent = true;
  } else if (step.verb == "mute-all" && args.empty()) {
    auto* control = dynamic_cast<meetingcore::IMeetingControlAction*>(room->GetAction(kControlAction));
    *sent = control && control->MeetingSilent();
  } else {
    return false;
  }
  return true;
}

void RoomRecorder::Watch(meetingcore::MeetingRoom* room) {
  Stop();
  m_room = room;
  if (!room) return;
  room->AddNotify(this);
  if (auto* chat = dynamic_cast<meetingcore::IMeetingMessageAction*>(room->GetAction(kMessageAction)))
    chat->AddNotify(this);
  if (auto* control = dynamic_cast<meetingcore::IMeetingControlAction*>(room->GetAction(kControlAction)))
    control->AddNotify(this);
}

void RoomRecorder::Stop() {
  if (!m_room) return;
  m_room->RemoveNotify(this);
  if (auto* chat = dynamic_cast<meetingcore::IMeetingMessageAction*>(m_room->GetAction(kMessageAction)))
    chat->RemoveNotify(this);
  if (auto* control = dynamic_cast<meetingcore::IMeetingControlAction*>(m_room->GetAction(kControlAction)))
    control->RemoveNotify(this);
  m_room = nullptr;
}

void RoomRecorder::OnMeetingStarted(int started) { Record("inside.OnMeetingStarted " + std::to_string(started)); }

void RoomRecorder::OnRoomInfoState(uint32_t userId, uint32_t flags, const meetingcore::RoomInfo& room) {
  char line[96];
  std::snprintf(line, sizeof line, "inside.OnRoomInfoState %u 0x%x Lock %d", userId, flags, int(room.bLock));
  Record(line);
}

void RoomRecorder::OnUserEnter(const std::list<meetingcore::RoomUserInfo>& users) {
  std::string line = "inside.OnUserEnter";
  for (const auto& user : users) line += " " + std::to_string(user.dwUserID);
  Record(line);
}

void RoomRecorder::OnUserLeave(uint32_t userId) { Record("inside.OnUserLeave " + std::to_string(userId)); }

void RoomRecorder::OnUserState(uint32_t flags, const meetingcore::RoomUserInfo& user) {
  char line[128];
  std::snprintf(line, sizeof line, "inside.OnUserState 0x%x %u data %d outmute %d", flags, user.dwUserID,
                int(user.bDataState), int(user.bAudioOutMute));
  Record(line);
}

void RoomRecorder::OnMeetingSessionClosed() { Record("inside.OnMeetingSessionClosed"); }

void RoomRecorder::OnChatMsg(const meetingcore::ChatMsgInfo& chat) {
  Record("inside.OnChatMsg " + std::to_string(chat.dwSrcUserID) + " " + std::to_string(chat.dwDstUserID) + " text " +
         Utf8(chat.strText));
}

}  // namespace uistandins

namespace uistandins {

void RoomRecorder::OnSilentNotify(uint32_t srcUserId) { Record("inside.OnSilentNotify " + std::to_string(srcUserId)); }

}  // namespace uistandins
