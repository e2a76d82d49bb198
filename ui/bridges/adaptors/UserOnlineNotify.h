#pragma once
// Receives the presence service's callbacks and hands them to a weakly held delegate on
// the main thread, in the order they came: at once when the service calls on the main
// thread with nothing earlier waiting (the synchronous answers of a status query), else
// posted to the main loop without waiting. The records are converted on the main thread.
//
// Threads: the service calls in on any thread; the delegate only ever runs on the main
// thread. The delegate pointer is set once, before the notify is registered.
#include <memory>

#include "clientcommon/onlinemanager/IUserOnline.h"
#include "ui/bridges/adaptors/MainThreadDelivery.h"
#include "ui/bridges/adaptors/UserOnlineDelegate.h"

class UserOnlineNotify final : public onlinemanager::IUserOnlineNotify {
 public:
  explicit UserOnlineNotify(std::weak_ptr<UserOnlineDelegate> delegate) : m_delivery(std::move(delegate)) {}

  void OnUserStatusChanged(const std::vector<uint32_t>& userIds) override;
  void OnRefreshUserStatusFinished(uint32_t requestId, int32_t error) override;
  void OnInviteIncome(uint32_t inviterId, uint32_t inviteId, const onlinemanager::InviteData& data) override;
  void OnInviteAccepted(uint32_t userId, uint32_t inviteId) override;
  void OnInviteRejected(uint32_t userId, uint32_t inviteId, int32_t reason) override;
  void OnAbandonInvite(uint32_t userId, uint32_t inviteId, int32_t reason) override;
  void OnQueryUserStatus(const onlinemanager::UserOnlineInfo& info) override;

 private:
  template <class Call>
  void Deliver(Call call) {
    m_delivery.Deliver(std::move(call));
  }

  MainThreadDelivery<UserOnlineDelegate> m_delivery;
};
