// Invitation messages and terminal extend infos as they arrive from other users: the
// parsed invitation, written again, must read back to the same record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "clientcommon/onlinemanager/JsonSerialization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  onlinemanager::JsonSerialization json;
  volatile uint32_t type = json.ParseTerminalType(text.c_str());
  (void)type;
  const onlinemanager::InviteData first = json.ParseInviteUser(text.c_str());
  const onlinemanager::InviteData again = json.ParseInviteUser(json.SerializeInviteUser(first).c_str());
  if (again.inviteCode != first.inviteCode || again.createTime != first.createTime ||
      again.companyID != first.companyID || again.isForce != first.isForce ||
      again.proxyUserID != first.proxyUserID || again.calloutType != first.calloutType ||
      again.meetingId != first.meetingId || again.inviter.userID != first.inviter.userID ||
      again.inviter.userName != first.inviter.userName || again.inviter.terminal != first.inviter.terminal)
    __builtin_trap();
  return 0;
}
