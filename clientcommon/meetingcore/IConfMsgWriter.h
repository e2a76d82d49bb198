#pragma once
// The conference command writer: one operation per request, in slot order. Operations
// of the slots not declared here arrive with their commands, in their places. Each sends
// on the session set by SetSessionID and reports nothing (a request that cannot be
// packed or sent is dropped).
#include <cstdint>
#include <utility>

struct ClientConfig;
struct LoginParam;

class IConfMsgWriter {
 public:
  // The room login's capability pair: down bit rate, then mode.
  using Capability = std::pair<int32_t, int32_t>;

  // Slots 0 to 9: the road into and out of a room.
  virtual void WriteEntranceConfigReq(const ClientConfig& config) = 0;
  virtual void WriteFrontUserLoginReq(const ClientConfig& config, const LoginParam& login) = 0;
  virtual void WriteFrontUserLogoutReq() = 0;
  virtual void WriteFrontRoomListReq(int32_t isGetAllList) = 0;
  // preferServer null: no preference; roomPassword null: an empty one.
  virtual void WriteFrontRoomLoginReq(const char* roomPassword, const char* roomNodeId, int32_t roomId,
                                      int32_t roomAppId, const char* preferServer) = 0;
  virtual void WriteFrontRoomLoginOutReq(const char* roomNodeId, int32_t roomId) = 0;
  // shortNumber 0 leaves the number out.
  virtual void WriteLoginReq(int32_t clientType, int32_t terminalType, const char* roomSrvNodeId, uint32_t roomId,
                             uint32_t userId, uint32_t shortNumber, const char* userName, uint8_t userType,
                             const char* token, int32_t verifyMode, const char* roomPassword,
                             const Capability& capability, int32_t lanCode, const char* deviceId) = 0;
  virtual void WriteLogoutReq(uint32_t userId, uint32_t roomId, const char* roomSrvNodeId) = 0;
  virtual void WriteDeptListReq() = 0;
  virtual void WriteInitComplete() = 0;
  // Slot 59.
  virtual void WriteReqOfflines() = 0;
  // Slot 99: the session every later command goes on (its low 16 bits).
  virtual void SetSessionID(uint32_t sessionId) = 0;
  // Slot 100: always 0.
  virtual int32_t GetWriterState() = 0;
  // Slot 101: the invitation code child is always sent empty.
  virtual void WriteInvitationCodeReq() = 0;
  virtual ~IConfMsgWriter() = default;
};
