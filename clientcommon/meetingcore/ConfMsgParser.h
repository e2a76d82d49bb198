#pragma once
// Reads every command the entrance, front and room servers send: unpacks the body,
// parses the "cmd" element, and calls the reading routine of its id, which makes its
// calls on the callback handed in with the command. The readers of the login path live
// here; room notices and user-to-user messages join the dispatch with their readers.
//
// Threads: main thread only (the session event processor calls it); the packer's lock
// is still taken around unpacking.
#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/IConfEventCallback.h"
#include "clientcommon/meetingcore/XmlMsgPacker.h"

class ConfMsgParser {
 public:
  ConfMsgParser();

  void ProcessMsg(uint16_t sessionId, const uint8_t* data, uint32_t length, IConfEventCallback* callback);
  // Also drops a half-built role table.
  void SetSessionID(uint16_t sessionId);
  // The user-to-user sub-message ids (6700 "msg" ids) the reader takes, in table order.
  static std::vector<int32_t> UserMsgIds();

 private:
  void Dispatch(int16_t id, TiXmlElement* cmd);
  void ParseEntranceConfigRep(TiXmlElement* cmd);
  void ParseFrontUserLoginRep(TiXmlElement* cmd);
  void ParseFrontRoomListRep(TiXmlElement* cmd);
  void ParseFrontRoomLoginRep(TiXmlElement* cmd);
  void ParseLoginRep(TiXmlElement* cmd);
  void EndStage(int32_t stage, int32_t result);
  // The room notices and replies; false for an id that is not one.
  bool DispatchRoom(int16_t id, TiXmlElement* cmd);
  void ParseUserAVInfo(TiXmlElement* cmd);
  void ParseUserState(TiXmlElement* cmd);
  void ParseRoomState(TiXmlElement* cmd);
  void ParseChatMsg(TiXmlElement* cmd);
  void ParseRoleTable(TiXmlElement* cmd);
  void WalkPermissions(TiXmlElement* parent, const std::string& parentCode, RoleInfo* role);
  void ParseTranslate(TiXmlElement* cmd);
  // The layout notice (6613) and the user-to-user messages (6700); false for another id.
  bool DispatchUser(int16_t id, TiXmlElement* cmd);
  void ParseUserMsg(TiXmlElement* cmd);
  void ParseUserMsgBody(int32_t msgId, uint32_t src, uint32_t dst, TiXmlElement* msg);

  XmlMsgPacker m_packer;
  IConfEventCallback* m_callback = nullptr;  // not owned; the command being read's
  uint16_t m_sessionId = 0;
  // The role table a 6631 builds across commands.
  std::shared_ptr<RoleList> m_roles;
  std::shared_ptr<RolePermissionMap> m_permissions;
};
