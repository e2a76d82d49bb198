#pragma once
// The meeting room as the stand-in UI modules drive it: the script's room steps (chat,
// lock, data, mute, mute-all, the video and audio steps) sent through the room and its
// actions, and the recorder of what the room, its chat, room-control, video and audio
// actions tell their observers ("inside.OnChatMsg 5001 5002
// text ..."), so that a test outside the process sees each change.
// Threads: the main thread, which runs the room.
#include <list>
#include <string>

#include "windows/client/meetingcore/IMeetingControlAction.h"
#include "windows/client/meetingcore/IMeetingMessageAction.h"
#include "windows/client/meetingcore/IMeetingStateAction.h"
#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/standins/ui/UiScript.h"

namespace meetingcore {
class MeetingRoom;
class IMeetingApplication;
}  // namespace meetingcore

namespace uistandins {

// The meeting's room; null for a meeting of another kind.
meetingcore::MeetingRoom* RoomOf(meetingcore::IMeetingApplication* meeting);
// Whether the room was started (its actions exist).
bool RoomStarted(meetingcore::MeetingRoom* room);

// False when the step is not a room step; *sent tells whether it went out.
//   chat USER TEXT...    a chat to USER (0: everyone), the text as UTF-8
//   lock 0|1             the room's lock
//   data USER STATE      a user's data state
//   mute USER 0|1        a user's sound to the room muted (the chair's mute)
//   mute-all             every user muted
//   vquery USER, aquery USER          another member's video and audio parameters asked for
//   vset USER W H FPS BPS             another member's video parameters set
//   broad-video MEDIA 0|1, broad-audio 0|1   the local user's broadcast (0 stops it)
bool RunRoomStep(meetingcore::MeetingRoom* room, const UiStep& step, bool* sent);

class RoomRecorder final : public meetingcore::IMeetingStateNotify,
                           public meetingcore::IMeetingMessageNotify,
                           public meetingcore::IMeetingControlNotify,
                           public meetingcore::IMeetingVideoShareNotify,
                           public meetingcore::IMeetingAudioShareNotify {
 public:
  // Watches the room, its chat and its room-control actions; Stop before the room's
  // actions go.
  void Watch(meetingcore::MeetingRoom* room);
  void Stop();

  void OnMeetingStarted(int started) override;
  void OnRoomInfoState(uint32_t userId, uint32_t flags, const meetingcore::RoomInfo& room) override;
  void OnUserEnter(const std::list<meetingcore::RoomUserInfo>& users) override;
  void OnUserLeave(uint32_t userId) override;
  void OnUserState(uint32_t flags, const meetingcore::RoomUserInfo& user) override;
  void OnMeetingSessionClosed() override;
  void OnChatMsg(const meetingcore::ChatMsgInfo& chat) override;
  void OnSilentNotify(uint32_t srcUserId) override;
  void OnVideoChannelOpen(uint32_t userId, uint32_t channelId) override;
  void OnVideoChannelClose(uint32_t userId, uint32_t channelId) override;
  void OnRecvVideoParam(uint32_t srcUserId, const meetingcore::RemoteVideoParam& param) override;
  void OnSetVideoParam(uint32_t srcUserId, const meetingcore::RemoteConfigVideoParam& setting) override;
  void OnUserAudioOn(uint32_t userId) override;
  void OnUserAudioOff(uint32_t userId) override;
  void OnRecvAudioParam(uint32_t srcUserId, const meetingcore::RemoteAudioParam& param) override;
  void OnSetAudioParam(uint32_t srcUserId, const meetingcore::AudioParam& param) override;

 private:
  meetingcore::MeetingRoom* m_room = nullptr;
};

}  // namespace uistandins
