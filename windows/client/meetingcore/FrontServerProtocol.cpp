#include "windows/client/meetingcore/FrontServerProtocol.h"

#include <cstdio>

#include "base/WXmlParser.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/base/WinText.h"
#include "windows/client/base/WinXmlCommand.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingImplementUtil.h"
#include "windows/client/meetingcore/XmlValues.h"

namespace meetingcore {
namespace {

std::string Narrow(TiXmlElement* cmd, const char* name) {
  std::string text;
  WXmlParser_GetStringValueA(cmd, name, &text);
  return text;
}

const ProductInfo* Product() { return KQApplication::GetInstance()->GetAppConfig()->GetProductInfoRef(); }

}  // namespace

namespace FrontServerProtocol {

bool SessionPeerAddress(uint16_t sessionId, std::string* out) {
  bool known = false;
  return SessionPeerAddress(sessionId, out, &known);
}

bool SessionPeerAddress(uint16_t sessionId, std::string* out, bool* known) {
  *known = false;
  IAppComponent* components = KQApplication::GetInstance()->GetAppComponent();
  ISessionManager2* manager = components ? components->GetSessionManager() : nullptr;
  SESSION_INFO info{};
  if (!manager || sessionId == 0 || manager->GetSessionInfo(sessionId, &info) < 0) return false;
  *known = true;
  // A session still connecting has no peer address yet.
  if (info.remoteAddr == 0) return false;
  // Network order: the bytes in memory order are the dotted parts.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&info.remoteAddr);
  char address[48];
  std::snprintf(address, sizeof address, "%d.%d.%d.%d:%d", bytes[0], bytes[1], bytes[2], bytes[3],
                int(info.remotePort));
  *out = address;
  return true;
}

bool WriteFrontUserLoginReq(TiXmlElement* cmd, uint16_t sessionId, int32_t loginType, std::wstring userName,
                            std::wstring password, std::wstring token) {
  const ProductInfo* product = Product();
  if (!cmd || !product) return false;
  // The conversion writes nothing for a password that does not fit the field: sending
  // an empty or cut one would fail the login as a wrong password.
  char utf8[260] = {};
  if (WBASELIB::win::WideToUtf8(password.c_str(), utf8, sizeof utf8) == 0) {
    KQ_LOG("WriteFrontUserLoginReq: the password does not fit in %u bytes; nothing sent.\n", unsigned(sizeof utf8 - 2));
    return false;
  }
  WXmlParser_SetCommand(cmd, 30000);
  WXmlParser_SetVersion(cmd, "2.0");
  WXmlParser_AddIntValue(cmd, "ClientType", product->nClientType);
  WXmlParser_AddIntValue(cmd, "TerminalType", product->nTerminalType);
  WXmlParser_AddIntValue(cmd, "AppType", product->nFrontSrvAppID);
  XmlAddWide(cmd, "ProductName", product->strProductName);
  WXmlParser_AddIntValue(cmd, "UserType", loginType != 0 ? 1 : 0);
  WXmlParser_AddIntValue(cmd, "UserLoginType", loginType);
  XmlAddWide(cmd, "UserName", userName);
  WXmlParser_AddStringValue(cmd, "UserPassword", utf8);
  XmlAddWide(cmd, "Token", token);
  std::string address;
  bool known = false;
  if (SessionPeerAddress(sessionId, &address, &known))
    WXmlParser_AddStringValue(cmd, "LoginServerAddr", address.c_str());
  else if (known)
    KQ_LOG("WriteFrontUserLoginReq:szIP not have memry.\n");
  // The print masks UserPassword and Token; the element keeps the real texts.
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

bool WriteFrontRoomListReq(TiXmlElement* cmd, int32_t getAllList) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 30002);
  WXmlParser_SetVersion(cmd, "2.0");
  WXmlParser_AddIntValue(cmd, "IsGetAllList", getAllList);
  WXmlParser_AddIntValue(cmd, "IsGetRoomDesc", 0);
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

bool WriteFrontRoomLoginReq(TiXmlElement* cmd, uint32_t roomId, std::wstring roomPassword, std::string roomNodeId,
                            uint32_t roomAppId) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 30004);
  WXmlParser_SetVersion(cmd, "2.0");
  XmlAddU32(cmd, "RoomID", roomId);
  XmlAddWide(cmd, "RoomPassword", roomPassword);
  WXmlParser_AddStringValue(cmd, "RoomNodeID", roomNodeId.c_str());
  XmlAddU32(cmd, "RoomAppID", roomAppId);
  WXmlParser_AddStringValue(cmd, "PreferServer", "");
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

bool WriteFreeFrontRoomReq(TiXmlElement* cmd, uint32_t roomId, std::string roomNodeId, std::string token) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 30006);
  WXmlParser_SetVersion(cmd, "2.0");
  XmlAddU32(cmd, "RoomID", roomId);
  WXmlParser_AddStringValue(cmd, "RoomNodeID", roomNodeId.c_str());
  WXmlParser_AddStringValue(cmd, "Token", token.c_str());
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

bool WriteFrontRoomLoginOutReq(TiXmlElement* cmd, uint32_t roomId, std::string roomNodeId) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 30008);
  WXmlParser_SetVersion(cmd, "2.0");
  XmlAddU32(cmd, "RoomID", roomId);
  WXmlParser_AddStringValue(cmd, "RoomNodeID", roomNodeId.c_str());
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

bool WriteFrontUserLogoutReq(TiXmlElement* cmd) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 30010);
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

std::shared_ptr<SessionMsg> ParseFrontUserLoginRep(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  auto msg = std::make_shared<FrontUserLoginMsg>();
  auto& [result, domain] = msg->data;
  GetCmdVersion(cmd, &domain.strServerVersion);
  result = XmlInt(cmd, "Result", -1);
  if (result == 0) {
    domain.strLocalNodeID = Narrow(cmd, "LocalNodeID");
    domain.dwLocalUserID = uint32_t(XmlInt(cmd, "LocalUserID", 0));
  }
  return msg;
}

std::shared_ptr<SessionMsg> ParseFrontRoomListRep(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  auto msg = std::make_shared<FrontRoomListMsg>();
  auto& [result, rooms, topNode] = msg->data;
  result = XmlInt(cmd, "Result", -1);
  if (result != 0) return msg;
  const std::string nodeId = Narrow(cmd, "RoomNodeID");
  if (nodeId.empty()) return nullptr;
  topNode = XmlInt(cmd, "IsTopNode", 0);
  for (TiXmlElement* item = cmd->FirstChildElement("RoomInfo"); item; item = item->NextSiblingElement("RoomInfo")) {
    RoomInfo room;
    room.dwRoomID = uint32_t(XmlInt(item, "RoomID", 0));
    room.dwAppID = uint32_t(XmlInt(item, "RoomAppID", 0));
    room.dwMaxUserCount = uint32_t(XmlInt(item, "MaxUserCount", 0));
    room.dwCurUserCount = uint32_t(XmlInt(item, "CurUserCount", 0));
    room.strRoomName = XmlWide(item, "Name");
    room.strRoomNodeID = nodeId;
    room.bTopNode = uint8_t(topNode);
    room.dwRoomUserID = 0;
    rooms.push_back(std::move(room));
  }
  return msg;
}

std::shared_ptr<SessionMsg> ParseFrontRoomLoginRep(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  auto msg = std::make_shared<FrontRoomLoginMsg>();
  auto& [result, room] = msg->data;
  result = XmlInt(cmd, "Result", -1);
  if (result != 0) return msg;
  room.dwRealRoomID = uint32_t(XmlInt(cmd, "RealRoomID", 0));
  room.dwRoomID = uint32_t(XmlInt(cmd, "RoomID", 0));
  room.bUserRight = uint8_t(XmlInt(cmd, "UserRight", 0));
  room.nRoomVerifyMode = XmlInt(cmd, "RoomVerifyMode", 0);
  room.dwRoomUserID = uint32_t(XmlInt(cmd, "RoomUserID", 0));
  room.strRoomNodeID = Narrow(cmd, "RoomNodeID");
  room.strRoomSrvNodeID = Narrow(cmd, "RoomSrvNodeID");
  room.strToken = Narrow(cmd, "Token");
  for (TiXmlElement* server = cmd->FirstChildElement("Server"); server;
       server = server->NextSiblingElement("Server")) {
    RoomServiceEntry entry{Narrow(server, "SrvAddr"), XmlWide(server, "SrvName")};
    if (!entry.strAddress.empty() && !entry.strName.empty()) room.lsService.push_back(std::move(entry));
  }
  return msg;
}

}  // namespace FrontServerProtocol
}  // namespace meetingcore
