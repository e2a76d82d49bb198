#pragma once
// The participants of one room: the table the member list, the rights checks and every
// audio and video decision read. Records handed out are copies, except the two pointer
// forms, which give the stored record until that participant is removed or the table
// cleared.
//
// Threads: main thread only; no lock.
#include <cstdint>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/ConfRecords.h"

class IUserManager {
 public:
  // -1 when the first id is absent, else 1 when the second is, else CompareUser.
  virtual int32_t CompareUserByID(uint32_t first, uint32_t second) = 0;
  // The member-list order: negative when the first record comes first.
  virtual int32_t CompareUser(const RoomUserInfo& first, const RoomUserInfo& second) = 0;
  virtual void SortUserList(std::vector<RoomUserInfo>* users) = 0;
  virtual void SetUserNodeList(const std::vector<DeptNodeInfo>& nodes) = 0;
  // Collects parts; the part with `last` set replaces the department tree.
  virtual void AddDeptList(const std::vector<DeptNodeInfo>& depts, bool last) = 0;
  virtual bool GetUserNodeList(std::vector<DeptNodeInfo>* out) = 0;
  virtual bool HasDeptList() = 0;
  virtual bool GetDeptList(std::vector<DeptNodeInfo>* out) = 0;
  virtual void SetShowUserTree(bool show) = 0;
  virtual bool GetShowUserTree() = 0;
  virtual bool GetUserTreeNodeList(std::vector<DeptNodeInfo>* out) = 0;
  virtual std::string GetUserTreeNodeID(const RoomUserInfo& user) = 0;
  virtual RoomUserInfo* GetLocalUser() = 0;
  virtual bool GetLocalUser(RoomUserInfo* out) = 0;
  virtual bool GetUserByName(const char* name, RoomUserInfo* out) = 0;
  virtual RoomUserInfo* GetUser(uint32_t dwUserID) = 0;
  virtual bool GetUser(uint32_t dwUserID, RoomUserInfo* out) = 0;
  // Keeps a stored non-zero audio source id when the new record has none; the caller's
  // record gets the stored nick-name form.
  virtual bool ModifyUser(uint32_t dwUserID, RoomUserInfo& user) = 0;
  virtual void RemoveUser(uint32_t dwUserID) = 0;
  // A present id keeps its stored record; the caller's record gets the stored nick-name form.
  virtual void AddUser(RoomUserInfo& user) = 0;
  virtual void ModifyUserOffline(uint32_t dwUserID) = 0;
  virtual uint32_t GetLocalAliasUserID() = 0;
  virtual void SetLocalAliasUserID(uint32_t userId) = 0;
  virtual uint32_t GetLocalUserID() = 0;
  virtual void SetLocalUserID(uint32_t userId) = 0;
  virtual uint32_t GetUserCount() = 0;
  virtual uint32_t GetOnlineCount() = 0;
  // Appends the selection (flags: 1 offline, 2 in group rooms, 4 the local participant
  // too), then sorts the whole sequence.
  virtual void GetUserList(std::vector<RoomUserInfo>* out, uint32_t flags) = 0;
  // The same, limited to one right unless it is 0.
  virtual void GetUserListByRight(std::vector<RoomUserInfo>* out, uint8_t right, uint32_t flags) = 0;
  // Appends online participants whose nick name holds the pattern, right 1 left out; unsorted.
  virtual void SearchUserByNickName(const std::string& pattern, std::vector<RoomUserInfo>* out) = 0;
  virtual bool GetDataUser(RoomUserInfo* out) = 0;
  virtual bool HasDataUser() = 0;
  // Keeps the tree-view flag and the administrator id.
  virtual void Clear() = 0;
  virtual ~IUserManager() = default;
  virtual void ClearRecvVideoState() = 0;
  virtual uint32_t GetAdminUserID() = 0;
  // Sets the participant's audio source id back to 0 (ModifyUser keeps a non-zero one);
  // false when the id is absent.
  virtual bool ResetAudioSourceID(uint32_t dwUserID) = 0;
};
