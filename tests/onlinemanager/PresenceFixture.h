#pragma once
// The user-online object of a signed-in online manager (local user 1001, terminal type
// 3) over the fake connection's presence business, and a notify that writes every call
// it gets as one line.
#include <mutex>
#include <string>
#include <vector>

#include "clientcommon/onlinemanager/IUserOnline.h"
#include "clientcommon/onlinemanager/UserOnlineImp.h"
#include "tests/onlinemanager/OnlineFixture.h"

namespace onlinetest {

// "OnInviteIncome(7,55,inviter=7)", "OnUserStatusChanged(5,6)", ...
class UserNotifyRecorder final : public onlinemanager::IUserOnlineNotify {
 public:
  void OnUserStatusChanged(const std::vector<uint32_t>& userIds) override;
  void OnRefreshUserStatusFinished(uint32_t requestId, int32_t error) override;
  void OnInviteIncome(uint32_t inviterId, uint32_t inviteId, const onlinemanager::InviteData& data) override;
  void OnInviteAccepted(uint32_t userId, uint32_t inviteId) override;
  void OnInviteRejected(uint32_t userId, uint32_t inviteId, int32_t reason) override;
  void OnAbandonInvite(uint32_t userId, uint32_t inviteId, int32_t reason) override;
  void OnQueryUserStatus(const onlinemanager::UserOnlineInfo& info) override;

  std::vector<std::string> Lines();
  void Clear();

 private:
  void Add(std::string line);
  std::mutex m_lock;
  std::vector<std::string> m_lines;  // guarded by m_lock
};

struct PresenceRig {
  // Starts the manager and, when `signIn`, logs in (the login's refresh takes request id 1).
  explicit PresenceRig(bool signIn = true);
  ~PresenceRig();
  testsupport::FakeJwpOnline& Business() { return rig.Online().Online(); }

  OnlineRig rig;
  UserNotifyRecorder notify;
  onlinemanager::IUserOnline* user = nullptr;
  onlinemanager::UserOnlineImp* imp = nullptr;
};

// One terminal state, and a user entry of a refresh page.
sonvix::JwpUserState Terminal(const char* mutex, int32_t status, const char* custom = "0", const char* extend = "");
sonvix::JwpUserEntry Entry(const char* userId, const std::vector<sonvix::JwpUserState>& states);

}  // namespace onlinetest
