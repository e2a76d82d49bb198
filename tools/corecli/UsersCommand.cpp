// corecli users --fixture FILE.json: a participant table filled through its own
// operations from a JSON fixture, printed as the member list shows it.
//
// The fixture: {"localUserID": 1, "nodes": [NODE...], "deptParts": [[NODE...], ...],
// "users": [USER...]}, where NODE is {"strNodeID", "strNodeName", "strParentID"} and USER
// holds any of the record's fields by name ("dwUserID", "strNickName", "bUserState",
// "nSeatList", "bUserLevel", "bUserRight", "bDataState", "bGroupState", "strDeptID", ...).
// The last department part completes the tree.
#include <rapidjson/document.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CUserManager.h"

namespace {

// The fallback covers a missing member and any value that is not a whole number from 0 to
// 4294967295, so -1 or "7" in quotes counts as absent. FindMember needs a JSON object, which is
// why callers check IsObject first.
uint32_t JsonUint(const rapidjson::Value& object, const char* name, uint32_t fallback = 0) {
  auto it = object.FindMember(name);
  return it != object.MemberEnd() && it->value.IsUint() ? it->value.GetUint() : fallback;
}

// Negative numbers pass here, unlike in JsonUint, while a value above 2147483647 gives the
// fallback.
int32_t JsonInt(const rapidjson::Value& object, const char* name, int32_t fallback = 0) {
  auto it = object.FindMember(name);
  return it != object.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : fallback;
}

std::string JsonText(const rapidjson::Value& object, const char* name) {
  auto it = object.FindMember(name);
  return it != object.MemberEnd() && it->value.IsString() ? it->value.GetString() : std::string();
}

// The caller's type is stamped on each node: 1 for "nodes", 2 for the department parts. Anything
// but an array gives an empty list, and entries that are not objects are dropped. Levels are not
// read from the fixture.
std::vector<DeptNodeInfo> Nodes(const rapidjson::Value& list, int32_t type) {
  std::vector<DeptNodeInfo> nodes;
  if (!list.IsArray()) return nodes;
  for (const rapidjson::Value& item : list.GetArray()) {
    if (!item.IsObject()) continue;
    DeptNodeInfo node;
    node.nNodeType = type;
    node.strNodeID = JsonText(item, "strNodeID");
    node.strNodeName = JsonText(item, "strNodeName");
    node.strParentID = JsonText(item, "strParentID");
    nodes.push_back(node);
  }
  return nodes;
}

// Only the members named here are read, so a further fixture field needs its own line. The byte
// fields keep the low eight bits of the number: 257 becomes 1.
RoomUserInfo User(const rapidjson::Value& item) {
  RoomUserInfo user;
  user.dwUserID = JsonUint(item, "dwUserID");
  user.nSeatList = JsonInt(item, "nSeatList");
  // Unlike the other numbers, which default to 0, a missing terminal type becomes 1.
  user.TerminalType = JsonInt(item, "TerminalType", 1);
  user.bUserState = uint8_t(JsonUint(item, "bUserState"));
  user.bUserType = uint8_t(JsonUint(item, "bUserType"));
  user.bUserRight = uint8_t(JsonUint(item, "bUserRight"));
  user.bUserLevel = uint8_t(JsonUint(item, "bUserLevel"));
  user.bDataState = uint8_t(JsonUint(item, "bDataState"));
  user.bGroupState = uint8_t(JsonUint(item, "bGroupState"));
  // The fixture keeps this member flat in the user, though the record holds it inside the audio
  // channel.
  user.audioChannel.dwSourceID = JsonUint(item, "dwSourceID");
  user.strDeptID = JsonText(item, "strDeptID");
  user.strNodeID = JsonText(item, "strNodeID");
  user.strUserName = JsonText(item, "strUserName");
  user.strNickName = JsonText(item, "strNickName");
  return user;
}

// An empty list still prints its title and colon, so the output has both level lines whatever the
// fixture holds.
void PrintLevels(const char* title, const std::vector<DeptNodeInfo>& nodes) {
  std::printf("%s:", title);
  for (const DeptNodeInfo& node : nodes) std::printf(" %s=%d", node.strNodeID.c_str(), node.nLevel);
  std::printf("\n");
}

}  // namespace

int UsersCommand(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[2], "--fixture") != 0) {
    std::fprintf(stderr, "usage: corecli users --fixture FILE.json\n");
    return 2;
  }
  std::ifstream file(argv[3], std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  rapidjson::Document fixture;
  // A file that did not open fails the first test, and an empty one fails in the parser. The
  // object test comes last but is essential, because the member lookups below work only on an
  // object.
  if (!file || fixture.Parse(text.str().c_str()).HasParseError() || !fixture.IsObject()) {
    std::fprintf(stderr, "corecli users: %s is not a JSON object.\n", argv[3]);
    return 1;
  }

  CUserManager table;
  // HasMember comes before each [] because rapidjson asserts when [] names a missing member. Only
  // a literal true counts here, not 1.
  table.SetShowUserTree(fixture.HasMember("showUserTree") && fixture["showUserTree"].IsTrue());
  if (fixture.HasMember("nodes")) table.SetUserNodeList(Nodes(fixture["nodes"], 1));
  if (fixture.HasMember("deptParts") && fixture["deptParts"].IsArray()) {
    const auto parts = fixture["deptParts"].GetArray();
    // The flag marks the last part: three parts pass false, false, true. A part that is not an
    // array still goes in as an empty list, so the flag is kept. An empty "deptParts" makes no
    // call at all.
    for (rapidjson::SizeType i = 0; i < parts.Size(); ++i) table.AddDeptList(Nodes(parts[i], 2), i + 1 == parts.Size());
  }
  table.SetLocalUserID(JsonUint(fixture, "localUserID"));
  if (fixture.HasMember("users") && fixture["users"].IsArray()) {
    for (const rapidjson::Value& item : fixture["users"].GetArray()) {
      if (!item.IsObject()) continue;
      RoomUserInfo user = User(item);
      // Each entry is offered as a change first and added only when ModifyUser answers false, so
      // an entry repeating an earlier ID takes the same path as a new one.
      if (!table.ModifyUser(user.dwUserID, user)) table.AddUser(user);
    }
  }

  std::vector<RoomUserInfo> members;
  table.GetUserList(&members, 4);
  std::printf("members:\n");
  for (const RoomUserInfo& user : members)
    std::printf("  %u %s state=%u seat=%d level=%u right=%u dept=%s\n", user.dwUserID, user.strNickName.c_str(),
                user.bUserState, user.nSeatList, user.bUserLevel, user.bUserRight,
                table.GetUserTreeNodeID(user).c_str());
  RoomUserInfo holder;
  if (table.GetDataUser(&holder))
    std::printf("data holder: %u\n", holder.dwUserID);
  else
    std::printf("data holder: none\n");
  const uint32_t admin = table.GetAdminUserID();
  // All bits set stands for no administrator, so an ID of 0 would be printed as a number.
  if (admin == 0xFFFFFFFFu)
    std::printf("administrator: none\n");
  else
    std::printf("administrator: %u\n", admin);
  std::vector<DeptNodeInfo> nodes;
  table.GetUserNodeList(&nodes);
  PrintLevels("node levels", nodes);
  // The vector is reused, so the node levels are printed before it is handed on.
  table.GetDeptList(&nodes);
  PrintLevels("department levels", nodes);
  std::printf("users: %u online: %u\n", table.GetUserCount(), table.GetOnlineCount());
  return 0;
}
