#pragma once
// JSON form of the invitation messages and the extend info: compact RapidJSON text,
// members in a fixed order. Holds no state beyond its key texts; any thread may call.
#include "clientcommon/onlinemanager/ISerialization.h"

namespace onlinemanager {

class JsonSerialization final : public ISerialization {
 public:
  std::string SerializeInviteUser(const InviteData& data) override;
  InviteData ParseInviteUser(const char* text) override;
  std::string SerializeAcceptInvite(int32_t terminalType) override;
  std::string SerializeRejectInvite(int32_t terminalType, uint32_t mode) override;
  std::string SerializeExtendInfo(int32_t terminalType) override;
  uint32_t ParseTerminalType(const char* text) override;

 private:
  const char* const m_version_key = "version";
  const char* const m_method_key = "method";
  const char* const m_params_key = "params";
  const char* const m_terminal_type_key = "tt";
  const char* const m_version = "1.0";
};

}  // namespace onlinemanager
