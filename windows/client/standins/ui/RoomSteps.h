#pragma once
// The meeting room as the stand-in UI modules drive it: the script's room steps (chat,
// lock, data, mute, mute-all) sent through the room and its actions, and the recorder of
// what the room, its chat and its room-control actions tell their observers ("inside.OnChatMsg 5001 5002
// text ..."), so that a test outside the process sees each change.
// Threads: the main thread, which runs the room.
#include <list>
#include <string>

#include "windows/client/meetingcore/IMeetingControlAction.h"
#include "windows/client/meetingcore/IMeetingMessageAction.h"
#include "windows/client/meetingcore/IMeetingStateAction.h"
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
bool RunRoomStep(meetingcore::MeetingRoom* room, const UiStep& step, bool* sent);

class RoomRecorder final : public meetingcore::IMeetingStateNotify,
                           public meetingcore::IMeetingMessageNotify,
                           public meetingcore::IMeetingControlNotify {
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

 private:
  meetingcore::MeetingRoom* m_room = nullptr;
};

}  // namespace uistandins
