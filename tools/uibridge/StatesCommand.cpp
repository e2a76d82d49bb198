#include "tools/uibridge/StatesCommand.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WRecordFile/RecordModule.h"
#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "clientcommon/WebRequest/WebRequestModule.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/onlinemanager/OnlineManagerModule.h"
#include "gantrel/framework/framemodules.h"
#include "platform/main_loop.h"
#include "platform/paths.h"
#include "tests/support/FakeComponents.h"
#include "tools/common/PrintLine.h"
#include "ui/bridges/adaptors/ClientUpdateAdaptor.h"
#include "ui/bridges/adaptors/CLoginServerExNotify.h"
#include "ui/bridges/adaptors/EntranceConfigAdaptor.h"
#include "ui/bridges/adaptors/LoginExStateAdaptor.h"
#include "ui/bridges/adaptors/StartUpRoomStateAdaptor.h"
#include "ui/bridges/notifies/ClientUpdateNotify.h"
#include "ui/bridges/notifies/EntranceConfigNotify.h"
#include "ui/bridges/notifies/StartupRoomDelegates.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"

using tools::PrintLine;

namespace uibridgestates {

// A join brings the room's components up: the framework's modules with the fake kit.
constexpr ModuleFillEntry kRoomModules[] = {
    &webrequest::WebRequestFillModuleTable,   &onlinemanager::OnlineManagerFillModuleTable,
    &av_device::AVDeviceFillModuleTable,      &wrecordfile::RecordFillModuleTable,
    &wmultiavmp::MultiAVFillModuleTable,      &vnchost::VncMPFillModuleTable,
};


std::string Text(const std::shared_ptr<NSMutableString>& text) { return text ? text->utf8() : "(nil)"; }

std::string List(const std::shared_ptr<NSMutableArray>& list) {
  std::string joined;
  if (!list) return "(nil)";
  for (const Id& item : list->items()) {
    auto text = ns_cast<NSString>(item);
    joined += (joined.empty() ? "" : ",") + (text ? text->utf8() : std::string("?"));
  }
  return joined;
}

// The delegate of the login, start-up and entrance adaptors: prints each call; a
// password request is answered NO.
class StatePrinter final : public NSObject,
                           public LoginExStateDelegate,
                           public StartupRoomStateDelegate,
                           public EntranceConfigDelegate {
 public:
  bool ended = false;
  bool ok = false;

  void OnSessionClosed() override { End("OnSessionClosed", false); }
  void OnSessionCreateFailed() override { End("OnSessionCreateFailed", false); }
  bool OnNotNeedUpdate() override { return PrintLine("OnNotNeedUpdate"), false; }
  bool OnNeedUpdate(bool force, const std::shared_ptr<NSMutableString>& version,
                    const std::shared_ptr<NSMutableArray>& urls) override {
    PrintLine("OnNeedUpdate:%d updataVersion:%s downloadUrl:%s", force ? 1 : 0, Text(version).c_str(),
              List(urls).c_str());
    return false;
  }
  void OnLoadRoomList(const std::shared_ptr<NSMutableArray>& rooms) override {
    PrintLine("OnLoadRoomList: %zu", rooms ? rooms->count() : 0);
    if (rooms) {
      for (const Id& item : rooms->items()) {
        auto room = ns_cast<RoomInfoObj>(item);
        if (room)
          PrintLine("RoomInfoObj %llu %s", static_cast<unsigned long long>(room->dwRoomID),
                    Text(room->strRoomName).c_str());
      }
    }
    ended = true;
    ok = rooms != nullptr;
  }
  void OnActionResult(NSInteger result) override { End("OnActionResult: " + std::to_string(result), result == 0); }
  void OnLoadRoomFailed(NSInteger result) override { End("OnLoadRoomFailed: " + std::to_string(result), false); }
  void OnState(NSInteger step) override { PrintLine("OnState: %lld", step); }
  bool InputRoomPassword() override {
    End("InputRoomPassword", false);
    return false;
  }
  void OnEntranceConfigRep(const std::shared_ptr<NSMutableString>& platformType,
                           const std::shared_ptr<NSMutableString>& version,
                           const std::shared_ptr<NSMutableString>& address) override {
    End("OnEntranceConfigRep:" + Text(platformType) + " version:" + Text(version) + " downloadUrl:" + Text(address),
        true);
  }
  void OnEntranceConfigFailed(NSInteger code) override { End("OnEntranceConfigFailed: " + std::to_string(code), false); }

  void End(const std::string& line, bool success) {
    PrintLine("%s", line.c_str());
    ended = true;
    ok = success;
  }
};

class UpdatePrinter final : public NSObject, public ClientUpdateDelegate {
 public:
  bool ended = false;
  void OnCheckUpdateFail(NSInteger code) override { End("OnCheckUpdateFail: " + std::to_string(code)); }
  void OnNotNeedUpdate() override { End("OnNotNeedUpdate"); }
  void OnNeedUpdate(bool forced, const std::shared_ptr<NSMutableString>& version,
                    const std::shared_ptr<NSMutableArray>& urls) override {
    End("OnNeedUpdate:" + std::to_string(forced ? 1 : 0) + " updateVersion:" + Text(version) +
        " downloadUrl:" + List(urls));
  }
  void End(const std::string& line) {
    PrintLine("%s", line.c_str());
    ended = true;
  }
};

// The tool's config.xml, written whole under another name first.
bool WriteConfig(const std::string& path, const std::string& version, bool servers) {
  const std::string staging = path + "." + std::to_string(getpid());
  {
    std::ofstream config(staging, std::ios::binary | std::ios::trunc);
    config << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>uibridge</ProductID><Version>" << version
           << "</Version>";
    // The login and entrance applications of the fake server; a join keeps the defaults.
    if (servers)
      config << "<FrontSrvAppID>20</FrontSrvAppID><EntranceSrvAppID>8</EntranceSrvAppID>"
                "<ClientType>1</ClientType><TerminalType>31</TerminalType>";
    config << "</root>\n";
    if (!config.flush()) return false;
  }
  return std::rename(staging.c_str(), path.c_str()) == 0;
}

constexpr uint32_t kWaitMs = 20000;

int FrontLogin(CConfDataContainer&, std::map<std::string, std::string>&) {
  auto printer = std::make_shared<StatePrinter>();
  auto adaptor = initWithUICallback<LoginExStateAdaptor>(printer);
  platform::MainLoop& loop = platform::ProcessMainLoop();
  adaptor->loginServer();
  loop.PumpUntil([&] { return printer->ended; }, kWaitMs);
  bool ok = printer->ok;
  if (ok) {
    printer->ended = false;
    adaptor->queryRoomList();
    loop.PumpUntil([&] { return printer->ended; }, kWaitMs);
    ok = printer->ok;
  }
  adaptor->cancelLogin();
  loop.RunUntilIdle();
  return ok ? 0 : 1;
}

int Startup(CConfDataContainer& container, std::map<std::string, std::string>& options) {
  const std::string mode = options.count("mode") ? options["mode"] : "14";
  RoomInfo current;
  current.dwRoomID = uint32_t(std::atoi(options["room"].c_str()));
  ClientConfig config;
  container.GetClientConfig(&config);
  current.wRoomAppID = config.wRoomAppID;
  container.SetRoomInfo(current);
  auto printer = std::make_shared<StatePrinter>();
  auto adaptor = initWithUICallback<StartUpRoomStateAdaptor>(printer);
  platform::MainLoop& loop = platform::ProcessMainLoop();
  if (mode == "14")
    adaptor->StartupMeetingRoom();
  else
    adaptor->StartupMeetingRoomWhenInputRoomPassWord(mode == "12");
  loop.PumpUntil([&] { return printer->ended; }, kWaitMs);
  adaptor->ExitStartupMeetingRoom();
  loop.RunUntilIdle();
  return printer->ok ? 0 : 1;
}

int Entrance(CConfDataContainer&, std::map<std::string, std::string>&) {
  auto printer = std::make_shared<StatePrinter>();
  auto adaptor = initWithUICallback<EntranceConfigAdaptor>(printer);
  platform::MainLoop& loop = platform::ProcessMainLoop();
  const bool opened = adaptor->startRequestEntranceConfig();
  PrintLine("startRequestEntranceConfig %s", opened ? "YES" : "NO");
  if (opened) loop.PumpUntil([&] { return printer->ended; }, kWaitMs);
  adaptor->requestEntranceConfigDone();
  loop.RunUntilIdle();
  return printer->ok ? 0 : 1;
}

int Update(CConfDataContainer& container, std::map<std::string, std::string>&) {
  auto printer = std::make_shared<UpdatePrinter>();
  auto adaptor = initWithUICallback<ClientUpdateAdaptor>(printer);
  LoginParam cached;
  container.GetLoginInfoFromCache(&cached);
  auto login = std::make_shared<LoginParamObj>();
  login->strLoginAddrLink->setString(*NSString::from(cached.strLoginAddrLink));
  login->strLastUserName->setString(*NSString::from(cached.strLastUserName));
  auto network = std::make_shared<NetworkParamObj>();
  platform::MainLoop& loop = platform::ProcessMainLoop();
  if (!adaptor->startUpdate(login.get(), network.get())) {
    PrintLine("FAIL startUpdate");
    return 1;
  }
  loop.PumpUntil([&] { return printer->ended; }, 60000);
  PrintLine("getLastVersion %s", adaptor->getLastVersion()->utf8().c_str());
  adaptor->stop();
  loop.RunUntilIdle();
  return printer->ended ? 0 : 1;
}

}  // namespace uibridgestates

int StatesCommand(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string which = argv[2];
  std::map<std::string, std::string> options;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strncmp(argv[i], "--", 2) != 0) return 2;
    options[argv[i] + 2] = argv[i + 1];
  }
  int (*run)(CConfDataContainer&, std::map<std::string, std::string>&) = nullptr;
  if (which == "entrance") run = &uibridgestates::Entrance;
  if (which == "front-login") run = &uibridgestates::FrontLogin;
  if (which == "startup") run = &uibridgestates::Startup;
  if (which == "update") run = &uibridgestates::Update;
  const std::string mode = options.count("mode") ? options["mode"] : "14";
  if (!run || argc % 2 == 0 || options["link"].empty() || (which == "startup" && std::atoi(options["room"].c_str()) <= 0) ||
      (mode != "14" && mode != "12" && mode != "8") || (options.count("password") && options["password"] != "-")) {
    std::fprintf(stderr,
                 "usage: uibridge states entrance|front-login|startup|update --link L [--user U] [--password -]\n"
                 "       [--room R] [--mode 14|12|8] [--version V]\n");
    return 2;
  }
  FrameSetStartupModules(uibridgestates::kRoomModules);
  testsupport::FakeComponents kit;  // registered before the framework starts
  kit.microphones = {L"Microphone 0"};
  kit.cameras = {L"Camera 0", L"Camera 1"};
  const std::string folder = platform::DataDir() + "uibridge-states/";
  platform::EnsureDir(folder);
  const std::string configPath = folder + "config.xml";
  if (!uibridgestates::WriteConfig(configPath, options.count("version") ? options["version"] : "3.2",
                                   which != "startup")) {
    PrintLine("FAIL config.xml");
    return 1;
  }
  int result = 1;
  {
    CConfDataContainer container;
    if (!container.InitConfig(configPath.c_str(), folder.c_str()) || !container.Init("", folder.c_str())) {
      PrintLine("FAIL container start-up");
      container.Release();
      return 1;
    }
    LoginParam login;
    login.strLoginAddrLink = options["link"];
    login.strLastUserName = login.strLastNickName = options.count("user") ? options["user"] : "alice";
    // Secrets never on the command line: "--password -" reads one line of standard input.
    if (options.count("password")) std::getline(std::cin, login.strUserPassword);
    container.SetLoginInfoToCache(login);
    result = run(container, options);
    container.Release();
    platform::ProcessMainLoop().RunUntilIdle();
    PrintLine("released");
  }
  return result;
}
