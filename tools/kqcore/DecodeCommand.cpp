#include "tools/kqcore/DecodeCommand.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tools/kqcore/RoomMessagePrint.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/ServerMsgProcessor.h"
#include "windows/client/meetingcore/SessionEventProcess.h"

namespace {

std::string Narrow(const std::wstring& text) {
  std::string out;
  meetingcore::WStringToUtf8(text, &out);
  return out;
}

// Prints the messages this tool knows; the others by their record type.
void PrintMessage(uint16_t id, const meetingcore::SessionMsg& message) {
  if (PrintRoomMessage(id, message)) return;
  if (const auto* table = dynamic_cast<const meetingcore::RoleTableMsg*>(&message)) {
    const auto& [roles, permissions] = table->data;
    std::printf("roles %zu\n", roles ? roles->size() : 0);
    if (roles)
      for (const meetingcore::RoleInfo& role : *roles) {
        std::printf("role %s:", Narrow(role.strRoleCode).c_str());
        for (const std::wstring& name : role.setPermission) std::printf(" %s", Narrow(name).c_str());
        std::printf("\n");
      }
    std::printf("permissions %zu\n", permissions ? permissions->size() : 0);
    if (permissions)
      for (const auto& [name, info] : *permissions)
        std::printf("permission %s parent=%s\n", Narrow(name).c_str(),
                    info.strParentCode.empty() ? "-" : Narrow(info.strParentCode).c_str());
    return;
  }
  std::printf("message %s\n", typeid(message).name());
}

}  // namespace

int RunDecode(const char* path, const char* server) {
  std::unique_ptr<meetingcore::ISessionEventProcess> process;
  if (!server || std::strcmp(server, "meeting") == 0)
    process = std::make_unique<meetingcore::MeetingServerEventProcess>();
  else if (std::strcmp(server, "front") == 0)
    process = std::make_unique<meetingcore::FrontServerEventProcess>();
  else if (std::strcmp(server, "entrance") == 0)
    process = std::make_unique<meetingcore::EntranceServerEventProcess>();
  else {
    std::fprintf(stderr, "kqcore decode: unknown server %s (entrance, front or meeting)\n", server);
    return 2;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "kqcore decode: cannot read %s\n", path);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // As a stored body: the receive road from the flag byte on.
  std::vector<uint8_t> body(1 + text.size(), 0);
  std::memcpy(body.data() + 1, text.data(), text.size());
  meetingcore::ServerMsgProcessor processor(process.release());
  processor.InitReceiver();
  TiXmlElement cmd("cmd");
  if (!processor.ProcessSessionData(body.data(), uint32_t(body.size()), &cmd)) {
    std::fprintf(stderr, "kqcore decode: %s is not a command\n", path);
    return 1;
  }
  meetingcore::SessionData record;
  const bool posted = processor.EventProcess()->Process(&cmd, &record);
  std::printf("command %u\n", unsigned(record.commandId));
  if (!posted)
    std::printf("dropped\n");
  else if (!record.message)
    std::printf("no message\n");
  else
    PrintMessage(uint16_t(record.commandId), *record.message);
  return 0;
}
