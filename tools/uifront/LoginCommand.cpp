#include "tools/uifront/LoginCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "clientcommon/WebRequest/WebRequestModule.h"
#include "gantrel/framework/framemodules.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/ConfigCentreContainer.h"
#include "tests/support/LoginFleet.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/net/FeatureManager.h"
#include "ui/bridges/adaptors/ConfigChannelAdapter.h"

namespace {

constexpr ModuleFillEntry kLoginModules[] = {&webrequest::WebRequestFillModuleTable};
// Past the guarded requests' 120 s.
constexpr uint32_t kRoadWaitMs = 125000;
// The start-up waits for the core; without a room server nothing answers.
constexpr uint32_t kStartupWaitMs = 30000;

int LoginUsage() {
  std::fprintf(stderr,
               "usage: uifront login [--fleet FILE] (--account USER PASS | --phone NUMBER CODE |\n"
               "                     --room ROOM --nick NAME [--room-pass PASS])\n");
  return 2;
}

struct Road {
  enum Kind { kNone, kAccount, kPhone, kRoom } kind = kNone;
  std::string user, secret, nick, roomPassword;
  uint32_t room = 0;
};

bool ReadFleetFile(const std::string& path, std::string* centres, std::string* bundle) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("centres=", 0) == 0) *centres = line.substr(8);
    if (line.rfind("bundle=", 0) == 0) *bundle = line.substr(7);
  }
  return !centres->empty() && !bundle->empty();
}

void Print(const char* what, long long code, const std::string& text) {
  std::printf("%s %lld %s\n", what, code, text.c_str());
  std::fflush(stdout);
}

}  // namespace

int LoginCommand(int argc, char** argv) {
  Road road;
  std::string fleetFile;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool two = i + 2 < argc;
    if (arg == "--fleet" && i + 1 < argc) {
      fleetFile = argv[++i];
    } else if ((arg == "--account" || arg == "--phone") && two) {
      road.kind = arg == "--account" ? Road::kAccount : Road::kPhone;
      road.user = argv[++i];
      road.secret = argv[++i];
    } else if (arg == "--room" && i + 1 < argc) {
      road.kind = Road::kRoom;
      road.room = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--nick" && i + 1 < argc) {
      road.nick = argv[++i];
    } else if (arg == "--room-pass" && i + 1 < argc) {
      road.roomPassword = argv[++i];
    } else {
      return LoginUsage();
    }
  }
  if (road.kind == Road::kNone || (road.kind == Road::kRoom && (road.room == 0 || road.nick.empty())))
    return LoginUsage();

  std::unique_ptr<testsupport::LoginFleet> fleet;
  std::unique_ptr<testsupport::DiagnosticsStandIn> diagnostics;
  std::string centres, bundle;
  if (fleetFile.empty()) {
    fleet = std::make_unique<testsupport::LoginFleet>();
    if (!fleet->Started()) {
      std::fprintf(stderr, "uifront: the login fleet did not start\n");
      return 1;
    }
    centres = fleet->CentreUrl();
  } else {
    if (!ReadFleetFile(fleetFile, &centres, &bundle)) {
      std::fprintf(stderr, "uifront: %s names no centres= and bundle= lines\n", fleetFile.c_str());
      return 2;
    }
    ::setenv("CORVA_UI_RESOURCES", bundle.c_str(), 1);
    diagnostics = std::make_unique<testsupport::DiagnosticsStandIn>();
    diagnostics->Install();
  }
  // The framework, the REST client's request component and the channel the features
  // are applied to, in a home folder of the tool's own.
  FrameSetStartupModules(kLoginModules);
  testsupport::ConfigCentreContainer core;
  if (!core.ok()) {
    std::fprintf(stderr, "uifront: the meeting core did not start\n");
    return 1;
  }
  ConfigChannelAdapter channel(core.channel(), nullptr);
  channel.SetPropInquiryInterface();
  FeatureManager::useChannel(&channel);
  MeetingFrontManager::setComponentFactory(core.container()->GetComponentFactory());
  auto manager = MeetingFrontManager::instance();
  manager->initMeetingManager();

  int status = 1;
  {
    auto service = std::make_shared<MeetingFrontService>();
    service->install();
    std::string text = centres;
    for (size_t start = 0;;) {
      const size_t end = text.find(';', start);
      service->configAddresses.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    bool fetched = false, access = false;
    service->kq_fetchServerAddresses([&](NSInteger type, bool ok) {
      Print("addresses", type, ok ? "YES" : "NO");
      access = ok;
      fetched = true;
    });
    NSRunLoop::runUntil([&] { return fetched; }, kRoadWaitMs);
    if (access) {
      NSInteger loginCode = -1;
      auto onLogin = [&](NSInteger code, const Id&, const std::string& message) {
        Print("login", code, message);
        loginCode = code;
      };
      service->loginInfo->userName = NSString::from(road.user);
      service->loginInfo->password = NSString::from(road.secret);
      service->loginInfo->nickName = NSString::from(road.nick);
      service->loginInfo->roomID = road.room;
      service->loginInfo->userLoginType = road.kind == Road::kRoom ? 2 : 1;
      service->accountLoginType = road.kind == Road::kPhone ? 1 : 0;
      if (road.kind == Road::kRoom) service->kq_loginWithRoomID(onLogin);
      else service->kq_loginWithAccount(onLogin);
      NSRunLoop::runUntil([&] { return loginCode >= 0; }, kRoadWaitMs);
      if (loginCode == 2 && road.kind != Road::kRoom) status = 0;
      if (loginCode == 2 && road.kind == Road::kRoom) {
        NSInteger joinCode = -1;
        bool typed = false;
        service->kq_startupMeetingRoom([&](NSInteger code, const std::string& message) {
          Print("join", code, message);
          if (code == 3 && !road.roomPassword.empty() && !typed) {
            typed = true;
            service->kq_inputMeetingPassword(road.roomPassword);
            return;
          }
          if (code != 0) joinCode = code;
        });
        if (!NSRunLoop::runUntil([&] { return joinCode >= 0; }, kStartupWaitMs)) std::printf("join no answer\n");
        if (joinCode == 5) status = 0;
        service->kq_cancelStartup();
      }
    }
    std::fflush(stdout);
    manager->setTimeOutBlock(nullptr);
    manager->releaseMeetingFrontManager();
    MeetingFrontManager::setSupportOnlineSource(nullptr);
  }
  FeatureManager::useChannel(nullptr);
  return status;
}
