#pragma once
// The participant table of one joined meeting: the local user, the other participants
// by user id (terminal users, type modulo 10 equal to 6, apart), the room's offline
// users and the department lists. The meeting room fills it from the login result and
// the user replies; every record is copied in and out by value.
//
// Threads: the meeting room changes the table on the meeting pump's thread; media
// components and other threads read it. m_lock (a recursive lock, the first member)
// guards everything and is taken by every operation but InsertUser. The operations that
// answer a pointer into the table (GetLocalUser, FindUserPtr, FindOfflineUser,
// GetUserMap, FindUser, FindTerminalUser, GetTerminalUserMap) are for the meeting pump's thread only, or for
// a caller that holds GetLock() while it reads; other threads use the copy getters
// (GetUser, GetOfflineUser, GetDataUser, GetUserInfo, CopyUser) and the counts.
#include <cstdint>
#include <list>
#include <map>

#include "base/WLock.h"
#include "windows/client/meetingcore/RoomLoginRecords.h"
#include "windows/client/meetingcore/RoomRecords.h"

namespace meetingcore {

using RoomUserMap = std::map<uint32_t, RoomUserInfo>;

class IUserManager {
 public:
  virtual ~IUserManager() = default;
  virtual void SetLocalUser(const RoomUserInfo& user) = 0;
  virtual void SetDeptNodeList(const std::list<DeptNodeInfo>& list) = 0;
  virtual void SetDeptList(const std::list<DeptNodeInfo>& list) = 0;
  virtual void UpdateDeptList(const std::list<DeptNodeInfo>& list) = 0;
  // Neither the local user nor a terminal user is added; an id already held keeps its
  // record (ModifyUser replaces it).
  virtual void AddUser(const RoomUserInfo& user) = 0;
  virtual void AddOfflineUser(const RoomUserInfo& user) = 0;
  virtual void RemoveUser(uint32_t userId) = 0;
  // The local user, a participant or a terminal user; an unknown id changes nothing.
  virtual bool ModifyUser(uint32_t userId, const RoomUserInfo& user) = 0;
  // False when the user is unknown.
  virtual bool SetUserAudioState(uint32_t userId, uint8_t state) = 0;
  virtual bool SetUserVideoState(uint32_t userId, uint8_t channelId, uint8_t state) = 0;
  virtual bool SetUserVideoRecv(uint32_t userId, uint8_t channelId, uint8_t value) = 0;
  virtual uint32_t GetLocalUserID() = 0;
  // Meeting pump's thread only: a pointer into the table.
  virtual RoomUserInfo* GetLocalUser() = 0;
  // Meeting pump's thread only: 0 or the local id gives the local user.
  virtual RoomUserInfo* FindUserPtr(uint32_t userId) = 0;
  // A heap copy of the local user (0 or its id) or a participant, given back with
  // FreeUser; false, nothing made, for an unknown id.
  virtual bool GetUser(uint32_t userId, RoomUserInfo** out) = 0;
  // Meeting pump's thread only.
  virtual RoomUserInfo* FindOfflineUser(uint32_t userId) = 0;
  virtual bool GetOfflineUser(uint32_t userId, RoomUserInfo** out) = 0;
  // Meeting pump's thread only: the table itself.
  virtual RoomUserMap* GetUserMap() = 0;
  // Participants plus the local user.
  virtual int GetUserCount() = 0;
  // Online participants (state 0) plus the local user.
  virtual int GetOnlineCount() = 0;
  // A heap copy of the first participant (in id order) holding the data right.
  virtual bool GetDataUser(RoomUserInfo** out) = 0;
  virtual bool HasDataUser() = 0;
  // Id 0: whether the local user is of that type; else whether the id is a terminal
  // user, and of that type unless the type is 0.
  virtual bool IsTerminalUser(uint32_t userId, int32_t terminalType) = 0;
  // Empties the participants and the offline users; the local user, the terminal users
  // and the lists stay.
  virtual void Clear() = 0;
  virtual void FreeUser(RoomUserInfo* user) = 0;
};

class MeetingUserManager final : public IUserManager {
 public:
  MeetingUserManager() = default;
  ~MeetingUserManager() override;
  MeetingUserManager(const MeetingUserManager&) = delete;
  MeetingUserManager& operator=(const MeetingUserManager&) = delete;

  void SetLocalUser(const RoomUserInfo& user) override;
  void SetDeptNodeList(const std::list<DeptNodeInfo>& list) override;
  void SetDeptList(const std::list<DeptNodeInfo>& list) override;
  void UpdateDeptList(const std::list<DeptNodeInfo>& list) override;
  void AddUser(const RoomUserInfo& user) override;
  void AddOfflineUser(const RoomUserInfo& user) override;
  void RemoveUser(uint32_t userId) override;
  bool ModifyUser(uint32_t userId, const RoomUserInfo& user) override;
  bool SetUserAudioState(uint32_t userId, uint8_t state) override;
  bool SetUserVideoState(uint32_t userId, uint8_t channelId, uint8_t state) override;
  bool SetUserVideoRecv(uint32_t userId, uint8_t channelId, uint8_t value) override;
  uint32_t GetLocalUserID() override;
  RoomUserInfo* GetLocalUser() override;
  RoomUserInfo* FindUserPtr(uint32_t userId) override;
  bool GetUser(uint32_t userId, RoomUserInfo** out) override;
  RoomUserInfo* FindOfflineUser(uint32_t userId) override;
  bool GetOfflineUser(uint32_t userId, RoomUserInfo** out) override;
  RoomUserMap* GetUserMap() override;
  int GetUserCount() override;
  int GetOnlineCount() override;
  bool GetDataUser(RoomUserInfo** out) override;
  bool HasDataUser() override;
  bool IsTerminalUser(uint32_t userId, int32_t terminalType) override;
  void Clear() override;
  void FreeUser(RoomUserInfo* user) override;

  // Meeting pump's thread only: 0 or the local id gives the local user, then a
  // participant, then a terminal user; null when unknown.
  RoomUserInfo* FindUser(uint32_t userId);
  // Meeting pump's thread only: the local user (0 or its id) or a terminal user.
  RoomUserInfo* FindTerminalUser(uint32_t userId);
  // As FindUser, copied into *out under the lock; false when unknown.
  bool CopyUser(uint32_t userId, RoomUserInfo* out);
  // The local id copies the local user out. Any other id is taken out of the table:
  // copied into *out, then erased from the participants or the terminal users.
  bool GetUserInfo(uint32_t userId, RoomUserInfo* out);
  // Inserts a copy under its id and answers the stored record; an id already held keeps
  // its record, which is answered. Takes no lock: the caller holds GetLock().
  static RoomUserInfo* InsertUser(RoomUserMap* map, const RoomUserInfo& user);
  // Meeting pump's thread only, under GetLock(): the terminal users, which the meeting
  // room fills with InsertUser.
  RoomUserMap* GetTerminalUserMap() { return &m_terminalUsers; }

  // The names the meeting room uses for the same operations.
  bool UpdateUser(const RoomUserInfo& user) { return ModifyUser(user.dwUserID, user); }
  // Under GetLock(): the user is added to the terminal users, as the room's second table.
  RoomUserInfo* AddUserToSecondMap(const RoomUserInfo& user) { return InsertUser(&m_terminalUsers, user); }

  WBASELIB::WLock* GetLock() { return &m_lock; }

 private:
  // Under m_lock: the local user or a participant (null when neither).
  RoomUserInfo* FindLocalOrUser(uint32_t userId);

  WBASELIB::WLock m_lock;
  RoomUserInfo m_localUser;              // guarded by m_lock
  std::list<DeptNodeInfo> m_deptNodes;   // guarded by m_lock
  std::list<DeptNodeInfo> m_depts;       // guarded by m_lock
  RoomUserMap m_users;                   // guarded by m_lock
  RoomUserMap m_terminalUsers;           // guarded by m_lock
  RoomUserMap m_offlineUsers;            // guarded by m_lock
};

}  // namespace meetingcore
