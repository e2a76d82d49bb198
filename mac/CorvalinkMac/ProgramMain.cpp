#include "mac/CorvalinkMac/ProgramMain.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WRecordFile/RecordModule.h"
#include "Sonvix/WVideo/VideoDefs.h"
#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "clientcommon/WebRequest/WebRequestModule.h"
#include "clientcommon/onlinemanager/OnlineManagerModule.h"
#include "filetransfer/FileMPModule.h"
#include "filetransfer/manager/FileManagerModule.h"
#include "gantrel/framework/framemodules.h"
#include "multiwhiteboard/WBModule.h"
#include "mac/CorvalinkMac/ClientConfigBundle.h"
#include "mac/CorvalinkMac/DisplayWindows.h"
#include "mac/CorvalinkMac/LaunchMessages.h"
#include "mac/CorvalinkMac/MediaDevices.h"
#include "mac/CorvalinkMac/MeetingDriver.h"
#include "mac/CorvalinkMac/ProgramArguments.h"
#include "mac/CorvalinkMac/ReceivedDump.h"
#include "mac/CorvalinkMac/RenderChoice.h"
#include "platform/appkit/NSApplication.h"
#include "platform/broken_pipe.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/heap_tuning.h"
#include "platform/open_url.h"
#include "platform/single_instance.h"
#include "platform/stop_signals.h"
#include "platform/terminal_output.h"
#include "platform/winport/ThreadAltStack.h"
#include "ui/app/join/KQLoginViewController.h"
#include "ui/home/web/KQRegisterViewController.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/app/GlobalMethods.h"
#include "ui/bridges/adaptors/ReceivedPictureSink.h"
#include "ui/app/shell/AppDelegate.h"
#include "ui/app/shell/ShellFrontServices.h"
#include "ui/app/shell/ShellPlaceholders.h"
#include "ui/dataarea/InstallDataAreaServices.h"
#include "ui/settings/remote/InstallSystemSetWindows.h"
#include "ui/home/invite/KQInvitationController.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/bridges/adaptors/DeviceParams.h"
#include "ui/diagnostics/analytics/UMSAgent.h"
#include "ui/diagnostics/features/DeviceDescription.h"
#include "ui/diagnostics/features/FeatureModel.h"
#include "ui/diagnostics/ftp/QRTFtpUpload.h"
#include "ui/diagnostics/UploadLogTool.h"
#include "ui/home/ViewControllerManager.h"
#include "ui/settings/LanguageViewController.h"
#include "ui/settings/PreferencesWindowController.h"
#include "ui/diagnostics/report/XMLDataSource.h"
#include "ui/foundation/support/AppWindows.h"
#include "ui/foundation/support/DiagnosticsServices.h"
#include "ui/foundation/widgets/KQApplication.h"
#include "ui/meeting/KQWndStartupRoomCtrl.h"
#include "ui/meeting/services/ShellMenuServices.h"

namespace corvalinkmac {

namespace {

// glibc's own first threshold, kept from the start.
constexpr size_t kLargeBlockBytes = 128 * 1024;

constexpr ModuleFillEntry kClientModules[] = {
    &webrequest::WebRequestFillModuleTable, &onlinemanager::OnlineManagerFillModuleTable,
    &av_device::AVDeviceFillModuleTable,    &wrecordfile::RecordFillModuleTable,
    &wmultiavmp::MultiAVFillModuleTable,    &vnchost::VncMPFillModuleTable,
    &filetransfer::FileMPFillModuleTable,   &filemanager::FileManagerFillModuleTable,
    &multiwhiteboard::MultiWhiteBoardFillModuleTable,
};

// --exit-after-launch: the run ends once the login window is on screen, or with status 1
// when it has not come after this many checks, one every kLoginWindowCheckMs.
constexpr int kLoginWindowChecks = 200;
constexpr uint32_t kLoginWindowCheckMs = 50;

void QuitOnceLoginWindowShows(int checksLeft) {
  auto window = KQWndLoginCtrl::instance()->window();
  const bool shown = window && window->isVisible();
  if (!shown && checksLeft > 0) {
    NSRunLoop::postAfter(kLoginWindowCheckMs, [checksLeft] { QuitOnceLoginWindowShows(checksLeft - 1); });
    return;
  }
  std::fprintf(Terminal(), shown ? "login window shown\n" : "login window not shown\n");
  auto app = NSApplication::shared();
  app->setTerminationStatus(shown ? 0 : 1);
  app->terminate(nullptr);
}

}  // namespace

std::span<const ModuleFillEntry> ClientModules() { return kClientModules; }

FILE* Terminal() {
  static FILE* const terminal = [] {
    FILE* kept = platform::KeepTerminal();
    return kept ? kept : stdout;
  }();
  return terminal;
}

namespace {

// The run's dump (--dump-received) while the program runs.
std::atomic<ReceivedDump*> g_dump{nullptr};

// On a render's decode thread: a remote participant's decoded picture.
void DumpPicture(uint64_t user, const VideoSampleInfo* frame) {
  ReceivedDump* dump = g_dump.load();
  if (!dump || !frame) return;
  if (frame->dataType != WVideo::FOURCC_I420 && frame->dataType != WVideo::FOURCC_YV12) return;
  dump->Picture(user, frame->dataType == WVideo::FOURCC_YV12, frame->data, frame->length, frame->width, frame->height);
}

void OpenWithDesktop(const std::string& path) {
  std::string reason;
  if (!platform::OpenUrl(path, &reason)) std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), reason.c_str());
}

}  // namespace

int ProgramMain(int argc, char** argv, const ProgramOptions& options) {
  // Before any thread starts: the meeting core's threads come up before crash capture is
  // on, and a thread without a signal stack of its own dies of a stack overflow unreported.
  winport::EnableThreadAltStacks();
  // Pictures and media buffers of a few hundred KB come and go all through a meeting:
  // mapped apart, they give their memory back when freed (5-10 MB less resident at four).
  // An allocator that refuses (a sanitizer's) keeps its own way, which only costs memory.
  platform::MapLargeBlocksApart(kLargeBlockBytes);
  const int stopSignals = platform::CatchStopSignals();
  if (!platform::IgnoreBrokenPipe()) std::printf("block sigpipe error\n");
  ShellFlags& flags = ShellProcessFlags();
  bool exitAfterLaunch = false;
  std::string link;
  const std::vector<std::string> schemes = LinkSchemes();
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "-openConfigDataPath") == 0) flags.openConfigDataPath = true;
    if (std::strcmp(argv[i], "-resetConfigData") == 0) flags.resetConfigData = true;
    if (std::strcmp(argv[i], "--exit-after-launch") == 0) exitAfterLaunch = true;
    if (i > 0 && IsLaunchLink(argv[i], schemes)) link = argv[i];
  }
  ProgramArguments arguments;
  std::string badArgument;
  if (!ParseProgramArguments(argc, argv, &arguments, &badArgument)) {
    std::fprintf(stderr, "CorvalinkMac: %s\n", badArgument.c_str());
    return 2;
  }
  // Before anything reads the bundle: the servers it names are the file's.
  if (!arguments.configFile.empty() && !UseClientConfig(arguments.configFile)) return 2;

  bool handedOver = false;
  std::unique_ptr<platform::SingleInstance> instance =
      platform::SingleInstance::Claim(InstanceName(), link.empty() ? ReopenMessage() : LinkMessage(link), &handedOver);
  if (!instance) {
    if (handedOver) return 0;
    std::fprintf(stderr, "another instance did not take the request; starting anyway\n");
  }

  // The cameras, the sound system and the render of received pictures, before the
  // framework's engines look for them.
  std::unique_ptr<ReceivedDump> dump;
  if (!arguments.dumpDir.empty()) {
    dump = std::make_unique<ReceivedDump>(arguments.dumpDir);
    std::string dumpError;
    if (!dump->Start(&dumpError)) {
      std::fprintf(stderr, "CorvalinkMac: --dump-received: %s\n", dumpError.c_str());
      return 2;
    }
    g_dump = dump.get();
    received_pictures::SetSink(&DumpPicture);
  }
  MediaDevices media;
  std::string mediaError;
  if (!media.Start(arguments.media, &mediaError, dump.get())) {
    std::fprintf(stderr, "CorvalinkMac: the microphone's file: %s\n", mediaError.c_str());
    return 2;
  }
  // The video views' render, before the meeting window makes one.
  ChooseVideoRender();
  // From here the libraries' lines wait for the log file, off the person's terminal.
  Terminal();
  MeetingRun run = arguments.run;
  const char* displayName = std::getenv("DISPLAY");
  run.onScreen = displayName && *displayName;
  MeetingDriver driver(run);
  FrameSetStartupModules(ClientModules());
  NSRegisterApplicationClass("KQApplication", [] { return KQApplication::install(); });
  ShellPlaceholders placeholders;
  placeholders.install();
  // The login window's first pane: join by number, sign in with an account or sign up.
  AppWindows::setLoginEntryMaker([] { return KQLoginViewController::make(); });
  KQRegisterViewController::installAsSignUpPage();
  // The content of the interpretation-language sheet of a room's start-up window.
  AppWindows::setLanguageViewMaker([] { return LanguageViewController::init(); });
  // The preferences window of the main menu, the login window and the meeting window.
  AppWindows::setPreferencesWindowMaker([] { return PreferencesWindowController::make(); });
  MainFrameClass meetingFrames;
  meetingFrames.install();
  // The meeting window's main-menu entries and its close button's exit window, and its
  // three columns and recording tool item.
  InstallShellMenuServices();
  InstallDataAreaServices();
  // The remote member settings window and the system settings controller.
  InstallSystemSetWindows();
  // The toolbar's invitation item opens the invitation window.
  MeetingServices::setInvitationWindowMaker([] { return KQInvitationController::make(); });
  KQWndStartupRoomCtrl::install();
  placeholders.setQuitStartup([] { KQWndStartupRoomCtrl::instance()->quitStartup(); });
  // The home window and the application step; the test build's meeting placeholder stays.
  ViewControllerManager& home = ViewControllerManager::sharedInstance();
  home.install();
  home.setMeetingPlaceholder(&placeholders);
  ShellFrontServices front;
  // The analytics agent, unless the test build installed diagnostics of its own; a CA of
  // the build settings ("AnalyticsCaFile") is trusted for its collector beside the
  // system's.
  ums::UMSAgentSettings agentSettings;
  agentSettings.extraCaFile = GlobalMethods::buildSetting("AnalyticsCaFile");
  auto analytics = std::make_unique<ums::UMSAgent>(agentSettings);
  const bool ownAgent = DiagnosticsServices::analyticsAgent() == nullptr;
  if (ownAgent) DiagnosticsServices::setAnalyticsAgent(analytics.get());
  // The feature model over the agent's identifier, likewise; the core's client-property
  // queries read the same description of the machine that its requests carry.
  FeatureModelSettings featureSettings;
  featureSettings.agent = analytics.get();
  featureSettings.extraCaFile = agentSettings.extraCaFile;
  auto features = std::make_unique<FeatureModel>(featureSettings);
  const bool ownFeatures = DiagnosticsServices::featureModel() == nullptr;
  if (ownFeatures) DiagnosticsServices::setFeatureModel(features.get());
  // The FTP client of the crash and log uploads, likewise; TLS is tried first, and the
  // build settings may demand it ("ReportFtpRequireTls" YES) and name the certificates
  // to trust ("ReportFtpCaFile").
  QRTFtpUploadSettings ftpSettings;
  const std::string requireTls = GlobalMethods::buildSetting("ReportFtpRequireTls");
  ftpSettings.tlsRequired = requireTls == "YES" || requireTls == "1";
  ftpSettings.caFile = GlobalMethods::buildSetting("ReportFtpCaFile");
  auto ftp = std::make_unique<QRTFtpUpload>(ftpSettings);
  const bool ownFtp = DiagnosticsServices::ftpUpload() == nullptr;
  if (ownFtp) DiagnosticsServices::setFtpUpload(ftp.get());
  // The log and crash report upload, likewise, to the report server of the build settings.
  auto uploadLog = std::make_unique<UploadLogTool>(UploadLogToolSettings::FromBuildSettings());
  const bool ownUploadLog = DiagnosticsServices::uploadLogTool() == nullptr;
  if (ownUploadLog) DiagnosticsServices::setUploadLogTool(uploadLog.get());
  // The report document's values, likewise.
  const bool ownReport = DiagnosticsServices::makeReportDataSource() == nullptr;
  if (ownReport) DiagnosticsServices::setReportDataSourceMaker([] { return std::make_unique<XMLDataSource>(); });
  ums::UMSAgent* describedBy = analytics.get();
  SetDeviceParamsMaker([describedBy] { return std::make_unique<DeviceDescription>(describedBy); });
  DisplayWindows display;
  auto delegate = std::make_shared<AppDelegate>();
  AppDelegate::Surroundings surroundings;
  surroundings.windows = &home;
  surroundings.startFrontServices = [&front] { return front.Start(); };
  surroundings.urlSchemes = schemes;
  surroundings.openFolder = OpenWithDesktop;
  surroundings.openFile = OpenWithDesktop;
  surroundings.launched = [&options, &placeholders, &driver, exitAfterLaunch] {
    if (options.launched) options.launched();
    if (options.launchedWithPlaceholders) options.launchedWithPlaceholders(placeholders);
    // The log file is open by now: the core's debug lines go there, not to the person.
    platform::StandardOutputFollowsError();
    std::fprintf(Terminal(), "launched\n");
    driver.Start();
    if (exitAfterLaunch) QuitOnceLoginWindowShows(kLoginWindowChecks);
  };
  delegate->setSurroundings(std::move(surroundings));
  NSRegisterDelegateClass("AppDelegate", [delegate] { return delegate; });

  // Messages of later starts: a link is the get-URL event, the rest a reopen request.
  if (instance) {
    instance->setReceiver([](const std::string& message) {
      auto app = NSApplication::shared();
      if (!app) return;
      if (auto url = LinkOfMessage(message))
        app->deliverURLEvent(*url);
      else if (message == ReopenMessage())
        app->deliverReopen();
    });
  }
  display.Start();
  // The link this start was given arrives as the get-URL event, before launching finished.
  if (!link.empty()) NSRunLoop::post([link] {
      if (auto app = NSApplication::shared()) app->deliverURLEvent(link);
    });
  // Ctrl+C and SIGTERM leave the meeting and end the run as a quit does: the dump's
  // files are closed whole.
  const int stopWatch = stopSignals < 0 ? 0 : NSRunLoop::watchDescriptor(stopSignals, {}, [&driver] {
    if (platform::TakeStopSignal()) driver.End();
  });
  if (options.beforeRun) options.beforeRun();
  const int status = NSApplicationMain(argc, argv);
  if (stopWatch) NSRunLoop::unwatchDescriptor(stopWatch);
  // The start-up window and its neighbours go before the core they call.
  KQWndStartupRoomCtrl::resetInstance();
  KQWndStartupRoomCtrl::setPeers(nullptr);
  home.setMainSplit(nullptr);
  home.setMeetingPlaceholder(nullptr);
  home.uninstall();
  front.Stop();
  AppWindows::setLoginEntryMaker(nullptr);
  KQLoginViewController::setRegisterPageMaker(nullptr);
  AppWindows::setLanguageViewMaker(nullptr);
  AppWindows::setPreferencesWindowMaker(nullptr);
  UninstallSystemSetWindows();
  SetDeviceParamsMaker(nullptr);
  if (ownReport) DiagnosticsServices::setReportDataSourceMaker(nullptr);
  if (ownUploadLog) DiagnosticsServices::setUploadLogTool(nullptr);
  uploadLog.reset();
  if (ownFtp) DiagnosticsServices::setFtpUpload(nullptr);
  ftp.reset();
  if (ownFeatures) DiagnosticsServices::setFeatureModel(nullptr);
  features.reset();
  if (ownAgent) DiagnosticsServices::setAnalyticsAgent(nullptr);
  analytics.reset();
  media.Stop();
  received_pictures::SetSink(nullptr);
  if (dump) dump->Stop();
  g_dump = nullptr;
  // A run that ended before launching finished: what was held back is not lost.
  platform::StandardOutputFollowsError();
  return status;
}

}  // namespace corvalinkmac
