/*
 * Stores the participant records by value and keeps a few special ids beside them, so those roles
 * are found without a scan. AddUser and ModifyUser watch the records passing through and update
 * the data-holder id; a change made through the pointer from GetUser bypasses that. Lists are
 * handed out as copies, with the local participant first, so SetLocalUserID has to run before
 * sorting for that to work.
 */
#pragma once
// The participant table of one room: participants by id (ascending), the local, alias,
// data-holder and last administrator ids, and the node and department trees. The data
// container embeds two: the current room and the kept main room. Copyable whole.
//
// Threads: main thread only; no lock.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/IUserManager.h"

class CUserManager : public IUserManager {
 public:
  CUserManager() = default;
  CUserManager(const CUserManager&) = default;
  // Copies share nothing, but assigning over a table makes pointers earlier taken from it with
  // GetUser unusable.
  CUserManager& operator=(const CUserManager&) = default;

  int32_t CompareUserByID(uint32_t first, uint32_t second) override;
  int32_t CompareUser(const RoomUserInfo& first, const RoomUserInfo& second) override;
  void SortUserList(std::vector<RoomUserInfo>* users) override;
  void SetUserNodeList(const std::vector<DeptNodeInfo>& nodes) override;
  void AddDeptList(const std::vector<DeptNodeInfo>& depts, bool last) override;
  bool GetUserNodeList(std::vector<DeptNodeInfo>* out) override;
  bool HasDeptList() override;
  bool GetDeptList(std::vector<DeptNodeInfo>* out) override;
  void SetShowUserTree(bool show) override;
  bool GetShowUserTree() override;
  bool GetUserTreeNodeList(std::vector<DeptNodeInfo>* out) override;
  std::string GetUserTreeNodeID(const RoomUserInfo& user) override;
  RoomUserInfo* GetLocalUser() override;
  bool GetLocalUser(RoomUserInfo* out) override;
  bool GetUserByName(const char* name, RoomUserInfo* out) override;
  RoomUserInfo* GetUser(uint32_t dwUserID) override;
  bool GetUser(uint32_t dwUserID, RoomUserInfo* out) override;
  bool ModifyUser(uint32_t dwUserID, RoomUserInfo& user) override;
  void RemoveUser(uint32_t dwUserID) override;
  void AddUser(RoomUserInfo& user) override;
  void ModifyUserOffline(uint32_t dwUserID) override;
  uint32_t GetLocalAliasUserID() override;
  void SetLocalAliasUserID(uint32_t userId) override;
  uint32_t GetLocalUserID() override;
  void SetLocalUserID(uint32_t userId) override;
  uint32_t GetUserCount() override;
  uint32_t GetOnlineCount() override;
  void GetUserList(std::vector<RoomUserInfo>* out, uint32_t flags) override;
  void GetUserListByRight(std::vector<RoomUserInfo>* out, uint8_t right, uint32_t flags) override;
  void SearchUserByNickName(const std::string& pattern, std::vector<RoomUserInfo>* out) override;
  bool GetDataUser(RoomUserInfo* out) override;
  bool HasDataUser() override;
  void Clear() override;
  ~CUserManager() override;
  void ClearRecvVideoState() override;
  uint32_t GetAdminUserID() override;
  bool ResetAudioSourceID(uint32_t dwUserID) override;

 private:
  uint8_t m_bShowUserTree = 0;
  // AddUser keys each record by its own dwUserID. The map's stable nodes let GetUser hand out
  // pointers that survive other insertions.
  std::map<uint32_t, RoomUserInfo> m_mapUser;
  std::vector<DeptNodeInfo> m_lstUserNode;
  std::vector<DeptNodeInfo> m_lstDept;
  // Parts of a department list still waiting for the last one; not visible through the getters.
  std::vector<DeptNodeInfo> m_lstDeptPending;
  uint32_t m_dwLocalUserID = 0;
  uint32_t m_dwLocalAliasUserID = 0;
  // 0 means nobody holds the data.
  uint32_t m_dwDataUserID = 0;
  // Set by AddUser for a record with bUserRight 3; 0xFFFFFFFF until the first such record.
  uint32_t m_dwAdminUserID = 0xFFFFFFFF;
};
