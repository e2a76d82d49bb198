#include "tools/uifront/UploadLogsCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "clientcommon/WebRequest/WebRequestModule.h"
#include "gantrel/framework/framemodules.h"
#include "gantrel/framework/frameworkapp.h"
#include "platform/atomic_file.h"
#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSValue.h"
#include "platform/paths.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/diagnostics/UploadLogTool.h"
#include "ui/diagnostics/analytics/UMSServerRequests.h"
#include "ui/diagnostics/ftp/QRTFtpUpload.h"
#include "ui/diagnostics/report/XMLDataSource.h"
#include "ui/foundation/support/DiagnosticsServices.h"
#include "ui/foundation/support/UiLog.h"

namespace {

namespace fs = std::filesystem;

constexpr ModuleFillEntry kUploadFrameworkModules[] = {&webrequest::WebRequestFillModuleTable};
// Past the notice's own time-out and a large archive's transfer.
constexpr uint32_t kUploadWaitMs = 15 * 60 * 1000;
constexpr uint32_t kUploadLoginWaitMs = 125000;

int UploadUsage() {
  std::fprintf(stderr,
               "usage: uifront upload-logs (--public | --addresses FILE [--cfg CFG --login USER PASS])\n"
               "                           [--data DIR] [--ca FILE] [--tls]\n");
  return 2;
}

std::string AsFolder(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The report servers of an address list; none when the file holds no such entry.
std::optional<std::vector<ServerAddresses>> ReportServers(const std::string& path) {
  const auto text = ReadWhole(path);
  if (!text) return std::nullopt;
  const auto found = ums::UMSServerRequests::ServerResultsOfReply(jsonvalues::DecodeText(*text), "ERR_HOMEPAGE");
  if (found.empty() || found.front().addresses.empty()) return std::nullopt;
  return found.front().addresses;
}

// A settings home of the tool's own, removed with it.
class UploadSettingsHome {
 public:
  UploadSettingsHome() {
    std::string pattern = (fs::temp_directory_path() / "uifront-home-XXXXXX").string();
    if (::mkdtemp(pattern.data())) m_path = pattern;
  }
  ~UploadSettingsHome() {
    NSUserDefaults::resetStandardUserDefaults();
    std::error_code ec;
    if (!m_path.empty()) fs::remove_all(m_path, ec);
  }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// The configuration becomes the bundle's, in the tool's own home.
bool PlaceUploadBundle(const std::string& cfg) {
  const auto text = ReadWhole(cfg);
  if (!text) {
    std::fprintf(stderr, "uifront upload-logs: cannot read %s\n", cfg.c_str());
    return false;
  }
  const std::string folder = platform::DataDir() + "uifront-bundle";
  std::string reason;
  if (!platform::EnsureDir(folder) ||
      !platform::WriteFileAtomic(folder + "/meetingMgrCfg.xml",
                                 [&](FILE* file) { return std::fputs(text->c_str(), file) >= 0; }, &reason)) {
    std::fprintf(stderr, "uifront upload-logs: cannot place the configuration: %s\n", reason.c_str());
    return false;
  }
  ::setenv("CORVA_UI_RESOURCES", folder.c_str(), 1);
  return true;
}

// The upload's outcome; none when it did not end in time.
std::optional<bool> RunUpload(UploadLogTool& tool) {
  std::optional<bool> outcome;
  tool.uploadLogWithCallback([&](bool ok) { outcome = ok; });
  NSRunLoop::runUntil([&] { return outcome.has_value(); }, kUploadWaitMs);
  return outcome;
}

}  // namespace

int UploadLogsCommand(int argc, char** argv) {
  bool isPublic = false, login = false;
  std::string addressesFile, cfg, user, password, data;
  QRTFtpUploadSettings ftpSettings;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--public") == 0) isPublic = true;
    else if (std::strcmp(argv[i], "--addresses") == 0 && i + 1 < argc) addressesFile = argv[++i];
    else if (std::strcmp(argv[i], "--cfg") == 0 && i + 1 < argc) cfg = argv[++i];
    else if (std::strcmp(argv[i], "--login") == 0 && i + 2 < argc) {
      login = true;
      user = argv[++i];
      password = argv[++i];
    } else if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) data = argv[++i];
    else if (std::strcmp(argv[i], "--ca") == 0 && i + 1 < argc) ftpSettings.caFile = argv[++i];
    else if (std::strcmp(argv[i], "--tls") == 0) ftpSettings.tlsRequired = true;
    else return UploadUsage();
  }
  if (isPublic == !addressesFile.empty()) return UploadUsage();
  if (isPublic && (login || !cfg.empty())) return UploadUsage();
  if (!isPublic && (!login || cfg.empty())) {
    std::fprintf(stderr,
                 "uifront upload-logs: a private server is told of the upload by its front server, and no front "
                 "server is signed in: give --cfg CFG --login USER PASS\n");
    return 1;
  }
  std::optional<std::vector<ServerAddresses>> servers;
  if (!isPublic && !(servers = ReportServers(addressesFile))) {
    std::fprintf(stderr, "uifront upload-logs: %s holds no ERR_HOMEPAGE address\n", addressesFile.c_str());
    return 1;
  }

  UploadLogToolSettings settings = UploadLogToolSettings::FromBuildSettings();
  settings.documents = AsFolder(data.empty() ? platform::DocumentsDir() : data);
  UploadSettingsHome home;
  if (home.path().empty() || ::setenv("CORVALINK_HOME", home.path().c_str(), 1) != 0) {
    std::fprintf(stderr, "uifront upload-logs: cannot make a settings home\n");
    return 1;
  }
  NSUserDefaults::resetStandardUserDefaults();
  NSUserDefaults::standardUserDefaults().setObject(NSNumber::numberWithInteger(isPublic ? 0 : 1), "privateNetworkLogin");

  SetUiLogCallback([](const std::string& line) { std::printf("%s\n", line.c_str()); });
  QRTFtpUpload ftp(ftpSettings);
  UploadLogTool tool(settings);
  DiagnosticsServices::setReportDataSourceMaker([] { return std::make_unique<XMLDataSource>(); });
  DiagnosticsServices::setFtpUpload(&ftp);
  DiagnosticsServices::setUploadLogTool(&tool);
  std::optional<bool> outcome;
  if (isPublic) {
    outcome = RunUpload(tool);
  } else if (PlaceUploadBundle(cfg)) {
    FrameSetStartupModules(kUploadFrameworkModules);
    const std::string work = platform::DataDir() + "uifront";
    platform::EnsureDir(work);
    const std::wstring wideWork(work.begin(), work.end());
    IComponentFactory* factory = nullptr;
    if (FAILED(InitFrameWorkForApp(false, L"Corvalink", wideWork.c_str(), &factory)) || !factory) {
      std::fprintf(stderr, "uifront upload-logs: the framework did not start\n");
    } else {
      {
        auto manager = MeetingFrontManager::instance();
        MeetingFrontManager::setComponentFactory(factory);
        manager->initMeetingManager();
        std::optional<bool> signedIn;
        if (manager->accessUser(user, password, "password", [&](NSInteger, bool ok) { signedIn = ok; }) != 0)
          NSRunLoop::runUntil([&] { return signedIn.has_value(); }, kUploadLoginWaitMs);
        if (signedIn.value_or(false)) {
          tool.setAddresses(servers);
          outcome = RunUpload(tool);
        } else {
          std::fprintf(stderr, "uifront upload-logs: the sign-in at the front server failed\n");
        }
        manager->releaseMeetingFrontManager();
      }
      factory->Release();
      UnloadFrameWork();
    }
  }
  DiagnosticsServices::setUploadLogTool(nullptr);
  DiagnosticsServices::setFtpUpload(nullptr);
  DiagnosticsServices::setReportDataSourceMaker(nullptr);
  SetUiLogCallback(nullptr);
  std::printf("%s\n", outcome.value_or(false) ? "uploaded" : "upload failed");
  std::fflush(stdout);
  return outcome.value_or(false) ? 0 : 1;
}
