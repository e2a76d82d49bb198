#include "ui/bridges/adaptors/UserOnlineNotify.h"

#include "ui/bridges/conversions/PresenceConversions.h"

void UserOnlineNotify::OnUserStatusChanged(const std::vector<uint32_t>& userIds) {
  Deliver([userIds](UserOnlineDelegate& d) { d.OnUserStatusChanged(userIds); });
}

void UserOnlineNotify::OnRefreshUserStatusFinished(uint32_t requestId, int32_t error) {
  Deliver([=](UserOnlineDelegate& d) { d.OnRefreshUserStatusFinished(requestId, error); });
}

void UserOnlineNotify::OnInviteIncome(uint32_t inviterId, uint32_t inviteId, const onlinemanager::InviteData& data) {
  Deliver([=](UserOnlineDelegate& d) {
    auto obj = std::make_shared<InviteDataObj>();
    InviteDataToInviteDataObj(data, *obj);
    d.OnInviteIncome(inviterId, inviteId, obj);
  });
}

void UserOnlineNotify::OnInviteAccepted(uint32_t userId, uint32_t inviteId) {
  Deliver([=](UserOnlineDelegate& d) { d.OnInviteAccepted(userId, inviteId); });
}

void UserOnlineNotify::OnInviteRejected(uint32_t userId, uint32_t inviteId, int32_t reason) {
  Deliver([=](UserOnlineDelegate& d) { d.OnInviteRejected(userId, inviteId, reason); });
}

void UserOnlineNotify::OnAbandonInvite(uint32_t userId, uint32_t inviteId, int32_t reason) {
  Deliver([=](UserOnlineDelegate& d) { d.OnAbandonInvite(userId, inviteId, reason); });
}

void UserOnlineNotify::OnQueryUserStatus(const onlinemanager::UserOnlineInfo& info) {
  Deliver([=](UserOnlineDelegate& d) {
    auto obj = std::make_shared<UserOnlineInfoObj>();
    UserOnlineInfoToUserOnlineInfoObj(info, *obj);
    d.OnQueryUserStatus(obj);
  });
}
