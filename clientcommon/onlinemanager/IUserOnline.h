#pragma once
// Presence of the online service's users and meeting invitations, as the user
// interface sees them. Slot order is the declaration order.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace onlinemanager {

// One signed-in terminal of a user.
struct UserTerminalInfo {
  std::string mutexTerminal;  // the terminal class; the key within the user
  int32_t terminalType = 0;   // "tt" of the terminal's extend info
  int32_t status = 0;         // 1 online
  std::string customInfo;     // decimal bit mask; bit 1: in a meeting
};

struct UserOnlineInfo {
  uint32_t userId = 0;
  // 1 when any terminal is online, else the last terminal's status; 0 without terminals.
  int32_t status = 0;
  uint64_t terminalHash = 0;
  std::vector<UserTerminalInfo> terminalInfos;  // in the order first reported
};

struct InviteData {
  uint32_t inviteCode = 0;
  uint32_t createTime = 0;  // the meeting room's creation time
  uint32_t companyID = 0;   // the meeting room's company
  bool isForce = false;
  uint32_t proxyUserID = 0;
  uint16_t calloutType = 0;
  uint32_t meetingId = 0;
  struct Inviter {
    uint32_t userID = 0;
    std::string userName;
    std::string terminal;
  } inviter;
};

using QueryUserStatusCallback = std::function<void(const UserOnlineInfo&)>;

// Called on the thread that delivered the event: the access connection's threads, or
// the caller's own for what a call reports at once.
class IUserOnlineNotify {
 public:
  virtual void OnUserStatusChanged(const std::vector<uint32_t>& userIds) = 0;
  virtual void OnRefreshUserStatusFinished(uint32_t requestId, int32_t error) = 0;
  virtual void OnInviteIncome(uint32_t inviterId, uint32_t inviteId, const InviteData& data) = 0;
  virtual void OnInviteAccepted(uint32_t userId, uint32_t inviteId) = 0;
  virtual void OnInviteRejected(uint32_t userId, uint32_t inviteId, int32_t reason) = 0;
  virtual void OnAbandonInvite(uint32_t userId, uint32_t inviteId, int32_t reason) = 0;
  virtual void OnQueryUserStatus(const UserOnlineInfo& info) = 0;

 protected:
  ~IUserOnlineNotify() = default;
};

class IUserOnline {
 public:
  virtual void AddNotify(IUserOnlineNotify* notify) = 0;
  virtual void RemoveNotify(IUserOnlineNotify* notify) = 0;
  virtual void ClearNotify() = 0;
  // Answers from the table at once; nothing is sent.
  virtual bool QueryUserStatus(const std::vector<uint32_t>& userIds, const QueryUserStatusCallback& callback) = 0;
  virtual bool RefreshCompanyUserStatus(uint32_t* requestId) = 0;
  virtual bool RefreshUserStatus(const std::vector<uint32_t>& userIds, uint32_t* requestId) = 0;
  virtual bool SetSelfCustomInfo(const char* info) = 0;
  // Copies at most size - 1 bytes and a zero byte.
  virtual bool GetSelfCustomInfo(char* buffer, int32_t size) = 0;
  virtual bool InviteUsers(const std::vector<uint32_t>& userIds, const InviteData& data, uint32_t* inviteId) = 0;
  virtual bool AcceptInvite(uint32_t inviterId, uint32_t inviteId, bool accept) = 0;
  virtual bool RejectAllInvite(uint32_t reason, const std::vector<uint32_t>& keepIds) = 0;
  // An empty list withdraws every user not yet answered.
  virtual bool AbandonInvite(uint32_t inviteId, const std::vector<uint32_t>& userIds) = 0;
  virtual ~IUserOnline() = default;

  // From the PaaS online object.
  virtual void OnLoginResult(int32_t error) = 0;
  virtual void OnLogouted() = 0;
  virtual void OnReconnectStart() = 0;
  virtual void OnReconnectSucess() = 0;
};

}  // namespace onlinemanager
