#include "ui/foundation/models/PresenceObjects.h"

#include "clientcommon/WebRequest/jwutil.h"

namespace {
constexpr uint32_t kInMeetingStatus = 1;
}

bool UserOnlineInfoObj::isInMeeting() const {
  if (status == 0 || !terminalInfos) return false;
  for (const Id& item : terminalInfos->items()) {
    const auto* terminal = dynamic_cast<const UserTerminalInfoObj*>(item.get());
    if (terminal && terminal->customInfo &&
        PaasStatusUtil::ExistWithCustomInfo(terminal->customInfo->utf8(), kInMeetingStatus))
      return true;
  }
  return false;
}

#define P(member) KQ_PROPERTY(UserTerminalInfoObj, member)
KQ_PROPERTIES(UserTerminalInfoObj, P(mutexTerminal), P(terminalType), P(status), P(customInfo))
#undef P

#define P(member) KQ_PROPERTY(UserOnlineInfoObj, member)
KQ_PROPERTIES(UserOnlineInfoObj, P(userID), P(status), P(terminalHash), P(terminalInfos))
#undef P

#define P(member) KQ_PROPERTY(InviterObj, member)
KQ_PROPERTIES(InviterObj, P(userID), P(userName), P(terminal))
#undef P

#define P(member) KQ_PROPERTY(InviteDataObj, member)
KQ_PROPERTIES(InviteDataObj, P(inviteCode), P(createTime), P(companyID), P(proxyUserID), P(isForce), P(inviter),
              P(calloutType))
#undef P
