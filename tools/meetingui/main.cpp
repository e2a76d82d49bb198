// meetingui --config FILE --data DIR --link LINK --room R --user U [--room-password-file F]
//           [--media] (--live | --png-dir DIR)
// Enters room R at the server of LINK as U on the process's own meeting core (the core's
// configuration FILE, its data under DIR): the start-up room window drives the room
// start-up (StartupFrontService in place of the front service) and hands over to the
// meeting window. Headless, or as live windows on $DISPLAY with --live. The room's
// password is the first line of F. With --media the room's videos take the real media
// path (the access connection to the room's AV server, the media processor and the video
// render manager); otherwise those are the fake kit's too.
// Prints "join CODE TEXT" for each join code, "alert TEXT" when the error alert comes
// up, "meeting shown" once the meeting window is up (live, after "meeting window ID"),
// "home" when the way back shows the home window, and "runinfo KEY=VALUE" for the run
// information after a leave.
// Standard input takes one command a line:
//   png NAME         the front window's picture (with its sheet) as DIR/NAME.png (a file name)
//   password TEXT    typed into the password sheet, then OK
//   ok               OK on the error alert
//   recv USER MEDIA  the video area receives the user's camera into a tile
//   stop USER MEDIA  the video area stops receiving it and empties its tile
//   pause POSITION   pauses (or resumes) the tile at that position
//   drag FROM TO     drags the tile at FROM onto the tile at TO
//   layout N         the video area's layout of split type N
//   info POSITION    prints "info P STATE X Y W H TEXT": the tile's state, its picture's
//                    place in the window (pixels from the top left) and its information text
//   members          the member panel's three lists: "members all N active N request N",
//                    then "member LIST USER icon=NAME audio=S video=S request=S more=S
//                    audioTip=\"TIP\" videoTip=\"TIP\"" for each row in order ("-" for a
//                    hidden button; a request row has icon and request only)
//   leave            leaves the meeting (or the start-up) and ends the program
// After each video-area command it prints "tiles SPLIT P:USER/MEDIA/STATE ..." for every
// tile of the pool ("P:-" for an empty one, "h" after a hidden one).
// The end of the input leaves as well. Exit code 0 after a leave, 2 for bad arguments
// (an unreadable password file too), 1 when the core does not start.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WVideo/Render/VideoRenderMac.h"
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
#include "ui/meeting/VideoAreaPanel.h"
#include "ui/meeting/members/KQViewMeetingUserCtrl.h"
#include "ui/meeting/members/KQViewReqUserItem.h"
#include "ui/meeting/members/KQViewUserItem.h"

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
               "[--media] (--live | --png-dir DIR)\n");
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
    } else if (verb == "recv" || verb == "stop" || verb == "pause" || verb == "drag" || verb == "layout") {
      VideoAreaCommand(verb, rest);
    } else if (verb == "info") {
      TileInfo(rest);
    } else if (verb == "members") {
      MembersCommand();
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
      if (!m_meetingShown) {
        // The window state recorded at entry, applied to the video area as the window's
        // states will be.
        if (auto area = VideoArea()) area->setWndState(KQWndMainFrameCtrl::instance()->MainframeWndState);
        if (m_display) PrintLine("meeting window 0x%lx", m_display->windowId(*window));
        PrintLine("meeting shown");
      }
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

  static std::shared_ptr<KQViewVideoAreaCtrl> VideoArea() {
    if (!KQWndMainFrameCtrl::bExistInstance()) return nullptr;
    auto panel = std::dynamic_pointer_cast<VideoAreaPanel>(KQWndMainFrameCtrl::instance()->viewCtrl_VideoArea);
    return panel ? panel->area() : nullptr;
  }

  // Whole numbers only: the rest of the line must be digits (a sign allowed).
  static bool Numbers(const std::string& text, std::vector<long long>* out) {
    std::istringstream in(text);
    for (std::string word; in >> word;) {
      char* end = nullptr;
      const long long value = std::strtoll(word.c_str(), &end, 10);
      if (word.empty() || *end != '\0') return false;
      out->push_back(value);
    }
    return true;
  }

  void TileInfo(const std::string& rest) {
    auto area = VideoArea();
    std::vector<long long> args;
    if (!area) return PrintLine("FAIL info: no video area");
    const auto& tiles = area->viewContainer_VideoItems;
    if (!Numbers(rest, &args) || args.size() != 1 || args[0] < 0 || args[0] >= static_cast<long long>(tiles.size()))
      return PrintLine("FAIL info: no tile %s", rest.c_str());
    const auto& tile = *tiles[size_t(args[0])];
    NSRect rect{};
    auto window = tile.window();
    if (tile.view_VideoParent && window) {
      // Window coordinates are unflipped, from the frame's bottom edge.
      rect = tile.view_VideoParent->convertRectToView(tile.view_VideoParent->bounds(), nullptr);
      rect.origin.y = window->frame().size.height - rect.origin.y - rect.size.height;
    }
    PrintLine("info %lld %ld %d %d %d %d %s", args[0], long(tile.state), int(rect.origin.x), int(rect.origin.y),
              int(rect.size.width), int(rect.size.height), tile.getVideoInfo().c_str());
  }

  void VideoAreaCommand(const std::string& verb, const std::string& rest) {
    auto area = VideoArea();
    if (!area) return PrintLine("FAIL %s: no video area", verb.c_str());
    std::vector<long long> args;
    const size_t wanted = verb == "recv" || verb == "stop" || verb == "drag" ? 2 : 1;
    if (!Numbers(rest, &args) || args.size() != wanted)
      return PrintLine("FAIL %s takes %zu number%s: %s", verb.c_str(), wanted, wanted == 1 ? "" : "s", rest.c_str());
    const auto& tiles = area->viewContainer_VideoItems;
    auto position = [&](long long p) { return p >= 0 && p < static_cast<long long>(tiles.size()); };
    if (verb == "recv") {
      area->addUserVideo(uint64_t(args[0]), uint64_t(args[1]));
      if (area->searchItem(uint64_t(args[0]), uint64_t(args[1])) == KQViewVideoAreaCtrl::NSNotFound)
        return PrintLine("FAIL recv %s: no tile took it (no such user or camera, or no free tile)", rest.c_str());
    } else if (verb == "stop") {
      if (area->searchItem(uint64_t(args[0]), uint64_t(args[1])) == KQViewVideoAreaCtrl::NSNotFound)
        return PrintLine("FAIL stop %s: no tile shows it", rest.c_str());
      area->removeUserVideo(uint64_t(args[0]), uint64_t(args[1]));
    } else if (verb == "pause") {
      if (!position(args[0])) return PrintLine("FAIL pause: no tile %lld", args[0]);
      auto& tile = *tiles[size_t(args[0])];
      if (tile.state < 2) return PrintLine("FAIL pause %lld: the tile neither plays nor is paused", args[0]);
      tile.pauseVideo();
    } else if (verb == "drag") {
      if (!position(args[0]) || !position(args[1])) return PrintLine("FAIL drag: no such tiles");
      auto from = tiles[size_t(args[0])], to = tiles[size_t(args[1])];
      const NSRect b = to->bounds();
      const NSPoint drop = to->convertPointToView({b.size.width / 2, b.size.height / 2}, nullptr);
      area->onVideoItemBeginDrag(from, from->convertPointToView({1, 1}, nullptr));
      area->onVideoItemDragIng(drop);
      area->onVideoItemEndDrag(from, drop);
      if (from->index == args[0]) return PrintLine("FAIL drag %lld %lld: nothing moved", args[0], args[1]);
    } else if (verb == "layout") {
      // A number past 32 bits would otherwise wrap onto another layout.
      if (args[0] < std::numeric_limits<int32_t>::min() || args[0] > std::numeric_limits<int32_t>::max())
        return PrintLine("FAIL layout %lld: no such layout", args[0]);
      auto state = KQWndMainFrameCtrl::instance()->MainframeWndState;
      area->setSplitAndWndState(int32_t(args[0]), state);
      if (area->data_SplitScreenModel->splitType != args[0]) return PrintLine("FAIL layout %lld: no such layout", args[0]);
    }
    std::string line = "tiles " + std::to_string(area->data_SplitScreenModel->splitType);
    for (size_t i = 0; i < tiles.size(); ++i) {
      const auto& tile = *tiles[i];
      line += " " + std::to_string(i) + ":";
      line += tile.userID == 0 ? "-"
                               : std::to_string(tile.userID) + "/" + std::to_string(tile.mediaID) + "/" +
                                     std::to_string(tile.state);
      if (tile.isHidden()) line += "h";
    }
    PrintLine("%s", line.c_str());
  }

  static std::string ButtonText(const std::shared_ptr<KQImageStateButton>& button) {
    return !button || button->isHidden() ? "-" : std::to_string(button->int_State());
  }

  static void MembersCommand() {
    if (!KQWndMainFrameCtrl::bExistInstance()) return PrintLine("FAIL members: no meeting window");
    auto panel =
        std::dynamic_pointer_cast<KQViewMeetingUserCtrl>(KQWndMainFrameCtrl::instance()->viewCtrl_MeetingUser);
    if (!panel) return PrintLine("FAIL members: no member panel");
    PrintLine("members all %zu active %zu request %zu", panel->tableData_AllUser().size(),
              panel->tableData_ActiveUser().size(), panel->tableData_ReqUser().size());
    const std::pair<const char*, std::shared_ptr<KQTableView>> tables[] = {
        {"all", panel->table_AllUser}, {"active", panel->table_ActiveUser}, {"request", panel->table_ReqUser}};
    for (const auto& [name, table] : tables) {
      for (long row = 0; row < table->numberOfRows(); ++row) {
        auto item = std::dynamic_pointer_cast<KQUserTableViewItem>(table->viewAtColumn(0, row, true));
        if (!item) {
          PrintLine("member %s row %ld: no row", name, row);
          continue;
        }
        auto icon = item->imgView_User->image();
        std::string line = std::string("member ") + name + " " + std::to_string(item->userID()) +
                           " icon=" + (icon ? icon->name() : "-");
        if (auto full = std::dynamic_pointer_cast<KQViewUserItem>(item)) {
          line += " audio=" + ButtonText(full->imgBtn_AudioState) + " video=" + ButtonText(full->imgBtn_VideoState) +
                  " request=" + ButtonText(full->imgBtn_ReqOpera) + " more=" + ButtonText(full->imgBtn_More) +
                  " audioTip=\"" + full->imgBtn_AudioState->toolTip() + "\" videoTip=\"" +
                  full->imgBtn_VideoState->toolTip() + "\"";
        } else if (auto request = std::dynamic_pointer_cast<KQViewReqUserItem>(item)) {
          line += " request=" + ButtonText(request->imgBtn_ReqOpera);
        }
        PrintLine("%s", line.c_str());
      }
    }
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
  bool live = false, media = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--live") live = true;
    else if (arg == "--media") media = true;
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
  kit.realMediaPath = media;
  // The render manager's pictures go to the tiles' native windows.
  if (media) wvideo::InstallPlatformRender();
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
