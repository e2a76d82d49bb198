#pragma once
// The texts that travel inside invitation commands, and the login's extend info.
// Slot order is the declaration order.
#include <cstdint>
#include <string>

#include "clientcommon/onlinemanager/IUserOnline.h"

namespace onlinemanager {

class ISerialization {
 public:
  virtual std::string SerializeInviteUser(const InviteData& data) = 0;
  // The empty record for anything but an "InviteUser" message.
  virtual InviteData ParseInviteUser(const char* text) = 0;
  virtual std::string SerializeAcceptInvite(int32_t terminalType) = 0;
  virtual std::string SerializeRejectInvite(int32_t terminalType, uint32_t mode) = 0;
  virtual std::string SerializeExtendInfo(int32_t terminalType) = 0;
  // "tt" of an extend info; 0 when absent or unreadable.
  virtual uint32_t ParseTerminalType(const char* text) = 0;
  virtual ~ISerialization() = default;
};

}  // namespace onlinemanager
