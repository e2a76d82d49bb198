#pragma once
// Group rooms of the main meeting: creating, filling and closing them and calling users
// back (6523 to 6526), the server's group-room notices (6623 to 6626), and, while this
// terminal sits in a group room, the main meeting's own notices (users, states, kicks,
// closure, chat, knocks), which update the main meeting's user records and reach the
// main-room observers. Moving this terminal between rooms is the shell's.
//
// Threads: the application pump's thread, as the room; observer lists guard themselves.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "base/NotifyList.h"
#include "windows/client/meetingcore/ChatRecords.h"
#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"
#include "windows/client/meetingcore/RoomRecords.h"

namespace meetingcore {

class IGroupMeetingNotify : public INotify {
 public:
  virtual void OnGroupRoomInfo(const std::list<GroupRoomInfo>& /*rooms*/) {}
  virtual void OnGroupRoomUnused() {}  // keeps the slot; never called
  virtual void OnGroupRoomInvite(uint32_t /*srcUserId*/, const GroupRoomInfo& /*room*/, uint8_t /*right*/) {}
  virtual void OnEnterMainRoom(uint32_t /*userId*/) {}
  virtual void OnGroupRoomClose(const std::list<uint32_t>& /*roomIds*/) {}
};

// The main meeting as a terminal in one of its group rooms sees it.
class IMainMeetingNotify : public INotify {
 public:
  virtual void OnMainMeetingUserEnter(const std::list<RoomUserInfo>& /*users*/) {}
  virtual void OnMainMeetingUserLeave(uint32_t /*userId*/) {}
  virtual void OnMainMeetingUserState(uint32_t /*flags*/, const RoomUserInfo& /*user*/) {}
  virtual void OnMainMeetingUserKicked(uint32_t /*userId*/) {}
  virtual void OnMainMeetingClosed(int32_t /*reason*/, const std::wstring& /*description*/) {}
  virtual void OnMainMeetingChat(const ChatMsgInfo& /*chat*/) {}
  virtual void OnMainMeetingUnused() {}  // keeps the slot; never called
  virtual void OnMainMeetingKnock(uint32_t /*userId*/, const std::wstring& /*displayName*/,
                                  const std::wstring& /*nickName*/, int32_t /*online*/) {}
};

class IGroupMeetingAction : public IObservedAction<IGroupMeetingNotify> {
 public:
  virtual bool CreateGroupRoom(const std::list<GroupRoomInfo>& rooms) = 0;
  // userRights: user id to the right the user has in the room.
  virtual bool EnterGroupRoom(uint32_t roomId, const std::map<uint32_t, uint8_t>& userRights) = 0;
  virtual bool EnterMainRoom(const std::list<uint32_t>& userIds) = 0;
  virtual bool CloseGroupRoom(const std::list<uint32_t>& roomIds) = 0;
  virtual void AddMainMeetingNotify(IMainMeetingNotify* notify) = 0;
  virtual void RemoveMainMeetingNotify(IMainMeetingNotify* notify) = 0;
  virtual void ClearMainMeetingNotify() = 0;
};

// The room's main-room handler: it hands this object the seven main-meeting commands.
class MeetingRoom::GroupMeeting final : public RoomAction<IGroupMeetingAction> {
 public:
  using RoomAction::RoomAction;
  bool CreateGroupRoom(const std::list<GroupRoomInfo>& rooms) override;
  bool EnterGroupRoom(uint32_t roomId, const std::map<uint32_t, uint8_t>& userRights) override;
  bool EnterMainRoom(const std::list<uint32_t>& userIds) override;
  bool CloseGroupRoom(const std::list<uint32_t>& roomIds) override;
  void AddMainMeetingNotify(IMainMeetingNotify* notify) override { m_mainNotify.Add(notify); }
  void RemoveMainMeetingNotify(IMainMeetingNotify* notify) override { m_mainNotify.Remove(notify); }
  void ClearMainMeetingNotify() override { m_mainNotify.Clear(); }

  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);
  // One command of the main meeting's session (6602, 6604 to 6607, 6609, 6612).
  void OnMainMeetingMessage(uint32_t command, const std::shared_ptr<SessionMsg>& message);

 private:
  MeetingDataContainer* MainMeeting();
  void OnMainMeetingUserEnter(std::list<RoomUserInfo>& users, std::list<RoomUserInfo>& terminals,
                              std::map<uint32_t, PermissionList>& permissions);
  void OnMainMeetingUserLeave(uint32_t userId);
  void OnMainMeetingUserState(uint32_t flags, RoomUserInfo& incoming);

  WBASELIB::NotifyList<IMainMeetingNotify> m_mainNotify;
};

}  // namespace meetingcore
