#include "windows/client/meetingcore/MeetingServerProtocol.h"

#include "base/WXmlParser.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/base/WinText.h"
#include "windows/client/base/WinXmlCommand.h"
#include "windows/client/meetingcore/FrontServerProtocol.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingImplementUtil.h"
#include "windows/client/meetingcore/XmlValues.h"

namespace meetingcore {
namespace {

// The login reply's server groups, in the order the table is filled.
constexpr struct {
  int32_t kind;
  const char* group;
} kServerGroups[] = {{3, "AVServer"}, {4, "VNCServer"}, {6, "WBDoc"}, {7, "WebDoc"}, {5, "FilesServer"}};

void ReadServer(TiXmlElement* group, int32_t kind, ServerParam* server) {
  server->nServerType = kind;
  if (!group) return;
  server->nAppID = XmlInt(group, "AppID", 0);
  server->nCheckCode = XmlInt(group, "CheckCode", 0);
  WBASELIB::win::WXmlParser_GetGuidValue(group, "Guid", &server->guid);
  const std::wstring address = XmlWide(group, "Addr");
  if (!address.empty()) server->lsAddress.push_back({0, address});
}

}  // namespace

namespace MeetingServerProtocol {

bool WriteLoginReq(TiXmlElement* cmd, uint16_t sessionId, const LoginParam& login, const RoomInfo& room,
                   int32_t codePage) {
  const ProductInfo* product = KQApplication::GetInstance()->GetAppConfig()->GetProductInfoRef();
  if (!cmd || !product) return false;
  // Nothing is written for a password that does not fit the field or the code page: an
  // empty one would be refused by the server as a wrong password.
  char password[260] = {};
  if (WBASELIB::win::WideToAnsi(login.room_password.c_str(), password, sizeof password) == 0) {
    KQ_LOG("WriteLoginReq: the room password does not fit in %u bytes of the code page; nothing sent.\n",
           unsigned(sizeof password - 2));
    return false;
  }
  WXmlParser_SetCommand(cmd, 6501);
  WXmlParser_SetVersion(cmd, "4.0");
  WXmlParser_AddIntValue(cmd, "ClientType", product->nClientType);
  XmlAddWide(cmd, "ClientVersion", product->strVersion);
  WXmlParser_AddIntValue(cmd, "TerminalType", product->nTerminalType);
  TiXmlElement capability("Capability");
  WXmlParser_AddIntValue(&capability, "Mode", product->nClientMode);
  WXmlParser_AddIntValue(&capability, "DownBitrate", product->nDownloadBitrate);
  cmd->InsertEndChild(capability);
  XmlAddWide(cmd, "DeviceID", product->strDeviceID);
  XmlAddWide(cmd, "UserName", login.user_name);
  WXmlParser_AddIntValue(cmd, "UserType", login.account_type != 0 ? 1 : 0);
  WXmlParser_AddStringValue(cmd, "RoomPassword", password);
  WXmlParser_AddStringValue(cmd, "RoomSrvNodeID", room.strRoomSrvNodeID.c_str());
  XmlAddU32(cmd, "RoomID", room.dwRoomID != 0 ? room.dwRoomID : room.dwRealRoomID);
  XmlAddU32(cmd, "UserID", room.dwRoomUserID);
  WXmlParser_AddStringValue(cmd, "Token", room.strToken.c_str());
  WXmlParser_AddIntValue(cmd, "VerifyMode", room.nRoomVerifyMode);
  WXmlParser_AddIntValue(cmd, "JoinType", login.join_type);
  std::string address;
  if (FrontServerProtocol::SessionPeerAddress(sessionId, &address))
    WXmlParser_AddStringValue(cmd, "LoginServerAddr", address.c_str());
  WXmlParser_AddIntValue(cmd, "LanCode", codePage);
  // The print masks RoomPassword and Token; the element keeps the real texts.
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

bool WriteLogoutReq(TiXmlElement* cmd, uint32_t userId, uint32_t roomId, std::string roomSrvNodeId) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6505);
  XmlAddU32(cmd, "UserID", userId);
  XmlAddU32(cmd, "RoomID", roomId);
  WXmlParser_AddStringValue(cmd, "RoomSrvNodeID", roomSrvNodeId.c_str());
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

bool WriteInitComplete(TiXmlElement* cmd) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6517);
  return true;
}

bool WriteDeptListReq(TiXmlElement* cmd) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6528);
  return true;
}

std::shared_ptr<SessionMsg> ParseLoginRep(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  auto msg = std::make_shared<RoomLoginMsg>();
  auto& [result, depts, servers, room, config, avConfig, user, permissions] = msg->data;
  result = XmlInt(cmd, "Result", -1);
  room.nCompanyID = 0;
  room.bEnableChatMsgCheck = 0;
  room.bEnableVoiceMotivation = 0;
  room.bEnableKeepVideo = 0;
  room.bEnableMultiLanguage = 0;
  room.bServerRecordStatus = 0;
  room.bEnableMultiDataSharer = 0;
  room.bEnableForceOperateUserAV = 0;
  room.bEnableSendFile = 1;
  room.bEnableAssistUser = 1;
  for (const auto& group : kServerGroups) servers.mapServer[group.kind].nServerType = group.kind;
  if (result != 0) return msg;
  ParseDeptList(cmd->FirstChildElement("DeptInfo"), &depts);
  ParseRoomInfo(cmd->FirstChildElement("RoomInfo"), &room, &config);
  ParseVideoSetting(cmd->FirstChildElement("AVSetting"), &avConfig);
  ParseUserInfo(cmd->FirstChildElement("UserInfo"), &user);
  ReadStringListXml(cmd->FirstChildElement("UserPermission"), &permissions);
  WXmlParser_GetAttributeW(cmd, "ver", &servers.strVersion);
  servers.bSupportJWP = uint8_t(XmlInt(cmd, "SupportJWP", 0));
  for (const auto& group : kServerGroups)
    ReadServer(cmd->FirstChildElement(group.group), group.kind, &servers.mapServer[group.kind]);
  return msg;
}

std::shared_ptr<SessionMsg> ParseDeptListRep(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  auto msg = std::make_shared<DeptListMsg>();
  auto& [nodes, end] = msg->data;
  end = cmd->FirstChildElement("DeptEnd") ? 1 : 0;
  for (TiXmlElement* dept = cmd->FirstChildElement("Dept"); dept; dept = dept->NextSiblingElement("Dept")) {
    DeptNodeInfo node;
    node.nNodeType = 2;
    node.strNodeID = XmlWide(dept, "DeptID");
    node.strNodeName = XmlWide(dept, "DeptName");
    node.strParentNodeID = XmlWide(dept, "ParentDeptID");
    nodes.push_back(std::move(node));
  }
  return msg;
}

}  // namespace MeetingServerProtocol
}  // namespace meetingcore
