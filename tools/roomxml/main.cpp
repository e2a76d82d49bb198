// roomxml: the Windows client's room record readers and writers from the command line.
//   roomxml read <reader> FILE.xml    the record the reader fills from the file's root
//                                     element, as JSON
//   roomxml write <writer> FILE.json  the element the writer makes from the record, as XML
// Readers: ParseDeptList ParseRoomInfo ParseRoomConfig ParseVideoSetting ParseUserInfo
//   ReadStringListXml ParseRolePermission ReadAudioParamXml ReadVideoParamXml
//   ReadLayoutUsersXml ReadLayoutInfoXml ReadLayoutScreenXml
// Writers: WriteAudioParamXml WriteVideoParamXml WriteLayoutInfoXml WriteLayoutScreenXml
//   WriteMeetingLayoutXml WriteChatMsgXml
// Exit 0 on success, 1 for a bad file, 2 for bad usage.
#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "base/WXmlParser.h"
#include "tools/roomxml/RecordJson.h"

namespace {

using namespace meetingcore;
using roomxml::JsonWriter;

constexpr int kMaxFileNesting = kMaxRecordNesting;

// Names in the order they are first met, for the role reader.
class NameTable : public IRolePermissionIndex {
 public:
  int32_t GetRolePermissionIndex(const std::wstring& name) override {
    auto it = m_names.find(name);
    if (it != m_names.end()) return it->second;
    const int32_t index = int32_t(m_names.size());
    m_names.emplace(name, index);
    return index;
  }

 private:
  std::map<std::wstring, int32_t> m_names;
};

bool ReadFile(const char* path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

int Read(const std::string& reader, const std::string& text) {
  if (!WXmlParser_NestingWithin(text.c_str(), kMaxFileNesting)) {
    std::fprintf(stderr, "roomxml: elements nest deeper than %d\n", kMaxFileNesting);
    return 1;
  }
  TiXmlDocument doc;
  doc.Parse(text.c_str());
  TiXmlElement* root = doc.RootElement();
  if (doc.Error() || !root) {
    std::fprintf(stderr, "roomxml: not XML: %s\n", doc.ErrorDesc());
    return 1;
  }
  rapidjson::StringBuffer out;
  JsonWriter w(out);
  const std::map<std::string, std::function<void()>> readers = {
      {"ParseDeptList",
       [&] {
         std::list<DeptNodeInfo> list;
         ParseDeptList(root, &list);
         w.StartArray();
         for (const auto& node : list) roomxml::ToJson(w, node);
         w.EndArray();
       }},
      {"ParseRoomInfo",
       [&] {
         RoomInfo info;
         RoomConfig config;
         ParseRoomInfo(root, &info, &config);
         w.StartObject();
         w.Key("RoomInfo");
         roomxml::ToJson(w, info);
         w.Key("RoomConfig");
         roomxml::ToJson(w, config);
         w.EndObject();
       }},
      {"ParseRoomConfig",
       [&] {
         RoomConfig config;
         ParseRoomConfig(root, &config);
         roomxml::ToJson(w, config);
       }},
      {"ParseVideoSetting",
       [&] {
         RoomDefaultAVConfig config;
         ParseVideoSetting(root, &config);
         roomxml::ToJson(w, config);
       }},
      {"ParseUserInfo",
       [&] {
         RoomUserInfo user;
         ParseUserInfo(root, &user);
         roomxml::ToJson(w, user);
       }},
      {"ReadStringListXml",
       [&] {
         PermissionList list;
         ReadStringListXml(root, &list);
         roomxml::ToJson(w, list);
       }},
      {"ParseRolePermission",
       [&] {
         std::list<RoleInfo> roles;
         RolePermissionTable table;
         NameTable names;
         const bool end = ParseRolePermission(root, &roles, &table, &names);
         w.StartObject();
         w.Key("RoleEnd");
         w.Bool(end);
         w.Key("Record");
         roomxml::ToJson(w, roles, table);
         w.EndObject();
       }},
      {"ReadRolePermissionTreeXml",
       [&] {
         std::list<RoleInfo> roles(1);
         RolePermissionTable table;
         NameTable names;
         ReadRolePermissionTreeXml(root, &table, &roles.front(), nullptr, &names);
         roomxml::ToJson(w, roles, table);
       }},
      {"ReadLayoutDataAreaXml",
       [&] {
         LayoutScreen screen;
         ReadLayoutDataAreaXml(root, &screen);
         roomxml::ToJson(w, screen);
       }},
      {"ReadLayoutVideoXml",
       [&] {
         LayoutScreen screen;
         ReadLayoutVideoXml(root, &screen);
         roomxml::ToJson(w, screen);
       }},
      {"ReadAudioParamXml",
       [&] {
         AudioParam param;
         ReadAudioParamXml(root, &param);
         roomxml::ToJson(w, param);
       }},
      {"ReadVideoParamXml",
       [&] {
         VideoParam param;
         ReadVideoParamXml(root, &param);
         roomxml::ToJson(w, param);
       }},
      {"ReadLayoutUsersXml",
       [&] {
         MeetingLayoutInfo layout;
         ReadLayoutUsersXml(root, &layout);
         roomxml::ToJson(w, layout);
       }},
      {"ReadLayoutInfoXml",
       [&] {
         LayoutScreen screen;
         int32_t valid = 0;
         ReadLayoutInfoXml(root, &screen, &valid);
         w.StartObject();
         w.Key("ValidFullMode");
         w.Int(valid);
         w.Key("Screen");
         roomxml::ToJson(w, screen);
         w.EndObject();
       }},
      {"ReadLayoutScreenXml",
       [&] {
         LayoutScreen screen;
         int32_t valid = 0;
         const bool ok = ReadLayoutScreenXml(root, &screen, &valid);
         w.StartObject();
         w.Key("Read");
         w.Bool(ok);
         w.Key("ValidFullMode");
         w.Int(valid);
         w.Key("Screen");
         roomxml::ToJson(w, screen);
         w.EndObject();
       }},
  };
  auto it = readers.find(reader);
  if (it == readers.end()) {
    std::fprintf(stderr, "roomxml: no reader %s; there are:", reader.c_str());
    for (const auto& entry : readers) std::fprintf(stderr, " %s", entry.first.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  it->second();
  std::printf("%s\n", out.GetString());
  return 0;
}

int Write(const std::string& writer, const std::string& text) {
  rapidjson::Document j;
  j.Parse(text.c_str(), text.size());
  if (j.HasParseError() || !j.IsObject()) {
    std::fprintf(stderr, "roomxml: not a JSON object\n");
    return 1;
  }
  TiXmlElement cmd("cmd");
  const std::map<std::string, std::function<void()>> writers = {
      {"WriteAudioParamXml",
       [&] {
         AudioParam param;
         roomxml::FromJson(j, &param);
         WriteAudioParamXml(&cmd, param);
       }},
      {"WriteVideoParamXml",
       [&] {
         VideoParam param;
         roomxml::FromJson(j, &param);
         WriteVideoParamXml(&cmd, param);
       }},
      {"WriteLayoutInfoXml",
       [&] {
         LayoutScreen screen;
         roomxml::FromJson(j, &screen);
         auto valid = j.FindMember("ValidFullMode");
         WriteLayoutInfoXml(&cmd, &screen,
                            valid != j.MemberEnd() && valid->value.IsInt() ? uint8_t(valid->value.GetInt()) : 0);
       }},
      {"WriteLayoutScreenXml",
       [&] {
         LayoutScreen screen;
         roomxml::FromJson(j, &screen);
         WriteLayoutScreenXml(&cmd, &screen);
       }},
      {"WriteMeetingLayoutXml",
       [&] {
         MeetingLayoutInfo layout;
         roomxml::FromJson(j, &layout);
         WXmlParser_AddIntValue(&cmd, "User", layout.nUser);
         WriteMeetingLayoutXml(&cmd, &layout);
       }},
      {"WriteChatMsgXml",
       [&] {
         ChatMsgInfo chat;
         roomxml::FromJson(j, &chat);
         WriteChatMsgXml(&cmd, chat);
       }},
  };
  auto it = writers.find(writer);
  if (it == writers.end()) {
    std::fprintf(stderr, "roomxml: no writer %s; there are:", writer.c_str());
    for (const auto& entry : writers) std::fprintf(stderr, " %s", entry.first.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  it->second();
  if (const char* bad = roomxml::BadMember()) {
    std::fprintf(stderr, "roomxml: member %s holds no value its field takes\n", bad);
    return 1;
  }
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  cmd.Accept(&printer);
  std::printf("%s\n", printer.CStr());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "read") != 0 && std::strcmp(argv[1], "write") != 0)) {
    std::fprintf(stderr, "usage: roomxml read <reader> FILE.xml | roomxml write <writer> FILE.json\n");
    return 2;
  }
  std::string text;
  if (!ReadFile(argv[3], &text)) {
    std::fprintf(stderr, "roomxml: cannot read %s\n", argv[3]);
    return 1;
  }
  return std::strcmp(argv[1], "read") == 0 ? Read(argv[2], text) : Write(argv[2], text);
}
