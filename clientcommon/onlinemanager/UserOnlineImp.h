#pragma once
// UserOnlineImp: presence and meeting invitations over the online connection's
// business interface. The PaaS online object owns it, sets the local user on login and
// clears it on logout; the user interface registers its notify and calls in.
//
// Threads: the IUserOnline operations run on the user interface's thread; the listener
// part runs on the connection's threads, and so do the notify passes it starts. m_lock
// guards the status table, the custom info, the pending company refreshes, both maps
// of sent invitations and the incoming invitations. No notify, callback or connection
// call is made with m_lock held. The local user and terminal type are atomics.
#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/IJwpBusinesses.h"
#include "base/WLock.h"
#include "clientcommon/onlinemanager/ISerialization.h"
#include "clientcommon/onlinemanager/IUserOnline.h"
#include "base/NotifyList.h"
#include "clientcommon/onlinemanager/UserStatusManager.h"

namespace onlinemanager {

class UserOnlineImp final : public IUserOnline, public sonvix::IJwpOnlineListener {
 public:
  // online: the address of the PaaS online object's business interface pointer.
  explicit UserOnlineImp(sonvix::IJwpOnline** online);
  ~UserOnlineImp() override = default;
  UserOnlineImp(const UserOnlineImp&) = delete;
  UserOnlineImp& operator=(const UserOnlineImp&) = delete;

  bool InitModel();
  bool UninitModel();
  // A zero user id means not logged in.
  void SetLocalUser(uint32_t userId, int32_t terminalType);

  // IUserOnline
  void AddNotify(IUserOnlineNotify* notify) override { m_notifies.Add(notify); }
  void RemoveNotify(IUserOnlineNotify* notify) override { m_notifies.Remove(notify); }
  void ClearNotify() override { m_notifies.Clear(); }
  bool QueryUserStatus(const std::vector<uint32_t>& userIds, const QueryUserStatusCallback& callback) override;
  bool RefreshCompanyUserStatus(uint32_t* requestId) override;
  bool RefreshUserStatus(const std::vector<uint32_t>& userIds, uint32_t* requestId) override;
  bool SetSelfCustomInfo(const char* info) override;
  bool GetSelfCustomInfo(char* buffer, int32_t size) override;
  bool InviteUsers(const std::vector<uint32_t>& userIds, const InviteData& data, uint32_t* inviteId) override;
  bool AcceptInvite(uint32_t inviterId, uint32_t inviteId, bool accept) override;
  bool RejectAllInvite(uint32_t reason, const std::vector<uint32_t>& keepIds) override;
  bool AbandonInvite(uint32_t inviteId, const std::vector<uint32_t>& userIds) override;
  void OnLoginResult(int32_t error) override;
  void OnLogouted() override;
  void OnReconnectStart() override {}
  void OnReconnectSucess() override;

  // sonvix::IJwpOnlineListener
  void OnRefreshUserStatusFinished(int32_t result, uint32_t requestId, const std::vector<sonvix::JwpUserEntry>& users,
                                   int32_t totalPages, int32_t currentPage) override;
  void OnInviteIncome(const char* inviterId, uint32_t inviteId, const char* groupId, const char* message) override;
  void OnInviteAccepted(const char* userId, uint32_t inviteId, const char* extendInfo) override;
  void OnInviteRejected(const char* userId, uint32_t inviteId, int32_t reason, const char* extendInfo) override;
  void OnInviteCanceled(const char* inviterId, uint32_t inviteId, int32_t reason) override;
  void OnUserTerminalStateChanged(const char* userId, const sonvix::JwpUserState& state) override;

  // What the tables hold, as copies, for tests.
  std::unordered_map<uint32_t, uint32_t> InviteIdMap();
  std::unordered_map<uint32_t, std::vector<uint32_t>> InviteUserTable();
  std::unordered_map<uint32_t, uint32_t> IncomingInvites();
  std::map<uint32_t, UserOnlineInfo> Statuses();
  size_t PendingCompanyRefreshes();

 private:
  sonvix::IJwpOnline* Online() const { return m_online ? *m_online : nullptr; }
  // The business interface when there is one and the user is logged in, else null.
  sonvix::IJwpOnline* Ready(const char* operation) const;
  // The invitation id of a sent batch once `userId` answered; 0xFFFFFFFF when unknown.
  uint32_t UpdateMappingTable(uint32_t batchId, uint32_t userId);
  void RefreshAfter(const char* failure);

  WBASELIB::NotifyList<IUserOnlineNotify> m_notifies;
  sonvix::IJwpOnline** const m_online;
  std::shared_ptr<ISerialization> m_serialization;
  std::shared_ptr<UserStatusManager> m_status_manager;  // guarded by m_lock
  std::string m_custom_info;                            // guarded by m_lock
  std::atomic<int32_t> m_terminal_type{0};
  std::atomic<uint32_t> m_user_id{0};
  std::unordered_set<uint32_t> m_company_requests;                         // guarded by m_lock
  std::unordered_map<uint32_t, uint32_t> m_invite_id_map;                  // guarded by m_lock
  std::unordered_map<uint32_t, std::vector<uint32_t>> m_invite_user_table;  // guarded by m_lock
  WBASELIB::WLock m_lock;
  std::unordered_map<uint32_t, uint32_t> m_incoming_invites;  // guarded by m_lock
};

}  // namespace onlinemanager
