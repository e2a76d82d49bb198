// Any text as a room record element: every reader of the Windows client's room records
// on the root element and on each of its children, and the records read written back.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "base/WXmlParser.h"
#include "windows/client/meetingcore/AVParamRecords.h"
#include "windows/client/meetingcore/ChatRecords.h"
#include "windows/client/meetingcore/LayoutRecords.h"
#include "windows/client/meetingcore/RolePermissionRecords.h"
#include "windows/client/meetingcore/RoomLoginRecords.h"

namespace {

using namespace meetingcore;

// Stands in for the permission index that the role readers look names up in; the numbering lasts
// as long as the object.
class FuzzNames : public IRolePermissionIndex {
 public:
  int32_t GetRolePermissionIndex(const std::wstring& name) override {
    // The size is taken before the insertion, so new names get 0, 1, 2 and so on, while a repeated
    // name keeps its first number: "a", "b", "a" gives 0, 1, 0.
    return m_names.emplace(name, int32_t(m_names.size())).first->second;
  }

 private:
  std::map<std::wstring, int32_t> m_names;
};

// Every local is fresh per call, so nothing read from one element carries over to the next.
void ReadEverything(TiXmlElement* e) {
  std::list<DeptNodeInfo> depts;
  ParseDeptList(e, &depts);
  RoomInfo room;
  RoomConfig config;
  ParseRoomInfo(e, &room, &config);
  RoomDefaultAVConfig av;
  ParseVideoSetting(e, &av);
  RoomUserInfo user;
  ParseUserInfo(e, &user);
  PermissionList permissions;
  ReadStringListXml(e, &permissions);
  std::list<RoleInfo> roles;
  RolePermissionTable table;
  FuzzNames names;
  ParseRolePermission(e, &roles, &table, &names);
  RoleInfo direct;
  // Shares the table and names with the call above, so a permission name maps to the same index in
  // both.
  ReadRolePermissionTreeXml(e, &table, &direct, nullptr, &names);
  AudioParam audio;
  ReadAudioParamXml(e, &audio);
  VideoParam video;
  ReadVideoParamXml(e, &video);
  MeetingLayoutInfo layout;
  ReadLayoutUsersXml(e, &layout);
  LayoutScreen screen;
  int32_t valid = 0;
  ReadLayoutInfoXml(e, &screen, &valid);
  LayoutScreen old;
  ReadLayoutScreenXml(e, &old, &valid);

  TiXmlElement out("cmd");
  WriteAudioParamXml(&out, audio);
  WriteVideoParamXml(&out, video);
  WriteMeetingLayoutXml(&out, &layout);
  WriteLayoutInfoXml(&out, &screen, uint8_t(valid));
  WriteLayoutScreenXml(&out, &old);
  ChatMsgInfo chat;
  // No reader here fills a chat message, so strings parsed from the input are put in to reach its
  // writer.
  chat.strText = user.detail.strDisplayName;
  chat.dwHasFont = 1;
  chat.font.SetFaceName(user.strRole);
  chat.srcLiveUser = {1, 1, room.strRoomName};
  WriteChatMsgXml(&out, chat);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // zero-terminated
  // Must come before Parse, since TinyXML recurses once per nested element and deep input could
  // exhaust the stack.
  if (!WXmlParser_NestingWithin(text.c_str(), kMaxRecordNesting)) return 0;
  TiXmlDocument doc;
  doc.Parse(text.c_str());
  TiXmlElement* root = doc.RootElement();
  if (!root) return 0;
  ReadEverything(root);
  // Direct children only: for <a><b><c/></b></a> the calls get a and b, not c.
  for (TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement())
    ReadEverything(child);
  return 0;
}
