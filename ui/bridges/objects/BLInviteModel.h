#pragma once
// A meeting invitation as the presence service posts it: who invited, the invitation
// id, and its data or the reason it was abandoned. Main thread only.
#include <cstdint>
#include <memory>

#include "ui/foundation/models/PresenceObjects.h"

class BLInviteModel final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(BLInviteModel)
  uint32_t inviterUserId = 0;
  uint32_t inviteId = 0;
  std::shared_ptr<InviteDataObj> inviteData;
  int64_t inviteAbandoned = 0;
};
