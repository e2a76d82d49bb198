#include "tools/kqcore/ShareCommand.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Sonvix/WVncMP/IVncHostMP.h"
#include "Sonvix/WVncMP/VncHostConfig.h"
#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "base/folders.h"
#include "filetransfer/FileMPModule.h"
#include "filetransfer/manager/FileManagerModule.h"
#include "gantrel/framework/framemodules.h"
#include "platform/main_loop.h"
#include "windows/client/base/FrameworkLoader.h"
#include "windows/client/meetingcore/AppShareComponent.h"
#include "windows/client/meetingcore/FileShareComponent.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/standins/StandinModule.h"
#ifdef KQCORE_FAKES
#include "tests/support/FakeComponents.h"
#endif

namespace {

constexpr int32_t kVncServerKind = 4;
constexpr int32_t kFilesServerKind = 5;
constexpr uint32_t kLoginWaitMs = 15000;

std::wstring ShareWide(const std::string& text) {
  std::wstring out;
  meetingcore::Utf8ToWString(text, &out);
  return out;
}

int ShareFail(const char* what) {
  std::fprintf(stderr, "kqcore share: %s\n", what);
  return 1;
}

// "TCP:host:port;" (any case, the first item) into one server address.
bool ParseLink(const std::string& link, meetingcore::ServerAddress* out) {
  const size_t scheme = link.find(':');
  const size_t end = link.find(';');
  const std::string item = link.substr(scheme == std::string::npos ? 0 : scheme + 1,
                                       end == std::string::npos ? std::string::npos : end - scheme - 1);
  const size_t colon = item.rfind(':');
  if (scheme == std::string::npos || colon == std::string::npos || colon == 0) return false;
  char* rest = nullptr;
  const long port = std::strtol(item.c_str() + colon + 1, &rest, 10);
  if (*rest != '\0' || port <= 0 || port > 65535) return false;
  out->strHost = ShareWide(item.substr(0, colon));
  out->nPort = int32_t(port);
  return true;
}

void PumpFor(int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  do {
    platform::ProcessMainLoop().PumpUntil([] { return false; }, 100);
  } while (std::chrono::steady_clock::now() < end);
}

class FilePrinter final : public meetingcore::IFileShareComponentNotify {
 public:
  void OnLoginResult(uint32_t result) override {
    loginResult = int64_t(result);
    Line("OnLoginResult %u", result);
  }
  void OnAddFile(const WFILELISTITEM* file) override { Line("OnAddFile type %u", file ? file->wFileType : 0u); }
  void OnDelFile(const GUID&) override { Line("OnDelFile"); }
  void OnAddDir(const WFILELISTITEM*) override { Line("OnAddDir"); }
  void OnDelDir(const GUID&) override { Line("OnDelDir"); }
  void OnRenameRep(const GUID&, const wchar_t*, int32_t result) override { Line("OnRenameRep %d", int(result)); }
  void OnMoveFileRep(const GUID&, const GUID&, int32_t result) override { Line("OnMoveFileRep %d", int(result)); }

  int64_t loginResult = -1;  // none yet

 private:
  template <class... Args>
  static void Line(const char* format, Args... args) {
    std::printf(format, args...);
    std::printf("\n");
    std::fflush(stdout);
  }
};

int RunAction(const ShareOptions& options, meetingcore::MeetingDataContainer& container) {
  if (options.action == "host") {
    meetingcore::AppShareComponent* share = container.GetAppShareComponent();
    if (!share) return ShareFail("no application share component");
    vnchost::VncHostConfig config;
    IVncHostMP* host = share->StartVncHost(&config, nullptr);
    std::printf("StartVncHost %s\n", host ? "host" : "null");
    std::fflush(stdout);
    if (!host) return 1;
    PumpFor(options.seconds);
    share->StopVncHost();
    std::printf("StopVncHost\n");
    return 0;
  }
  if (options.action == "view") {
    meetingcore::AppShareComponent* share = container.GetAppShareComponent();
    if (!share) return ShareFail("no application share component");
    VncViewState params;
    IUnknown* viewer = share->StartVncView(options.user, params, nullptr);
    std::printf("StartVncView %s\n", viewer ? "viewer" : "null");
    std::fflush(stdout);
    PumpFor(options.seconds);
    share->StopVncView();
    std::printf("StopVncView\n");
    return viewer ? 0 : 1;
  }
  meetingcore::FileShareComponent* files = container.GetFileShareComponent();
  if (!files) return ShareFail("no file share component");
  FilePrinter printer;
  files->AddFileShareComponentNotify(&printer);
  const bool in = files->LoginFileServer(ShareWide(options.doc));
  std::printf("LoginFileServer %s\n", in ? "true" : "false");
  std::fflush(stdout);
  if (in) {
    // The server answers the login later: a refused or unreachable one is a failure.
    platform::ProcessMainLoop().PumpUntil([&printer] { return printer.loginResult >= 0; }, kLoginWaitMs);
    PumpFor(options.seconds);
  }
  files->LogoutFileServer();
  files->RemoveFileShareComponentNotify(&printer);
  std::printf("LogoutFileServer\n");
  return in && printer.loginResult == 0 ? 0 : 1;
}

}  // namespace

bool ParseShareOptions(int argc, char** argv, ShareOptions* options) {
  if (argc < 3) return false;
  options->action = argv[2];
  if (options->action != "host" && options->action != "view" && options->action != "files") return false;
  for (int i = 3; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--ss2") {
      options->ss2 = true;
      continue;
    }
    if (name == "--fake-components") {
      options->fakeComponents = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (name == "--config") {
      options->config = value;
    } else if (name == "--doc") {
      options->doc = value;
    } else if (name == "--server") {
      options->server = value;
    } else if (name == "--app" || name == "--user" || name == "--seconds") {
      char* rest = nullptr;
      const unsigned long number = std::strtoul(value, &rest, 10);
      if (*rest != '\0' || number > 0xFFFFFFFFul) return false;
      if (name == "--app") options->app = unsigned(number);
      if (name == "--user") options->user = unsigned(number);
      if (name == "--seconds") options->seconds = number > 3600 ? 3600 : int(number);
    } else {
      return false;
    }
  }
  return options->config && options->doc && options->server && options->app != 0 && options->app <= 0xFFFF &&
         (options->action != "view" || options->user != 0);
}

int RunShare(const ShareOptions& options) {
  meetingcore::ServerAddress address;
  if (!ParseLink(options.server, &address)) return ShareFail("the server link is not TCP:HOST:PORT;");
#ifdef KQCORE_FAKES
  std::unique_ptr<testsupport::FakeComponents> kit;
  if (options.fakeComponents) kit = std::make_unique<testsupport::FakeComponents>();
#else
  if (options.fakeComponents) return ShareFail("--fake-components needs a test build");
#endif
  static constexpr ModuleFillEntry kEngines[] = {&vnchost::VncMPFillModuleTable, &filetransfer::FileMPFillModuleTable,
                                                 &filemanager::FileManagerFillModuleTable};
  FrameAddStartupModules(kEngines);
  standins::RegisterStandinModules();
  meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance();
  const std::wstring doc = ShareWide(options.doc);
  const std::wstring program = WBASELIB::GetModuleFolder();
  if (!WBASELIB::CreateDirectoryRecursive(options.doc)) return ShareFail("the data folder cannot be made");
  if (!app->PreInit(ShareWide(options.config), program, doc, doc, program, doc, nullptr))
    return ShareFail("the product configuration cannot be read, or the framework does not start");
  if (!app->Init()) return ShareFail("the services do not start");

  int result = 1;
  {
    meetingcore::MeetingDataContainer container;
    commonutil::AppMsgPump* pump = app->Component().GetAppMsgPump();
    if (!container.Init(pump, nullptr)) return ShareFail("no meeting data container");
    meetingcore::ServerParam server;
    server.nServerType = options.action == "files" ? kFilesServerKind : kVncServerKind;
    server.nAppID = int32_t(options.app);
    server.lsAddress.push_back(address);
    meetingcore::RoomSrvInfo info;
    info.bSupportJWP = options.ss2 ? 1 : 0;
    info.mapServer[server.nServerType] = server;
    meetingcore::MeetingConfig& config = *container.GetMeetingConfig();
    config.WriteServerParam(server.nServerType, server);
    config.WriteRoomSrvInfo(info);
    if (!container.InitShareComponents(pump)) return ShareFail("no share components");
    result = RunAction(options, container);
    container.ReleaseShareComponents();
  }
  platform::ProcessMainLoop().PumpUntil([] { return false; }, 200);
#ifdef KQCORE_FAKES
  if (kit)
    for (const std::string& call : kit->Trace().Calls()) std::printf("component %s\n", call.c_str());
#endif
  std::fflush(stdout);
  app->UnInit();
  meetingcore::KQApplication::DestroyInstance();
  return result;
}
