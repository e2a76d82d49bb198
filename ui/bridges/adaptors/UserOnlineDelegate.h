#pragma once
// What the presence service reports to the windows, always on the main thread, with
// value objects made for each call.
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/foundation/models/PresenceObjects.h"

class UserOnlineDelegate {
 public:
  virtual void OnQueryUserStatus(const std::shared_ptr<UserOnlineInfoObj>& info) = 0;
  virtual void OnUserStatusChanged(const std::vector<uint32_t>& userIds) = 0;
  virtual void OnRefreshUserStatusFinished(uint32_t requestId, int32_t error) = 0;
  virtual void OnInviteIncome(uint32_t inviterId, uint32_t inviteId, const std::shared_ptr<InviteDataObj>& data) = 0;
  virtual void OnInviteAccepted(uint32_t userId, uint32_t inviteId) = 0;
  virtual void OnInviteRejected(uint32_t userId, uint32_t inviteId, int32_t reason) = 0;
  virtual void OnAbandonInvite(uint32_t userId, uint32_t inviteId, int32_t reason) = 0;

 protected:
  ~UserOnlineDelegate() = default;
};
