// The writer's commands on the road into and out of a room: entrance configuration,
// the front server's user and room login and logout and room list, and the room
// server's login, logout, set-up completion, offline users, departments and invitation
// code.
#include <cstdio>

#include "base/WXmlParser.h"
#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/JoinStageStat.h"
#include "gantrel/sessionmanager/isessionmanager.h"

using meetingcore::CoreLog;

namespace {

constexpr int32_t kNoStage = -1;

enum : uint32_t {
  kEntranceConfigReq = 1000,
  kFrontUserLoginReq = 30000,
  kFrontRoomListReq = 30002,
  kFrontRoomLoginReq = 30004,
  kFrontRoomLogoutReq = 30008,
  kFrontUserLogoutReq = 30010,
  kLoginReq = 6501,
  kReqOfflines = 6503,
  kLogoutReq = 6505,
  kInitComplete = 6517,
  kDeptListReq = 6528,
  kInvitationCodeReq = 6534,
};

TiXmlElement Command(uint32_t id, const char* version) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, id);
  if (version) WXmlParser_SetVersion(&cmd, version);
  return cmd;
}

JoinStageStat* JoinStages() {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  return container ? container->GetJoinStageStat() : nullptr;
}

}  // namespace

bool CConfMsgProcessor::PeerAddress(std::string* out) {
  ISessionManager2* manager = m_manager.load();
  SESSION_INFO info{};
  if (!manager || manager->GetSessionInfo(m_sessionId.load(), &info) < 0) return false;
  // The address is kept in network order: its bytes in memory order are the dotted parts.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&info.remoteAddr);
  char ip[32];
  std::snprintf(ip, sizeof ip, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
  char address[48];
  std::snprintf(address, sizeof address, "%s:%d", ip, int(info.remotePort));
  *out = address;
  return true;
}

HRESULT CConfMsgProcessor::Send(const TiXmlElement* cmd, int32_t stage) {
  if (stage != kNoStage)
    if (JoinStageStat* stages = JoinStages()) stages->BeginStage(stage);
  return WriteCmd(cmd, m_sessionId.load(), true);
}

void CConfMsgProcessor::SendLogged(const TiXmlElement* cmd, const char* name, int32_t stage) {
  CoreLog("%s:%s\n", name, PrintForLog(cmd).c_str());
  if (stage != kNoStage)
    if (JoinStageStat* stages = JoinStages()) stages->BeginStage(stage);
  WriteCmd(cmd, m_sessionId.load(), false);
}

void CConfMsgProcessor::WriteEntranceConfigReq(const ClientConfig& config) {
  TiXmlElement cmd = Command(kEntranceConfigReq, "1.0");
  WXmlParser_AddIntValue(&cmd, "TerminalType", config.nTerminalType);
  WXmlParser_AddStringValue(&cmd, "ClientVersion", config.strClientVersion.c_str());
  WXmlParser_AddStringValue(&cmd, "DeviceID", config.strDeviceID.c_str());
  CoreLog("WriteEntranceConfigReq:%s\n", PrintForLog(&cmd).c_str());
  Send(&cmd, kNoStage);
}

void CConfMsgProcessor::WriteFrontUserLoginReq(const ClientConfig& config, const LoginParam& login) {
  const bool unregistered = login.bLoginWithUnRegister != 0;
  TiXmlElement cmd = Command(kFrontUserLoginReq, "1.3");
  WXmlParser_AddIntValue(&cmd, "ClientType", config.nClientType);
  WXmlParser_AddIntValue(&cmd, "TerminalType", config.nTerminalType);
  WXmlParser_AddIntValue(&cmd, "UserType", unregistered ? 0 : 1);
  WXmlParser_AddIntValue(&cmd, "AppType", int(config.wFrontSrvAppID));
  WXmlParser_AddIntValue(&cmd, "UserLoginType", login.nUserLoginType);
  WXmlParser_AddStringValue(&cmd, "UserName",
                            (unregistered ? login.strLastNickName : login.strLastUserName).c_str());
  WXmlParser_AddStringValue(&cmd, "ProductName", config.strProductName.c_str());
  WXmlParser_AddStringValue(&cmd, "Token", login.token.c_str());
  std::string address;
  if (PeerAddress(&address)) {
    if (address.empty() || address[0] == ':')
      CoreLog("WriteFrontUserLoginReq:szIP not have memry.\n");
    else
      WXmlParser_AddStringValue(&cmd, "LoginServerAddr", address.c_str());
  }
  WXmlParser_AddStringValue(&cmd, "UserPassword", login.strUserPassword.c_str());
  SendLogged(&cmd, "WriteFrontUserLoginReq", JoinStageStat::kFrontUser);
}

void CConfMsgProcessor::WriteFrontUserLogoutReq() {
  TiXmlElement cmd = Command(kFrontUserLogoutReq, nullptr);
  CoreLog("WriteFrontUserLogoutReq:%s\n", PrintForLog(&cmd).c_str());
  Send(&cmd, kNoStage);
}

void CConfMsgProcessor::WriteFrontRoomListReq(int32_t isGetAllList) {
  TiXmlElement cmd = Command(kFrontRoomListReq, "1.3");
  WXmlParser_AddIntValue(&cmd, "IsGetAllList", isGetAllList);
  WXmlParser_AddIntValue(&cmd, "IsGetRoomDesc", 0);
  CoreLog("WriteFrontRoomListReq:%s\n", PrintForLog(&cmd).c_str());
  Send(&cmd, JoinStageStat::kFrontRoom);
}

void CConfMsgProcessor::WriteFrontRoomLoginReq(const char* roomPassword, const char* roomNodeId, int32_t roomId,
                                               int32_t roomAppId, const char* preferServer) {
  TiXmlElement cmd = Command(kFrontRoomLoginReq, "1.3");
  WXmlParser_AddIntValue(&cmd, "RoomID", roomId);
  WXmlParser_AddStringValue(&cmd, "RoomNodeID", roomNodeId ? roomNodeId : "");
  WXmlParser_AddIntValue(&cmd, "RoomAppID", roomAppId);
  if (preferServer) WXmlParser_AddStringValue(&cmd, "PreferServer", preferServer);
  WXmlParser_AddStringValue(&cmd, "RoomPassword", roomPassword ? roomPassword : "");
  SendLogged(&cmd, "WriteFrontRoomLoginReq", JoinStageStat::kFrontRoomList);
}

void CConfMsgProcessor::WriteFrontRoomLoginOutReq(const char* roomNodeId, int32_t roomId) {
  TiXmlElement cmd = Command(kFrontRoomLogoutReq, "1.3");
  WXmlParser_AddIntValue(&cmd, "RoomID", roomId);
  WXmlParser_AddStringValue(&cmd, "RoomNodeID", roomNodeId ? roomNodeId : "");
  CoreLog("WriteFrontRoomLoginOutReq:%s\n", PrintForLog(&cmd).c_str());
  Send(&cmd, kNoStage);
}

void CConfMsgProcessor::WriteLoginReq(int32_t clientType, int32_t terminalType, const char* roomSrvNodeId,
                                      uint32_t roomId, uint32_t userId, uint32_t shortNumber, const char* userName,
                                      uint8_t userType, const char* token, int32_t verifyMode,
                                      const char* roomPassword, const Capability& capability, int32_t lanCode,
                                      const char* deviceId) {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  TiXmlElement cmd = Command(kLoginReq, "3.0");
  WXmlParser_AddIntValue(&cmd, "ClientType", clientType);
  WXmlParser_AddIntValue(&cmd, "TerminalType", terminalType);
  WXmlParser_AddStringValue(&cmd, "RoomSrvNodeID", roomSrvNodeId ? roomSrvNodeId : "");
  WXmlParser_AddIntValue(&cmd, "RoomID", int(roomId));
  WXmlParser_AddIntValue(&cmd, "UserID", int(userId));
  if (shortNumber != 0) WXmlParser_AddIntValue(&cmd, "ShortNumber", int(shortNumber));
  WXmlParser_AddStringValue(&cmd, "UserName", userName ? userName : "");
  WXmlParser_AddIntValue(&cmd, "UserType", int(userType));
  WXmlParser_AddStringValue(&cmd, "Token", token ? token : "");
  WXmlParser_AddIntValue(&cmd, "VerifyMode", verifyMode);
  WXmlParser_AddIntValue(&cmd, "LanCode", lanCode);
  WXmlParser_AddIntValue(&cmd, "JoinType", container ? container->GetJoinType() : 0);
  std::string address;
  if (PeerAddress(&address)) WXmlParser_AddStringValue(&cmd, "LoginServerAddr", address.c_str());
  TiXmlElement capabilityElement("Capability");
  WXmlParser_AddIntValue(&capabilityElement, "Mode", capability.second);
  WXmlParser_AddIntValue(&capabilityElement, "DownBitrate", capability.first);
  cmd.InsertEndChild(capabilityElement);
  WXmlParser_AddStringValue(&cmd, "RoomPassword", roomPassword ? roomPassword : "");
  // The device id goes on the wire but not into the log line.
  CoreLog("WriteLoginReq:%s\n", PrintForLog(&cmd).c_str());
  WXmlParser_AddStringValue(&cmd, "DeviceID", deviceId ? deviceId : "");
  if (JoinStageStat* stages = JoinStages()) stages->BeginStage(JoinStageStat::kMeetingLogin);
  WriteCmd(&cmd, m_sessionId.load(), false);
}

void CConfMsgProcessor::WriteLogoutReq(uint32_t userId, uint32_t roomId, const char* roomSrvNodeId) {
  TiXmlElement cmd = Command(kLogoutReq, nullptr);
  WXmlParser_AddIntValue(&cmd, "UserID", int(userId));
  WXmlParser_AddIntValue(&cmd, "RoomID", int(roomId));
  WXmlParser_AddStringValue(&cmd, "RoomSrvNodeID", roomSrvNodeId ? roomSrvNodeId : "");
  CoreLog("WriteLogoutReq:%s\n", PrintForLog(&cmd).c_str());
  Send(&cmd, kNoStage);
}

void CConfMsgProcessor::WriteDeptListReq() {
  TiXmlElement cmd = Command(kDeptListReq, "3.0");
  Send(&cmd, kNoStage);
}

void CConfMsgProcessor::WriteInitComplete() {
  TiXmlElement cmd = Command(kInitComplete, nullptr);
  Send(&cmd, JoinStageStat::kMeetingComplete);
}

void CConfMsgProcessor::WriteReqOfflines() {
  TiXmlElement cmd = Command(kReqOfflines, nullptr);
  Send(&cmd, kNoStage);
}

void CConfMsgProcessor::WriteInvitationCodeReq() {
  CoreLog("CConfMsgProcessor::WriteInvitationCodeReq.\n");
  TiXmlElement cmd = Command(kInvitationCodeReq, nullptr);
  WXmlParser_AddStringValue(&cmd, "InviteCode", "");
  Send(&cmd, kNoStage);
}
