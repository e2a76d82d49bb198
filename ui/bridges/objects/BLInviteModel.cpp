#include "ui/bridges/objects/BLInviteModel.h"

KQ_PROPERTIES(BLInviteModel, KQ_PROPERTY(BLInviteModel, inviterUserId), KQ_PROPERTY(BLInviteModel, inviteId),
              KQ_PROPERTY(BLInviteModel, inviteData), KQ_PROPERTY(BLInviteModel, inviteAbandoned))
