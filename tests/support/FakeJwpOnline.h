#pragma once
// The presence and invitation business ("PS"/"GS") of FakeJwpConnection, scriptable:
//
//   FakeJwpOnline& online = connection.Online();
//   online.SetInviteIds({7001, 7002});           // one per InviteUsers batch, then counting on
//   online.SetResult("InviteUsers", E_FAIL);     // what a call answers (0 by default)
//   online.FireStatePages(0, requestId, pages);  // pages numbered 0..n-1 of n
//   online.FireInviteIncome("7", 55, msg);       // an invitation from user 7
//
// Each Fire* runs the callback on every listener, in the order they were added, on a
// thread of its own and returns once it is done. Calls are recorded, in order, as
// "Operation(arguments)"; request ids count up from 1. Any thread may call.
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/IJwpBusinesses.h"

namespace testsupport {

class FakeJwpOnline final : public sonvix::IJwpOnline {
 public:
  // One sent invitation batch.
  struct Batch {
    std::vector<std::string> users;
    std::string code;
    std::string message;
    uint32_t inviteId = 0;
  };

  void SetResult(const std::string& operation, HRESULT code);
  void SetInviteIds(const std::vector<uint32_t>& ids);
  // The next request id handed out (then counting on).
  void SetNextRequestId(uint32_t id);

  void FireStatePage(int32_t result, uint32_t requestId, const std::vector<sonvix::JwpUserEntry>& page,
                     int32_t totalPages, int32_t currentPage);
  void FireStatePages(int32_t result, uint32_t requestId, const std::vector<std::vector<sonvix::JwpUserEntry>>& pages);
  void FireInviteIncome(const char* inviterId, uint32_t inviteId, const char* message);
  void FireInviteAccepted(const char* userId, uint32_t inviteId);
  void FireInviteRejected(const char* userId, uint32_t inviteId, int32_t reason);
  void FireInviteCanceled(const char* inviterId, uint32_t inviteId, int32_t reason);
  void FireTerminalStateChanged(const char* userId, const sonvix::JwpUserState& state);

  std::vector<std::string> Calls();
  std::vector<Batch> Batches();
  size_t ListenerCount();

  bool HandleBusiness(const char*, int32_t, const rapidjson::Document&) override { return false; }
  HRESULT AddListener(sonvix::IJwpOnlineListener* listener) override;
  HRESULT RemoveListener(sonvix::IJwpOnlineListener* listener) override;
  HRESULT QueryUsersState(const std::vector<sonvix::JwpText>& userIds, uint32_t* requestId) override;
  HRESULT QueryCompanyUsersState(uint32_t* requestId) override;
  HRESULT UnsubscribeState(uint32_t* requestId) override;
  HRESULT SetCustomState(const char* customState) override;
  HRESULT InviteUsers(const std::vector<sonvix::JwpText>& userIds, const std::vector<sonvix::JwpAlias>& aliases,
                      const char* groupId, const char* extendInfo, uint32_t* inviteId) override;
  HRESULT AbandonInvite(const std::vector<sonvix::JwpText>& userIds, const std::vector<sonvix::JwpAlias>& aliases,
                        uint32_t inviteId) override;
  HRESULT AcceptInvite(const char* inviterId, uint32_t inviteId, const char* extendInfo) override;
  HRESULT RejectInvite(const char* inviterId, uint32_t inviteId, const char* extendInfo) override;

 private:
  template <class Call>
  void Fire(Call call);
  // Records the call; its scripted result.
  HRESULT Note(const std::string& operation, const std::string& arguments);
  HRESULT Request(const std::string& operation, const std::string& arguments, uint32_t* requestId);

  std::mutex m_lock;
  std::condition_variable m_callsEnded;
  std::vector<sonvix::IJwpOnlineListener*> m_listeners;  // guarded by m_lock
  std::map<std::thread::id, int> m_calling;              // guarded by m_lock
  std::map<std::string, HRESULT> m_results;              // guarded by m_lock
  std::deque<uint32_t> m_inviteIds;                      // guarded by m_lock
  uint32_t m_nextInviteId = 1;                           // guarded by m_lock
  uint32_t m_nextRequestId = 1;                          // guarded by m_lock
  std::vector<std::string> m_calls;                      // guarded by m_lock
  std::vector<Batch> m_batches;                          // guarded by m_lock
};

}  // namespace testsupport
