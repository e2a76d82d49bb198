#include "ui/bridges/conversions/PresenceConversions.h"

#include <string>

#include "ui/bridges/conversions/StringBridging.h"

namespace {
void SetText(NSMutableString* target, const std::string& text) {
  if (target) target->setString(text);
}
std::string TextOf(const std::shared_ptr<NSMutableString>& text) { return text ? text->utf8() : std::string(); }
}  // namespace

void UserOnlineInfoToUserOnlineInfoObj(const onlinemanager::UserOnlineInfo& info, UserOnlineInfoObj& obj) {
  obj.userID = info.userId;
  obj.status = static_cast<uint64_t>(static_cast<uint32_t>(info.status));
  obj.terminalHash = static_cast<int64_t>(info.terminalHash);
  obj.terminalInfos = NSMutableArray::make();
  for (const auto& terminal : info.terminalInfos) {
    auto item = std::make_shared<UserTerminalInfoObj>();
    SetText(item->mutexTerminal.get(), terminal.mutexTerminal);
    item->status = static_cast<uint64_t>(static_cast<uint32_t>(terminal.status));
    SetText(item->customInfo.get(), terminal.customInfo);
    obj.terminalInfos->addObject(std::move(item));
  }
}

void InviteDataToInviteDataObj(const onlinemanager::InviteData& data, InviteDataObj& obj) {
  obj.inviteCode = data.inviteCode;
  obj.createTime = data.createTime;
  obj.companyID = data.companyID;
  obj.proxyUserID = data.proxyUserID;
  obj.isForce = data.isForce ? 1 : 0;
  obj.calloutType = data.calloutType;
  if (!obj.inviter) obj.inviter = std::make_shared<InviterObj>();
  obj.inviter->userID = data.inviter.userID;
  SetText(obj.inviter->userName.get(), data.inviter.userName);
  SetText(obj.inviter->terminal.get(), data.inviter.terminal);
}

void InviteDataObjToInviteData(const InviteDataObj& obj, onlinemanager::InviteData& data) {
  data.inviteCode = obj.inviteCode;
  data.createTime = obj.createTime;
  data.companyID = obj.companyID;
  data.proxyUserID = obj.proxyUserID;
  data.isForce = obj.isForce != 0;
  data.calloutType = static_cast<uint16_t>(obj.calloutType);
  if (!obj.inviter) return;
  data.inviter.userID = obj.inviter->userID;
  data.inviter.userName = TextOf(obj.inviter->userName);
  data.inviter.terminal = TextOf(obj.inviter->terminal);
}
