#pragma once
// A user's presence on the online service, one of its terminals, and a meeting
// invitation with its inviter, as the presence bridge hands them to the windows.
// Main thread only.
#include <cstdint>
#include <memory>

#include "ui/foundation/models/ValueObject.h"

class UserTerminalInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(UserTerminalInfoObj)
  std::shared_ptr<NSMutableString> mutexTerminal = NSMutableString::make("0");
  int64_t terminalType = 31;
  uint64_t status = 0;
  // Decimal status bits; bit value 1: the terminal is in a meeting.
  std::shared_ptr<NSMutableString> customInfo = NSMutableString::make();
};

class UserOnlineInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(UserOnlineInfoObj)
  uint32_t userID = 0;
  uint64_t status = 0;
  int64_t terminalHash = 0;
  std::shared_ptr<NSMutableArray> terminalInfos = NSMutableArray::make();  // of UserTerminalInfoObj

  // Online, and some terminal's custom information carries the in-meeting bit.
  bool isInMeeting() const;
};

class InviterObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(InviterObj)
  uint32_t userID = 0;
  std::shared_ptr<NSMutableString> userName = NSMutableString::make();
  std::shared_ptr<NSMutableString> terminal = NSMutableString::make();
};

class InviteDataObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(InviteDataObj)
  uint32_t inviteCode = 0;
  uint32_t createTime = 0;
  uint32_t companyID = 0;
  uint32_t proxyUserID = 0;
  int64_t isForce = 0;
  std::shared_ptr<InviterObj> inviter = std::make_shared<InviterObj>();
  int64_t calloutType = 0;
};
