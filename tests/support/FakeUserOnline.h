#pragma once
// The online service's user presence for the web data tests, `uifront data` and the
// meeting window's presence tests: status queries answered at once from a table of the
// test's (users not in it are online when their id is even), invitations and the custom
// infos set recorded. Header only. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "clientcommon/onlinemanager/IUserOnline.h"

namespace testsupport {

class FakeUserOnline final : public onlinemanager::IUserOnline {
 public:
  struct Invitation {
    std::vector<uint32_t> userIds;
    onlinemanager::InviteData data;
  };

  void AddNotify(onlinemanager::IUserOnlineNotify*) override {}
  void RemoveNotify(onlinemanager::IUserOnlineNotify*) override {}
  void ClearNotify() override {}
  bool QueryUserStatus(const std::vector<uint32_t>& userIds,
                       const onlinemanager::QueryUserStatusCallback& callback) override {
    queried += userIds.size();
    for (uint32_t id : userIds) {
      onlinemanager::UserOnlineInfo info;
      info.userId = id;
      auto known = statuses.find(id);
      info.status = known != statuses.end() ? known->second : (id % 2 == 0 ? 1 : 0);
      if (callback) callback(info);
    }
    return true;
  }
  bool RefreshCompanyUserStatus(uint32_t*) override { return false; }
  bool RefreshUserStatus(const std::vector<uint32_t>&, uint32_t*) override { return false; }
  bool SetSelfCustomInfo(const char* info) override {
    customInfos.push_back(info ? info : "");
    return true;
  }
  bool GetSelfCustomInfo(char* buffer, int32_t size) override {
    if (buffer && size > 0) buffer[0] = 0;
    return true;
  }
  bool InviteUsers(const std::vector<uint32_t>& userIds, const onlinemanager::InviteData& data,
                   uint32_t* inviteId) override {
    invitations.push_back({userIds, data});
    if (inviteId) *inviteId = static_cast<uint32_t>(invitations.size());
    return true;
  }
  bool AcceptInvite(uint32_t, uint32_t, bool) override { return true; }
  bool RejectAllInvite(uint32_t, const std::vector<uint32_t>&) override { return true; }
  bool AbandonInvite(uint32_t, const std::vector<uint32_t>&) override { return true; }
  void OnLoginResult(int32_t) override {}
  void OnLogouted() override {}
  void OnReconnectStart() override {}
  void OnReconnectSucess() override {}

  std::map<uint32_t, int32_t> statuses;  // 1 online, 0 offline
  size_t queried = 0;
  std::vector<Invitation> invitations;
  std::vector<std::string> customInfos;  // in the order they were set
};

}  // namespace testsupport
