// Drives the conference core from the command line.
//   corecli send --link L --app A --sec S --file CMD.xml [--wait MS]
//     opens a session to application A at the address link L (S is the security type
//     the server is expected to use), sends the command in CMD.xml through the command
//     writer once the session is up, and prints one line per session event and reader
//     callback for MS milliseconds (default 3000) or until the session closes. Exit
//     code 0 when the command was sent, 1 otherwise.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <map>
#include <string>

#include "clientcommon/meetingcore/IConfEventCallback.h"
#include "gantrel/framework/frameworkapp.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionTypes.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "platform/main_loop.h"
#include "platform/paths.h"
#include "tests/support/ConfDataContainerStandIn.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: corecli send --link L --app A --sec S --file CMD.xml [--wait MS]\n");
  return 2;
}

void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  std::fflush(stdout);
}

// Prints what reaches the current action.
struct Printer final : IConfEventCallback {
  bool created = false;
  bool ended = false;
  void OnSessionCreated(uint16_t id) override {
    created = true;
    Line("session created %u", unsigned(id));
  }
  void OnSessionCreateFailed(uint16_t id) override {
    ended = true;
    Line("session create failed %u", unsigned(id));
  }
  void OnSessionClosed(uint16_t id) override {
    ended = true;
    Line("session closed %u", unsigned(id));
  }
  void OnSessionReconnecting(uint16_t id) override { Line("session reconnecting %u", unsigned(id)); }
  void OnSessionReconnected(uint16_t id) override { Line("session reconnected %u", unsigned(id)); }
  void OnEntranceConfigRep(const char* type, const char* version, const char* address,
                           const EntranceConfigInfo& info) override {
    Line("OnEntranceConfigRep platform=%s version=%s address=%s resolve=%zu", type ? type : "(none)", version,
         address ? address : "(none)", info.lsResolve.size());
  }
  void OnFrontUserLoginRep(int32_t result, const FrontUserLoginInfo& info) override {
    Line("OnFrontUserLoginRep result=%d user=%u node=%s", result, info.dwLocalUserID, info.strLocalNodeID.c_str());
  }
  void OnFrontRoomListRep(int32_t result, const std::vector<RoomInfo>& rooms, bool top) override {
    Line("OnFrontRoomListRep result=%d rooms=%zu top=%d", result, rooms.size(), top ? 1 : 0);
  }
  void OnFrontRoomLoginRep(int32_t result, const RoomInfo& room) override {
    Line("OnFrontRoomLoginRep result=%d room=%u services=%zu", result, room.dwRoomID, room.lsService.size());
  }
  void OnFrontRoomLogoutRep() override { Line("OnFrontRoomLogoutRep"); }
  void OnFrontUserLogoutRep() override { Line("OnFrontUserLogoutRep"); }
  void OnLoginRep(int32_t result, const std::vector<DeptNodeInfo>& nodes, const std::vector<DeptNodeInfo>& depts,
                  const RoomInfo& room, const RoomConfig& config, const RoomUserInfo& user, const RoomAVSetting&,
                  const RoomServiceInfo&) override {
    Line("OnLoginRep result=%d room=%s nodes=%zu depts=%zu video=%ux%u user=%s", result, room.strRoomName.c_str(),
         nodes.size(), depts.size(), config.dwVideoWidth, config.dwVideoHeight, user.strNickName.c_str());
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "send") != 0 || argc % 2 != 0) return Usage();
  std::map<std::string, std::string> options;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strncmp(argv[i], "--", 2) != 0) return Usage();
    options[argv[i] + 2] = argv[i + 1];
  }
  const int app = std::atoi(options["app"].c_str());
  const int security = std::atoi(options["sec"].c_str());
  const int waitMs = options.count("wait") ? std::atoi(options["wait"].c_str()) : 3000;
  if (options["link"].empty() || app <= 0 || app > 65535 || options["sec"].empty() ||
      !IsValidSecurityType(uint32_t(security)) || options["file"].empty() || waitMs < 0)
    return Usage();
  TiXmlDocument document;
  std::ifstream in(options["file"]);
  std::stringstream text;
  text << in.rdbuf();
  document.Parse(text.str().c_str());
  if (!document.RootElement()) {
    Line("FAIL cannot read %s", options["file"].c_str());
    return 1;
  }

  const std::string work = platform::DataDir() + "corecli";
  platform::EnsureDir(work);
  const std::wstring wideWork(work.begin(), work.end());
  IComponentFactory* factory = nullptr;
  ISessionManager2* manager = nullptr;
  if (FAILED(InitFrameWorkForApp(false, L"Corvalink", wideWork.c_str(), &factory)) ||
      FAILED(factory->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&manager)))) {
    Line("FAIL framework start-up");
    return 1;
  }
  int result = 1;
  {
    testsupport::ConfDataContainerStandIn container(factory);
    container.Start(manager);
    Printer printer;
    SessionEventProcessor* processor = container.GetSessionEventProcessorMap()->GetSessionEventProcessor(0);
    processor->SetCallback(&printer);
    WBASE_NOTIFY notify;
    container.GetSessionMsgHandler()->GetSessionNotify(&notify);
    const std::string link = options["link"];
    const bool kcp = link.rfind("KCP:", 0) == 0;
    const uint16_t id = manager->CreateSession(link.c_str(), kcp ? SESSION_TYPE_STREAM : SESSION_TYPE_RELIABLE,
                                               uint16_t(app), &notify);
    platform::MainLoop& loop = platform::ProcessMainLoop();
    if (id == 0) {
      Line("FAIL create session");
    } else if (!loop.PumpUntil([&] { return printer.created || printer.ended; }, 15000) || !printer.created) {
      Line("FAIL session not created");
    } else {
      CConfMsgProcessor* writer = container.GetConfMsgProcessor();
      writer->SetSessionID(id);
      const HRESULT hr = writer->WriteCmd(document.RootElement(), writer->GetSessionID(), true);
      Line("sent %s hr=0x%08x", CConfMsgProcessor::PrintForLog(document.RootElement()).c_str(), unsigned(hr));
      if (SUCCEEDED(hr)) result = 0;
      loop.PumpUntil([&] { return printer.ended; }, uint32_t(waitMs));
    }
    processor->SetCallback(nullptr);
    if (id) manager->CloseSession(id);
    loop.PumpFor(10);
  }
  manager->Release();
  factory->Release();
  UnloadFrameWork();
  return result;
}
