// meetingui --config FILE --data DIR --link LINK --room R --user U [--room-password-file F]
//           (--live | --png-dir DIR)
// Enters room R at the server of LINK as U on the process's own meeting core (the core's
// configuration FILE, its data under DIR): the start-up room window drives the room
// start-up (StartupFrontService in place of the front service) and hands over to the
// meeting window. Headless, or as live windows on $DISPLAY with --live. The room's
// password is the first line of F.
// Prints "join CODE TEXT" for each join code, "alert TEXT" when the error alert comes
// up, "meeting shown" once the meeting window is up, "home" when the way back shows the
// home window, and "runinfo KEY=VALUE" for the run information after a leave.
// Standard input takes one command a line:
//   png NAME         the front window's picture (with its sheet) as DIR/NAME.png (a file name)
//   password TEXT    typed into the password sheet, then OK
//   ok               OK on the error alert
//   leave            leaves the meeting (or the start-up) and ends the program
// The end of the input leaves as well. Exit code 0 after a leave, 2 for bad arguments
// (an unreadable password file too), 1 when the core does not start.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WRecordFile/RecordModule.h"
#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "clientcommon/WebRequest/WebRequestModule.h"
#include "clientcommon/onlinemanager/OnlineManagerModule.h"
#include "gantrel/framework/framemodules.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/X11Backend.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "platform/paths.h"
#include "tests/support/FakeComponents.h"
#include "tools/common/PasswordFile.h"
#include "tools/common/PrintLine.h"
#include "tools/corecli/InputLines.h"
#include "tests/support/StartupFrontPeers.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/widgets/KQApplication.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/KQWndStartupRoomCtrl.h"
#include "ui/meeting/MainFrameClass.h"

using tools::PrintLine;

namespace {

constexpr ModuleFillEntry kClientModules[] = {
    &webrequest::WebRequestFillModuleTable, &onlinemanager::OnlineManagerFillModuleTable,
    &av_device::AVDeviceFillModuleTable,    &wrecordfile::RecordFillModuleTable,
    &wmultiavmp::MultiAVFillModuleTable,    &vnchost::VncMPFillModuleTable,
};

volatile std::sig_atomic_t g_stop = 0;
void Stop(int) { g_stop = 1; }

int Usage() {
  std::fprintf(stderr,
               "usage: meetingui --config FILE --data DIR --link LINK --room R --user U [--room-password-file F] "
               "(--live | --png-dir DIR)\n");
  return 2;
}

// The home window's part: the way back and the application's step, told.
class ToolHome final : public IHomeWindow {
 public:
  int applicationStep() const override { return m_step; }
  void hideHomeWindow() override {}
  void setApplicationStep(int step) override { m_step = step; }
  void showHomeWindow() override { PrintLine("home"); }

 private:
  int m_step = kStepHome;
};

// The window a person sees in front: the meeting window once it is up, else the
// start-up window.
std::shared_ptr<NSWindow> FrontWindow() {
  if (KQWndMainFrameCtrl::bExistInstance()) {
    auto meeting = KQWndMainFrameCtrl::instance()->window();
    if (meeting && meeting->isVisible()) return meeting;
  }
  return KQWndStartupRoomCtrl::instance()->window();
}

class MeetingUi {
 public:
  MeetingUi(std::string pngDir, std::shared_ptr<X11Display> display)
      : m_pngDir(std::move(pngDir)), m_display(std::move(display)) {}

  // One command; false once the program should end.
  bool Command(const std::string& line) {
    const size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    auto startup = KQWndStartupRoomCtrl::instance();
    if (verb == "leave") return Leave();
    if (verb == "png") {
      // A name in the picture folder: no way out of it, and no NUL to cut the path short.
      if (rest.empty() || rest.find_first_of(std::string("/\0", 2)) != std::string::npos)
        return PrintLine("FAIL png takes a file name: %s", rest.c_str()), true;
      if (m_pngDir.empty()) return PrintLine("png needs --png-dir"), true;
      auto window = FrontWindow();
      window->displayIfNeeded();
      const std::string path = m_pngDir + "/" + rest + ".png";
      PrintLine(Renderer::writePNGWithSheet(*window, path) ? "png %s" : "FAIL png %s", path.c_str());
    } else if (verb == "password") {
      if (startup->window()->attachedSheet() != startup->wnd_NeedPsd) return PrintLine("no password sheet"), true;
      startup->edit_RoomPsd->setStringValue(rest);
      startup->btn_Ok->performClick();
    } else if (verb == "ok") {
      if (!startup->alert) return PrintLine("no alert"), true;
      startup->alert->buttons().at(0)->performClick();
    } else if (!verb.empty()) {
      PrintLine("unknown command: %s", line.c_str());
    }
    return true;
  }

  // What came up since the last look, told once each.
  void Watch() {
    auto startup = KQWndStartupRoomCtrl::instance();
    ShowLive(startup->window());
    ShowLive(startup->window()->attachedSheet());
    if (startup->alert != m_alert) {
      m_alert = startup->alert;
      if (m_alert) PrintLine("alert %s", m_alert->informativeText().c_str());
    }
    const bool meeting = KQWndMainFrameCtrl::bExistInstance() && KQWndMainFrameCtrl::instance()->window() &&
                         KQWndMainFrameCtrl::instance()->window()->isVisible();
    if (meeting) {
      auto window = KQWndMainFrameCtrl::instance()->window();
      ShowLive(window);
      ShowLive(window->attachedSheet());
      for (const auto& child : window->childWindows()) ShowLive(child);
      if (!m_meetingShown) PrintLine("meeting shown");
    }
    m_meetingShown = meeting;
  }

 private:
  bool Leave() {
    if (KQWndMainFrameCtrl::bExistInstance()) {
      KQWndMainFrameCtrl::instance()->quitMeetingRoom();
      platform::ProcessMainLoop().RunUntilIdle();
      for (const char* key : {"configLastloginSrvAddr", "configRoomSrvAddr", "configRoomID", "configRoomName",
                              "configUserRight", "configDataState"}) {
        auto value = NSUserDefaults::standardUserDefaults().stringForKey(key);
        PrintLine("runinfo %s=%s", key, value ? value->utf8().c_str() : "");
      }
      PrintLine("left the meeting%s", KQWndMainFrameCtrl::bExistInstance() ? ", its controller still alive" : "");
    } else {
      KQWndStartupRoomCtrl::instance()->quitStartup();
      PrintLine("left the start-up");
    }
    return false;
  }

  std::string m_pngDir;
  // Live: a window, its sheets and child windows get their window on the display when
  // first seen, once each.
  void ShowLive(const std::shared_ptr<NSWindow>& window) {
    if (!m_display || !window) return;
    std::erase_if(m_live, [](const std::weak_ptr<NSWindow>& seen) { return seen.expired(); });
    if (std::any_of(m_live.begin(), m_live.end(), [&](const auto& seen) { return seen.lock() == window; })) return;
    m_live.push_back(window);
    m_display->attach(window);
  }

  std::shared_ptr<X11Display> m_display;
  std::vector<std::weak_ptr<NSWindow>> m_live;
  bool m_meetingShown = false;
  NSAlertRef m_alert;
};

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  bool live = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--live") live = true;
    else if (arg.rfind("--", 0) == 0 && i + 1 < argc) options[arg.substr(2)] = argv[++i];
    else return Usage();
  }
  for (const auto& [name, value] : options)
    if (name != "config" && name != "data" && name != "link" && name != "room" && name != "user" &&
        name != "room-password-file" && name != "png-dir")
      return Usage();
  const long room = std::atol(options["room"].c_str());
  if (options["config"].empty() || options["data"].empty() || options["link"].empty() || options["user"].empty() ||
      room <= 0 || room > 0xFFFFFFFFL || live == !options["png-dir"].empty())
    return Usage();
  std::string roomPassword;
  if (options.count("room-password-file") &&
      !tools::ReadPasswordFile(options["room-password-file"].c_str(), &roomPassword)) {
    std::fprintf(stderr, "meetingui: %s: cannot read the room password\n", options["room-password-file"].c_str());
    return 2;
  }

  FrameSetStartupModules(kClientModules);
  testsupport::FakeComponents kit;  // the room's engines, registered before the framework starts
  kit.microphones = {L"Microphone 0"};
  kit.cameras = {L"Camera 0"};
  std::string data = options["data"];
  if (data.back() != '/') data += '/';
  platform::EnsureDir(data);
  auto* core = ConfDataContainerAdaptor::getInstance();
  core->str_localDirPath = data;
  if (!core->initDataContainerWithConfig(options["config"])) {
    PrintLine("FAIL the core did not start with %s", options["config"].c_str());
    return 1;
  }
  KQCommonString::instance().languageChanged();
  auto app = KQApplication::install();
  std::shared_ptr<X11Display> display;
  if (live && !(display = X11Display::open())) {
    PrintLine("FAIL no display");
    return 1;
  }
  int status = 0;
  {
    ToolHome home;
    UiServices::setHomeWindow(&home);
    MainFrameClass frames;
    frames.install();
    KQWndStartupRoomCtrl::setPeers(std::make_unique<testsupport::StartupFrontPeers>(
        [](NSInteger code, const std::string& text) { PrintLine("join %ld %s", long(code), text.c_str()); }));
    KQWndStartupRoomCtrl::install();
    if (!testsupport::StartupFrontService::cacheRoomLogin(options["link"], uint32_t(room), options["user"],
                                                          roomPassword)) {
      PrintLine("FAIL no core");
      return 1;
    }
    MeetingUi ui(options["png-dir"], display);
    IStartupRoomWindow* startup = UiServices::startupRoomWindow();
    startup->setIsReconnectModel(false);
    startup->showKQWindow();
    startup->startupMeetingRoom();
    std::signal(SIGTERM, Stop);
    std::signal(SIGINT, Stop);
    static InputLines* input = new InputLines;  // its reader may still be in a read when main ends
    platform::MainLoop& loop = platform::ProcessMainLoop();
    if (display) display->startPumping(10);
    for (bool going = true; going && !g_stop;) {
      loop.PumpFor(20);
      ui.Watch();
      std::string line;
      bool ended = false;
      while (going && input->Take(&line, &ended)) going = ui.Command(line);
      if (going && ended) going = ui.Command("leave");
    }
    if (g_stop) status = 1;
    loop.RunUntilIdle();
    KQWndStartupRoomCtrl::resetInstance();
    KQWndStartupRoomCtrl::setPeers(nullptr);
    UiServices::setHomeWindow(nullptr);
  }
  core->exitRoom();
  core->releaseDataContainer();
  return status;
}
