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
constexpr int kAudioAction = 15;
constexpr int kVideoAction = 16;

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
  } else if ((step.verb == "vquery" || step.verb == "aquery") && args.size() == 1) {
    meetingcore::MeetingUserManager* users = room->GetObj() ? room->GetObj()->GetUserManager() : nullptr;
    const uint32_t self = users ? users->GetLocalUserID() : 0;
    auto* video = dynamic_cast<meetingcore::IMeetingVideoShareAction*>(room->GetAction(kVideoAction));
    auto* audio = dynamic_cast<meetingcore::IMeetingAudioShareAction*>(room->GetAction(kAudioAction));
    *sent = step.verb == "vquery" ? video && video->QueryVideoParam(self, Number(args[0]))
                                  : audio && audio->QueryUserAudioParam(self, Number(args[0]));
  } else if (step.verb == "vset" && args.size() == 5) {
    meetingcore::MeetingUserManager* users = room->GetObj() ? room->GetObj()->GetUserManager() : nullptr;
    auto* video = dynamic_cast<meetingcore::IMeetingVideoShareAction*>(room->GetAction(kVideoAction));
    meetingcore::VideoParam param;
    param.nWidth = int32_t(Number(args[1]));
    param.nHeight = int32_t(Number(args[2]));
    param.nFrameRate = int32_t(Number(args[3]));
    param.nBitrate = int32_t(Number(args[4]));
    *sent = video && video->SetVideoParam(users ? users->GetLocalUserID() : 0, Number(args[0]), param, true);
  } else if ((step.verb == "broad-video" && args.size() == 2) || (step.verb == "broad-audio" && args.size() == 1)) {
    meetingcore::MeetingUserManager* users = room->GetObj() ? room->GetObj()->GetUserManager() : nullptr;
    const uint32_t self = users ? users->GetLocalUserID() : 0;
    auto* video = dynamic_cast<meetingcore::IMeetingVideoShareAction*>(room->GetAction(kVideoAction));
    auto* audio = dynamic_cast<meetingcore::IMeetingAudioShareAction*>(room->GetAction(kAudioAction));
    const bool on = Number(args.back()) == 1;
    if (step.verb == "broad-video" && video) {
      if (on) video->BroadUserVideo(self, uint8_t(Number(args[0])), true);
      else video->StopBroadUserVideo(self, uint8_t(Number(args[0])));
      *sent = true;
    } else if (step.verb == "broad-audio" && audio) {
      if (on) audio->BroadUserAudio(self, true);
      else audio->StopBroadUserAudio(self);
      *sent = true;
    }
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
  if (auto* video = dynamic_cast<meetingcore::IMeetingVideoShareAction*>(room->GetAction(kVideoAction)))
    video->AddNotify(this);
  if (auto* audio = dynamic_cast<meetingcore::IMeetingAudioShareAction*>(room->GetAction(kAudioAction)))
    audio->AddNotify(this);
}

void RoomRecorder::Stop() {
  if (!m_room) return;
  m_room->RemoveNotify(this);
  if (auto* chat = dynamic_cast<meetingcore::IMeetingMessageAction*>(m_room->GetAction(kMessageAction)))
    chat->RemoveNotify(this);
  if (auto* control = dynamic_cast<meetingcore::IMeetingControlAction*>(m_room->GetAction(kControlAction)))
    control->RemoveNotify(this);
  if (auto* video = dynamic_cast<meetingcore::IMeetingVideoShareAction*>(m_room->GetAction(kVideoAction)))
    video->RemoveNotify(this);
  if (auto* audio = dynamic_cast<meetingcore::IMeetingAudioShareAction*>(m_room->GetAction(kAudioAction)))
    audio->RemoveNotify(this);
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

namespace uistandins {

namespace {

std::string Names(const std::list<std::wstring>& names) {
  std::string all;
  for (const std::wstring& name : names) all += (all.empty() ? "" : ",") + Utf8(name);
  return all.empty() ? "-" : all;
}

}  // namespace

void RoomRecorder::OnVideoChannelOpen(uint32_t userId, uint32_t channelId) {
  Record("inside.OnVideoChannelOpen " + std::to_string(userId) + " " + std::to_string(channelId));
}

void RoomRecorder::OnVideoChannelClose(uint32_t userId, uint32_t channelId) {
  Record("inside.OnVideoChannelClose " + std::to_string(userId) + " " + std::to_string(channelId));
}

void RoomRecorder::OnRecvVideoParam(uint32_t srcUserId, const meetingcore::RemoteVideoParam& param) {
  std::list<std::wstring> cameras;
  for (const auto& device : param.lsDevice) cameras.push_back(device.strCapDevice);
  Record("inside.OnRecvVideoParam " + std::to_string(srcUserId) + " cameras " + Names(cameras));
}

void RoomRecorder::OnSetVideoParam(uint32_t srcUserId, const meetingcore::RemoteConfigVideoParam& setting) {
  Record("inside.OnSetVideoParam " + std::to_string(srcUserId) + " " + std::to_string(setting.param.nWidth) + "x" +
         std::to_string(setting.param.nHeight));
}

void RoomRecorder::OnUserAudioOn(uint32_t userId) { Record("inside.OnUserAudioOn " + std::to_string(userId)); }
void RoomRecorder::OnUserAudioOff(uint32_t userId) { Record("inside.OnUserAudioOff " + std::to_string(userId)); }

void RoomRecorder::OnRecvAudioParam(uint32_t srcUserId, const meetingcore::RemoteAudioParam& param) {
  Record("inside.OnRecvAudioParam " + std::to_string(srcUserId) + " capture " + Names(param.lsCapDevice) +
         " playback " + Names(param.lsPlayDevice));
}

void RoomRecorder::OnSetAudioParam(uint32_t srcUserId, const meetingcore::AudioParam& param) {
  Record("inside.OnSetAudioParam " + std::to_string(srcUserId) + " capvol " + std::to_string(param.nCapVolume) +
         " playvol " + std::to_string(param.nPlayVolume));
}

}  // namespace uistandins
