#pragma once
// The one writer of conference requests. Each write operation builds its command and
// ends in the common tail (WriteCmd: log the printed command, pack it, send it on a
// session). Log lines never show a secret: the values of UserPassword, RoomPassword,
// ChairPwd, Token and CheckCode print as "*" of the same byte length (PrintForLog, the
// one masking rule), while the wire carries the real values. The commands that carry
// one log only their own masked line.
//
// Threads: write operations come from the main thread; the packer's lock serialises
// packing and sending for any caller. The session id is atomic.
#include <tinyxml.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "base/wtypes.h"
#include "clientcommon/meetingcore/IConfMsgWriter.h"
#include "clientcommon/meetingcore/XmlMsgPacker.h"

class ISessionManager2;
struct ClientConfig;
struct LoginParam;

class CConfMsgProcessor : public IConfMsgWriter {
 public:
  CConfMsgProcessor() = default;
  ~CConfMsgProcessor() override;

  // Binds the session manager with compression on; false for a null one.
  bool Init(ISessionManager2* manager);
  // Unbinds it and frees the buffers; later writes send nothing.
  void Uninit();

  void WriteEntranceConfigReq(const ClientConfig& config) override;
  void WriteFrontUserLoginReq(const ClientConfig& config, const LoginParam& login) override;
  void WriteFrontUserLogoutReq() override;
  void WriteFrontRoomListReq(int32_t isGetAllList) override;
  void WriteFrontRoomLoginReq(const char* roomPassword, const char* roomNodeId, int32_t roomId, int32_t roomAppId,
                              const char* preferServer) override;
  void WriteFrontRoomLoginOutReq(const char* roomNodeId, int32_t roomId) override;
  void WriteLoginReq(int32_t clientType, int32_t terminalType, const char* roomSrvNodeId, uint32_t roomId,
                     uint32_t userId, uint32_t shortNumber, const char* userName, uint8_t userType, const char* token,
                     int32_t verifyMode, const char* roomPassword, const Capability& capability, int32_t lanCode,
                     const char* deviceId) override;
  void WriteLogoutReq(uint32_t userId, uint32_t roomId, const char* roomSrvNodeId) override;
  void WriteDeptListReq() override;
  void WriteInitComplete() override;
  void WriteReqOfflines() override;
  void SetSessionID(uint32_t sessionId) override;
  int32_t GetWriterState() override { return 0; }
  void WriteInvitationCodeReq() override;
  uint16_t GetSessionID() const { return m_sessionId.load(); }

  // Sends the command on the session: 0 (nothing sent) for an element without "id",
  // E_UNEXPECTED (nothing sent) before Init or after Uninit, E_FAIL for a text over
  // 65,535 bytes, else the session manager's answer. With log set, logs
  // "Write:%s.\n" with the masked text first.
  HRESULT WriteCmd(const TiXmlElement* cmd, uint16_t sessionId, bool log);

  // The printed command with every secret value masked, for log lines.
  static std::string PrintForLog(const TiXmlElement* cmd);

 private:
  // "ip:port" of the current session's peer; false when the session manager has no
  // information on it.
  bool PeerAddress(std::string* out);
  // Logs the element under its own line ("<name>:%s\n", masked), then stamps the stage
  // (-1: none) and sends it without the common line.
  void SendLogged(const TiXmlElement* cmd, const char* name, int32_t stage);
  // The common line, then the stage stamp (-1: none), then the send.
  void Send(const TiXmlElement* cmd, int32_t stage);

  XmlMsgPacker m_packer;
  std::atomic<ISessionManager2*> m_manager{nullptr};
  std::atomic<uint16_t> m_sessionId{0};
};
