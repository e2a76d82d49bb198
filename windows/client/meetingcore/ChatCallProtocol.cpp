/*
 * Translates between the meeting records and the XML commands of the server. Each writer sets the
 * command number on an element the caller supplies, appends the fields and answers false for a
 * null element. Each parser reads one received command into a new session message, or answers null
 * when the command is null or lacks a field it requires; optional fields get the default given at
 * the read. No state is kept between calls, so the order of calls does not matter here.
 */
#include "windows/client/meetingcore/ChatCallProtocol.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/Utf16Text.h"
#include "base/WXmlParser.h"
#include "windows/client/base/WinXmlCommand.h"
#include "windows/client/meetingcore/XmlValues.h"

namespace meetingcore {
namespace MeetingServerProtocol {
namespace {

// Font pitch and family of a received font: modern family, default pitch.
constexpr uint8_t kModernDefaultPitch = 48;

// TinyXML inserts a copy of the temporary and returns that copy, which the parent owns. Callers
// fill it through the pointer and must not delete it.
TiXmlElement* AppendGroup(TiXmlElement* parent, const char* name) {
  return parent->InsertEndChild(TiXmlElement(name))->ToElement();
}

// Past the integer range: the nearest integer, as the other readers take it.
int32_t AttributeInt(TiXmlElement* element, const char* name) {
  int32_t value = 0;
  // A missing attribute gives 0, so a partly described font is still accepted.
  return XmlOwnIntIf(element, name, &value) ? value : 0;
}

std::string XmlNarrow(TiXmlElement* parent, const char* name) {
  std::string text;
  // The text starts empty, so a caller can test for a value that was not filled in, as
  // ParseGroupRoomInvite does.
  WXmlParser_GetStringValueA(parent, name, &text);
  return text;
}

void ReadFont(TiXmlElement* cmd, ChatMsgInfo* chat) {
  TiXmlElement* element = cmd->FirstChildElement("Font");
  if (!element) return;
  std::wstring face;
  // The face name decides whether there is a font at all: without the attribute the other values
  // are ignored and dwHasFont keeps its 0.
  if (!WXmlParser_GetAttributeW(element, "Name", &face)) return;
  chat->dwHasFont = 1;
  ChatFont& font = chat->font;
  // The field holds 31 units and the terminator: a longer name is cut there.
  font.SetFaceName(face);
  font.lfWidth = AttributeInt(element, "Width");
  font.lfHeight = AttributeInt(element, "Height");
  font.lfWeight = AttributeInt(element, "Weight");
  // The byte fields keep the low eight bits of the number: 1 stays 1, while 256 becomes 0.
  font.lfUnderline = uint8_t(AttributeInt(element, "Underline"));
  font.lfStrikeOut = uint8_t(AttributeInt(element, "StrikeOut"));
  font.lfCharSet = uint8_t(AttributeInt(element, "CharSet"));
  font.lfItalic = uint8_t(AttributeInt(element, "Italic"));
  // Set here because the value is not taken from the command; WriteChatMsgXml does not send it
  // either.
  font.lfPitchAndFamily = kModernDefaultPitch;
}

// Adds one User group per member straight under the given parent, in ascending id order because
// the map is sorted. Both the create and the invite command use it, with different parents.
void WriteMembers(TiXmlElement* parent, const std::map<uint32_t, uint8_t>& members) {
  for (const auto& [id, right] : members) {
    TiXmlElement* user = AppendGroup(parent, "User");
    XmlAddU32(user, "ID", id);
    WXmlParser_AddIntValue(user, "Right", right);
  }
}

}  // namespace

bool WriteChatMsg(TiXmlElement* cmd, const ChatMsgInfo& chat) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6512);
  // The serial number is not part of this shared body; WriteChatMsgCheckResult adds it on its own.
  WriteChatMsgXml(cmd, chat);
  return true;
}

bool WriteChatMsgCheckResult(TiXmlElement* cmd, const ChatMsgInfo& chat, int32_t result) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6529);
  // The verdict carries the serial number of the message it is about, followed by the whole
  // message again through the same body writer as a plain chat.
  XmlAddU32(cmd, "SerialNumber", chat.dwSerialNumber);
  WXmlParser_AddIntValue(cmd, "CheckResult", result);
  WriteChatMsgXml(cmd, chat);
  return true;
}

bool WriteSendFile(TiXmlElement* cmd, const std::list<uint32_t>& receivers, const GUID& file,
                   const std::wstring& name, uint32_t size, const ServerParam& server) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6516);
  // The receivers are repeated UserID elements inside one group. An empty list still writes the
  // group, with nothing in it, and the command counts as written.
  TiXmlElement* dst = AppendGroup(cmd, "DstUser");
  for (uint32_t id : receivers) XmlAddU32(dst, "UserID", id);
  TiXmlElement* info = AppendGroup(cmd, "FileInfo");
  WBASELIB::win::WXmlParser_AddGuidValue(info, "Guid", &file);
  XmlAddWide(info, "Name", name);
  XmlAddU32(info, "Size", size);
  WXmlParser_AddIntValue(info, "CheckCode", server.nCheckCode);
  WXmlParser_AddIntValue(info, "SrvAppID", server.nAppID);
  XmlAddWide(info, "SrvAddrLink", server.strLink);
  return true;
}

bool WriteCallUserReq(TiXmlElement* cmd, CallInfo::CallType type, const std::list<CallInfo>& callees) {
  if (!cmd || callees.empty()) return false;
  WXmlParser_SetCommand(cmd, 6741);
  WXmlParser_AddIntValue(cmd, "CallType", int32_t(type));
  for (const CallInfo& callee : callees) {
    TiXmlElement* info = AppendGroup(cmd, "ReqCallInfo");
    // A callee with bFlag2 set goes out with id 0, which leaves the number and nickname to tell
    // who is called.
    XmlAddU32(info, "CalleeUserID", callee.bFlag2 != 0 ? 0 : callee.dwCalleeUserID);
    XmlAddWide(info, "CalleeNum", callee.strCalleeNum);
    XmlAddWide(info, "CalleeNickName", callee.strCalleeNickName);
  }
  return true;
}

bool WriteCallUserListReq(TiXmlElement* cmd, CallInfo::CallType type, const std::list<CallInfo>& callees) {
  if (!cmd || callees.empty()) return false;
  WXmlParser_SetCommand(cmd, 6743);
  WXmlParser_AddIntValue(cmd, "CallType", int32_t(type));
  TiXmlElement* list = AppendGroup(cmd, "ReqCallList");
  // This form sends numbers alone, all in one list; the ids and nicknames of the callees are
  // dropped, unlike in WriteCallUserReq.
  for (const CallInfo& callee : callees) XmlAddWide(list, "CalleeNum", callee.strCalleeNum);
  return true;
}

bool WriteCallUserAnswer(TiXmlElement* cmd, uint32_t caller, uint32_t roomId, CallInfo::CallType type) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6746);
  WXmlParser_AddIntValue(cmd, "CallType", int32_t(type));
  XmlAddU32(cmd, "CallerUserID", caller);
  XmlAddU32(cmd, "RoomID", roomId);
  return true;
}

bool WriteCreateGroupRoom(TiXmlElement* cmd, const std::list<GroupRoomInfo>& rooms) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6523);
  // Each room gets its own RoomInfo group with its members nested inside. The room id is not
  // written. An empty list gives a command without rooms and still answers true.
  for (const GroupRoomInfo& room : rooms) {
    TiXmlElement* info = AppendGroup(cmd, "RoomInfo");
    XmlAddWide(info, "Theme", room.strTheme);
    WXmlParser_AddIntValue(info, "MaxUserCount", room.nMaxUserCount);
    WXmlParser_AddIntValue(info, "EnableJoin", room.bEnableJoin);
    WXmlParser_AddIntValue(info, "EnableLeave", room.bEnableLeave);
    WriteMembers(info, room.mapUserRight);
  }
  return true;
}

bool WriteInviteGroupRoomUser(TiXmlElement* cmd, uint32_t roomId, const std::map<uint32_t, uint8_t>& members) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6524);
  XmlAddU32(cmd, "RoomID", roomId);
  // The members hang directly on the command, since it concerns a single room, whereas
  // WriteCreateGroupRoom nests them in each RoomInfo.
  WriteMembers(cmd, members);
  return true;
}

bool WriteCloseGroupRoom(TiXmlElement* cmd, const std::list<uint32_t>& roomIds) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6525);
  // The ids are repeated RoomID elements directly under the command, the same layout by which
  // ParseCloseGroupRoom walks its answer.
  for (uint32_t id : roomIds) XmlAddU32(cmd, "RoomID", id);
  return true;
}

bool WriteUserEnterMainRoomReq(TiXmlElement* cmd, const std::list<uint32_t>& userIds) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6526);
  // An empty list is not refused as it is in the call-out writers: the command then goes out with
  // no UserID.
  for (uint32_t id : userIds) XmlAddU32(cmd, "UserID", id);
  return true;
}

// Requires both user ids and a text that converts to at least one character; everything else is
// optional. The message object is built before the text is checked, and is simply released if the
// check fails.
std::shared_ptr<SessionMsg> ParseChatMsg(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  int32_t src = 0, dst = 0;
  if (!XmlIntIf(cmd, "SrcUserID", &src) || !XmlIntIf(cmd, "DstUserID", &dst)) return nullptr;
  const char* raw = WXmlParser_GetStringValue(cmd, "Text", nullptr, 0);
  if (!raw) return nullptr;
  auto made = std::make_shared<ChatMsg>();
  ChatMsgInfo& chat = made->data;
  // Never more UTF-16 units than the text has bytes: the bound is the command's own.
  if (!WBASELIB::Utf8ToWideWithin(raw, uint32_t(std::strlen(raw)), &chat.strText) || chat.strText.empty())
    return nullptr;
  chat.dwSrcUserID = uint32_t(src);
  chat.dwDstUserID = uint32_t(dst);
  // A missing serial number becomes 4294967295, the unsigned form of -1, which keeps it apart from
  // a real 0.
  chat.dwSerialNumber = uint32_t(XmlInt(cmd, "SerialNumber", -1));
  chat.dwNeedCheck = uint32_t(XmlInt(cmd, "NeedCheck", 0));
  chat.dwColor = uint32_t(XmlInt(cmd, "Color", 0));
  ReadFont(cmd, &chat);
  // The live ids start as the plain user ids. With SrcUserID 7 and no live name, the source live
  // id stays 7 and its user type 0, and a type of 0 makes WriteChatLiveUserXml write no live
  // elements.
  chat.srcLiveUser.dwLiveUserID = chat.dwSrcUserID;
  chat.dstLiveUser.dwLiveUserID = chat.dwDstUserID;
  chat.srcLiveUser.strDisplayName = XmlWide(cmd, "SrcLiveUserName");
  // A non-empty source name switches both sides to the live values together. From here an absent
  // id or type becomes 0 and no longer falls back to the plain user id.
  if (!chat.srcLiveUser.strDisplayName.empty()) {
    chat.srcLiveUser.dwLiveUserID = uint32_t(XmlInt(cmd, "SrcLiveUserId", 0));
    chat.srcLiveUser.dwUserType = uint32_t(XmlInt(cmd, "SrcUserType", 0));
    chat.dstLiveUser.dwLiveUserID = uint32_t(XmlInt(cmd, "DstLiveUserId", 0));
    chat.dstLiveUser.dwUserType = uint32_t(XmlInt(cmd, "DstUserType", 0));
  }
  // The time is the local clock at parsing, in seconds; it does not come from the command.
  chat.tmRecvTime = int64_t(std::time(nullptr));
  return made;
}

std::shared_ptr<SessionMsg> ParseChatMsgCheck(TiXmlElement* cmd) {
  int32_t serial = 0;
  // Only the serial number is required, as the verdict could not be matched to a message without
  // it. A missing checker becomes 4294967295 and a missing result -1.
  if (!cmd || !XmlIntIf(cmd, "SerialNumber", &serial)) return nullptr;
  return std::make_shared<ChatMsgCheckMsg>(uint32_t(serial), uint32_t(XmlInt(cmd, "CheckUserID", -1)),
                                           XmlInt(cmd, "CheckResult", -1));
}

std::shared_ptr<SessionMsg> ParseSendFile(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  TiXmlElement* info = cmd->FirstChildElement("FileInfo");
  if (!info) return nullptr;
  auto made = std::make_shared<SendFileMsg>();
  // The names are references to the message's own elements, so the assignments below fill the
  // message directly. Their order must follow the type list of SendFileMsg.
  auto& [src, file, name, size, server] = made->data;
  src = uint32_t(XmlInt(cmd, "SrcUserID", 0));
  WBASELIB::win::WXmlParser_GetGuidValue(info, "Guid", &file);
  name = XmlWide(info, "Name");
  size = uint32_t(XmlInt(info, "Size", 0));
  server.nAppID = XmlInt(info, "SrvAppID", 0);
  server.nCheckCode = XmlInt(info, "CheckCode", 0);
  server.strLink = XmlWide(info, "SrvAddrLink");
  return made;
}

std::shared_ptr<SessionMsg> ParseCallUserRep(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  auto made = std::make_shared<CallUserRepMsg>();
  auto& [type, result, callees] = made->data;
  type = CallInfo::CallType(XmlInt(cmd, "CallType", 1));
  result = XmlInt(cmd, "OprResult", -1);
  // A missing result counts as -1. A negative result is still reported, with an empty callee list,
  // so the receiver learns of it.
  if (result < 0) return made;
  for (TiXmlElement* e = cmd->FirstChildElement("ReqCallInfo"); e; e = e->NextSiblingElement("ReqCallInfo")) {
    int32_t user = 0;
    // An entry without an id or without a number is skipped on its own, and the rest of the list
    // is kept. The callee list can therefore be empty even when the result is not negative.
    if (!XmlIntIf(e, "CalleeUserID", &user)) continue;
    CallInfo callee;
    callee.strCalleeNum = XmlWide(e, "CalleeNum");
    if (callee.strCalleeNum.empty()) continue;
    callee.dwCalleeUserID = uint32_t(user);
    callees.push_back(std::move(callee));
  }
  return made;
}

std::shared_ptr<SessionMsg> ParseCallUserListRep(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  CallInfo callee;
  callee.strCalleeNum = XmlWide(cmd, "CalleeNum");
  // The number is the only required field. A missing result reads as 0 here, while
  // ParseCallUserRep takes it as -1.
  if (callee.strCalleeNum.empty()) return nullptr;
  return std::make_shared<CallUserListRepMsg>(CallInfo::CallType(XmlInt(cmd, "CallType", 1)),
                                              XmlInt(cmd, "OprResult", 0), std::move(callee));
}

std::shared_ptr<SessionMsg> ParseCallStateNotify(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  int32_t state = 0;
  // State and number are both required, since together they say which call changed and to what.
  // The state is passed on without a range check, and a missing release cause becomes -1.
  if (!XmlIntIf(cmd, "CallState", &state)) return nullptr;
  std::wstring number = XmlWide(cmd, "CalleeNum");
  if (number.empty()) return nullptr;
  return std::make_shared<CallStateNotifyMsg>(CallInfo::CallType(XmlInt(cmd, "CallType", 1)), state,
                                              XmlInt(cmd, "ReleaseCause", -1), std::move(number));
}

std::shared_ptr<SessionMsg> ParseGroupRoomInfo(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  auto made = std::make_shared<GroupRoomInfoMsg>();
  for (TiXmlElement* e = cmd->FirstChildElement("RoomInfo"); e; e = e->NextSiblingElement("RoomInfo")) {
    int32_t id = 0;
    // A room without an id is skipped, and the others are still delivered.
    if (!XmlIntIf(e, "RoomID", &id)) continue;
    GroupRoomInfo room;
    room.dwRoomID = uint32_t(id);
    room.strTheme = XmlWide(e, "Theme");
    room.dwCreator = uint32_t(XmlInt(e, "Creator", 0));
    room.dwDuration = uint32_t(XmlInt(e, "Duration", 0));
    // Absent switches mean that joining and leaving are allowed, and an absent maximum is passed
    // on as -1.
    room.bEnableJoin = uint8_t(XmlInt(e, "EnableJoin", 1));
    room.bEnableLeave = uint8_t(XmlInt(e, "EnableLeave", 1));
    room.nMaxUserCount = XmlInt(e, "MaxUserCount", -1);
    made->data.push_back(std::move(room));
  }
  // With no usable room there is no message, so a receiver can count on at least one entry.
  if (made->data.empty()) return nullptr;
  return made;
}

std::shared_ptr<SessionMsg> ParseGroupRoomInvite(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  int32_t id = 0;
  if (!XmlIntIf(cmd, "RoomID", &id)) return nullptr;
  GroupRoomInfo room;
  room.dwRoomID = uint32_t(id);
  room.strRoomSrvNodeID = XmlNarrow(cmd, "RoomSrvNodeID");
  room.strToken = XmlNarrow(cmd, "Token");
  room.strSrvAddr = XmlNarrow(cmd, "SrvAddr");
  // Node id, token and address are needed together, so an invitation lacking one of them is
  // dropped whole. Theme, creator, sender and right may be missing.
  if (room.strRoomSrvNodeID.empty() || room.strToken.empty() || room.strSrvAddr.empty()) return nullptr;
  room.strTheme = XmlWide(cmd, "Theme");
  room.dwCreator = uint32_t(XmlInt(cmd, "Creator", 0));
  return std::make_shared<GroupRoomInviteMsg>(uint32_t(XmlInt(cmd, "SrcUserID", 0)),
                                              uint8_t(XmlInt(cmd, "Right", 0)), std::move(room));
}

std::shared_ptr<SessionMsg> ParseCloseGroupRoom(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  auto made = std::make_shared<CloseGroupRoomMsg>();
  // The loop already stands on each RoomID element, so the number is read from that element's own
  // attribute. Unreadable entries are skipped, and if none is left the result is null.
  for (TiXmlElement* e = cmd->FirstChildElement("RoomID"); e; e = e->NextSiblingElement("RoomID"))
    if (int32_t id = 0; XmlOwnIntIf(e, "val", &id)) made->data.push_back(uint32_t(id));
  if (made->data.empty()) return nullptr;
  return made;
}

std::shared_ptr<SessionMsg> ParseUserEnterMainRoomRep(TiXmlElement* cmd) {
  int32_t user = 0;
  // The user id is the whole content of this message, so without it there is nothing to deliver.
  if (!cmd || !XmlIntIf(cmd, "SrcUserID", &user)) return nullptr;
  return std::make_shared<UserEnterMainRoomMsg>(uint32_t(user));
}

}  // namespace MeetingServerProtocol
}  // namespace meetingcore
