#include "ui/bridges/adaptors/UserOnlineNotify.h"

#include "platform/main_loop.h"
#include "ui/bridges/conversions/PresenceConversions.h"

template <class Call>
void UserOnlineNotify::Deliver(Call call) {
  platform::MainLoop& loop = platform::ProcessMainLoop();
  if (loop.IsMainThread()) {
    if (auto delegate = m_delegate.lock()) call(*delegate);
    return;
  }
  // The task holds the delegate weakly and never this notify, which may be freed first.
  loop.Post([delegate = m_delegate, call = std::move(call)]() mutable {
    if (auto alive = delegate.lock()) call(*alive);
  });
}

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
