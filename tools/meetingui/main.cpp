// meetingui --config FILE --data DIR --link LINK (--room R | --presence PLINK) --user U [--room-password-file F]
//           [--media] [--private-server] [--session-timeout MS] [--system-audio]
//           [--virtual-camera RRGGBB [--virtual-camera RRGGBB]] [--video-encoder x264|openh264] [--audio-devices M,S]
//           [--cameras N] [--live] [--screen-share] [--room-files] [--png-dir DIR]
// Enters room R at the server of LINK as U on the process's own meeting core (the core's
// configuration FILE, its data under DIR): the start-up room window drives the room
// start-up (StartupFrontService in place of the front service) and hands over to the
// meeting window. Headless, or as live windows on $DISPLAY with --live. The room's
// password is the first line of F. With --media the room's videos take the real media
// path (the access connection to the room's AV server, the media processor and the video
// render manager); otherwise those are the fake kit's too. At least one of --live and
// --png-dir; live, png still draws the window into DIR. With --system-audio this
// computer's default sound devices (ALSA's "default") are the system volumes the status
// bar reads and moves (and follows, through the volume watcher); otherwise there are
// none. --audio-devices gives the fake kit's audio device M microphones and S speakers
// ("Microphone 0", "Speaker 0", ...; one of each otherwise), --cameras N its video device N
// cameras ("Camera 0", ...; one otherwise), which the system's camera list names too.
// With --virtual-camera the local camera is the real "VideoDevice" capturing a virtual
// camera that serves the colour RRGGBB, previewed in the local tile's native window;
// otherwise it is the fake kit's. A second --virtual-camera adds a second camera.
// With --screen-share desktop shares take the real host and viewer (the room's screen-share
// server); otherwise they are the fake kit's.
// With --room-files the room's file list is the real "FileManager2" at the room's file
// servers, so a picture board's file goes up for the others; otherwise it is the kit's.
// --video-encoder leaves that one of the software H.264 encoders alone in the codec table.
// Prints "join CODE TEXT" for each join code, "alert TEXT" when the error alert comes
// up, "meeting shown" once the meeting window is up (live, after "meeting window ID"),
// "home" when the way back shows the home window, and "runinfo KEY=VALUE" for the run
// information after a leave.
// With --presence and no --room it enters no room at first: signed in to presence at the
// access point PLINK as U (a user id), it shows the call windows of the invitations that
// come and takes the call commands (CallCommands.h); an accepted one enters the invited
// room at the server of LINK through the start-up window.
// Standard input takes one command a line:
//   stall            prints "stall MS": the longest the main loop was kept from its queue
//                    since the last stall
//   png NAME         the front window's picture (with its sheet) as DIR/NAME.png (a file name)
//   password TEXT    typed into the password sheet, then OK
//   ok               OK on the error alert
//   recv USER MEDIA  the video area receives the user's camera into a tile
//   stop USER MEDIA  the video area stops receiving it and empties its tile
//   pause POSITION   pauses (or resumes) the tile at that position
//   drag FROM TO     drags the tile at FROM onto the tile at TO
//   swap FROM TO     the exchange that dropping the tile at FROM onto the tile at TO makes,
//                    for tiles without a render of their own (which take no drag), onto a
//                    shown tile: the tiles swap and the window records (and sends) the
//                    position list
//   layout N         the layout of split type N, as a window state (the standard layout
//                    becomes the split-screen layout)
//   area-layout N    the video area's own layout of split type N in the window's place
//   tiles            prints the tiles line (below) without changing anything
//   columns          prints "columns shown|hidden L C R", each column of the three-column
//                    container as "X Y W H" in the window (pixels from the top left), "h"
//                    after a hidden one
//   info POSITION    prints "info P STATE X Y W H TEXT": the tile's state, its picture's
//                    place in the window (pixels from the top left) and its information text
//   members          the member panel's three lists: "members all N active N request N",
//                    then "member LIST USER icon=NAME audio=S video=S request=S more=S
//                    audioTip=\"TIP\" videoTip=\"TIP\"" for each row in order ("-" for a
//                    hidden button; a request row has icon and request only)
//                    and "members-rebuilt N", the times the whole list was rebuilt
//   usermenu USER    the member menu for that participant: "usermenu USER TAG shown=0|1
//                    enabled=0|1 ticked=0|1 TITLE" per entry
//   userpick USER TAG  chooses that entry of the participant's menu
//   rowbutton USER audio|video|request  clicks that button of the participant's row
//   userinfo USER NICK MOBILE EMAIL  fills the user-information window ("-": empty)
//                    and saves: "userinfo USER saved" or "userinfo USER refused"
//                    ("userinfo USER read-only" when its fields are disabled)
//   full-area        the video area's full-area button: prints "state MODE SPLIT FULL BLOCK" of
//                    the state handed to the window (FULL the full areas' ids joined by ",",
//                    BLOCK the full block as TYPE/USER/MEDIA), which the area then shows
//   single POSITION  a double click on the tile there: its video enlarged over the area;
//                    prints the state, then "single USER/MEDIA" ("single -" when none shows)
//   back             a double click on the enlarged video: back to the tiles; prints as single
//   menu POSITION    opens the tile's menu as a right click does and prints "menu P TAG:FLAGS
//                    ..." for the items 1 to 9 (FLAGS: s shown or h hidden, e enabled or d
//                    disabled, + ticked), or "menu P none" when no menu opens; the commands
//                    below it go on while it is open
//   pick TAG [SUBTAG] chooses the open tile menu's item TAG (with SUBTAG, the item of TAG's
//                    submenu); the menu closes, "picked TAG [SUBTAG]" and the tiles follow,
//                    then the state and the single line as for single when the item
//                    changed the window state
//   info single      as info, for the enlarged video ("info single STATE X Y W H TEXT")
//   leave            leaves the meeting (or the start-up) and ends the program
// The vote commands are listed in VoteCommands.h. The share, menu and recording commands (share, sharemenu, more, translate,
// record, cloud, pngwin) are listed in ShareCommands.h, the data area's (tabs, tab, tabframe, close,
// sheet, layoutset, clock) in DataAreaCommands.h, the share window's and switcher's
// (sharewin, switcher, switchpick, switchclose) in ShareWindowCommands.h, the audio pane's (audiopane) in
// AudioPaneCommands.h, the preferences window's (prefs) in PrefsCommands.h, the interpretation sheet's (language) in LanguageSheetCommands.h, the remote settings
// window's (remoteset) in RemoteSetCommands.h, the whiteboards' (board) in BoardCommands.h, the mark tool's (marktool) in MarkToolCommands.h,
// the documents list's (docswitch, documents, docmenu, docrename, docdelete, docopen) in DocumentCommands.h. --private-server enters as after
// a private server's entrance answer (login type 1, "public.cloud.type" False).
//   chat all TEXT    types TEXT into the chat input (as a paste: cut to the message
//                    limit) and sends it to everybody; prints "chat sent BYTES to 0"
//   chat USER TEXT   the same to the participant USER (an id with a partner entry)
//   mic V, speaker V moves the status bar's microphone or speaker slider to V (0-100);
//                    prints "mic V state S" or "speaker V state S" (S its button's state)
//   net              prints "net STATE icon=NAME tip=shown|hidden" of the status bar
//   sliders          prints "sliders mic V speaker V": the status bar's two sliders
//   transcript       prints "transcript N", then "line TEXT" for each of the chat's N lines
//   mode standard|train|split N   the layout menu's standard, train or split-screen entry
//   full video|data|none          the video area, the data area or nothing shown full
//   fullscreen       the window's zoom button
//   escape           the Escape key to the window
//   state            prints "state mode M split S full {IDS} style N video TYPE/USER/MEDIA/POLL
//                    list USER/MEDIA@POS,... fullscreen YES|NO": the window state in force
// mode, full, fullscreen and escape print the state line once the window has applied it.
//   rights           prints "item NAME images=PICTURE text=\"TEXT\" enabled=0|1 at X Y W H" for
//                    each toolbar item (PICTURE: the name of its normal picture; X Y W H its
//                    place in the window, in points from the bottom left), then "menu
//                    chair enabled=0|1 state=N title=\"TEXT\"" for the main menu's chair entry
//   chair PASSWORD   the main menu's apply-chair entry, PASSWORD typed into its sheet, then
//                    OK: "chair sent", "chair refused TEXT" (the sheet's error), or "chair
//                    given up" for the chair
//   speak, present   the main menu's speak and presenter entries ("panel TEXT" when the
//                    no-permission panel answers)
//   quit             the main menu's Quit entry, then Leave in the exit window
// While a notice of the meeting's end is up it prints "kick notice TEXT" and "kick button
// TITLE" on each change, "room notice TEXT", "reconnecting TEXT" and "panel TEXT"; the
// commands above and "notice-ok" (OK on the room's end notice) work inside the notices
// too. "session timeout MS" after --session-timeout MS: the room session's reconnect
// limit the core was given. "start-up reconnect" or "start-up first" before the first join
// code of an entry in that mode, and "step N" for each change of the application's step.
//   aparams          prints "aparams cap=V play=V": the audio volumes the client stores
//   camera off|on    forbids the local cameras (each sends the still picture) or allows them
//                    again, as the status bar's camera button does; prints "camera off N"
//                    or "camera on N", N the window's video devices
// While the meeting window is up it prints "signin TITLE" when the sign-in window's button
// title changes ("signin closed" when the window goes; live, "signin window 0xID" first),
// "layout right 1" once the local user holds the room's layout right (its layout changes
// then go to the others; "layout right 0" when it goes), and "caption X Y W H" when a
// caption banner comes, changes size or height ("caption none" when it goes; the roll's
// moves are not told), in window points from the bottom left.
// After each video-area command it prints "tiles SPLIT P:USER/MEDIA/STATE ..." for every
// tile of the pool ("P:-" for an empty one, "h" after a hidden one).
// The end of the input leaves as well. Exit code 0 after a leave, 2 for bad arguments
// (an unreadable password file too), 1 when the core does not start.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WVideo/Render/VideoRenderMac.h"
#include "Sonvix/WVideo/VideoCode/VideoCodecLoader.h"
#include "Sonvix/WRecordFile/RecordModule.h"
#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "clientcommon/WebRequest/WebRequestModule.h"
#include "clientcommon/onlinemanager/OnlineManagerModule.h"
#include "filetransfer/FileMPModule.h"
#include "filetransfer/manager/FileManagerModule.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "gantrel/framework/framemodules.h"
#include "multiwhiteboard/WBModule.h"
#include "platform/appkit/NSMenu.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/X11Backend.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "platform/paths.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/TileMediaSources.h"
#include "tools/common/PasswordFile.h"
#include "tools/common/PrintLine.h"
#include "tools/corecli/InputLines.h"
#include "tools/meetingui/AudioPaneCommands.h"
#include "tools/meetingui/PrefsCommands.h"
#include "tools/meetingui/BoardCommands.h"
#include "tools/meetingui/DocumentCommands.h"
#include "tools/meetingui/MarkToolCommands.h"
#include "tools/meetingui/LanguageSheetCommands.h"
#include "tools/meetingui/RemoteSetCommands.h"
#include "tools/meetingui/DataAreaCommands.h"
#include "tools/meetingui/ShareCommands.h"
#include "tools/meetingui/VoteCommands.h"
#include "tools/meetingui/ShareWindowCommands.h"
#include "tests/support/StartupFrontPeers.h"
#include "platform/appkit/NSOpenPanel.h"
#include "platform/audio/AlsaBackend.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/audio/AudioBackend.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/net/FeatureManager.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "platform/appkit/NSEvent.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/widgets/KQApplication.h"
#include "ui/dataarea/InstallDataAreaServices.h"
#include "ui/settings/PreferencesWindowController.h"
#include "ui/settings/remote/InstallSystemSetWindows.h"
#include "ui/meeting/KQSubtitleView.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/KQWndStartupRoomCtrl.h"
#include "tools/meetingui/CallCommands.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/meeting/VideoAreaPanel.h"
#include "ui/meeting/members/KQViewMeetingUserCtrl.h"
#include "ui/meeting/members/KQViewReqUserItem.h"
#include "ui/meeting/members/KQViewUserItem.h"
#include "ui/meeting/members/MemberRecords.h"
#include "ui/meeting/panels/KQViewChatCtrl.h"
#include "ui/meeting/panels/KQViewStatusBarCtrl.h"
#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/windows/AlertWindowControllers.h"
#include "ui/app/menu/ExitWindowController.h"
#include "ui/app/menu/KQMainMenuController.h"
#include "ui/meeting/services/ShellMenuServices.h"

using tools::PrintLine;

namespace {

// The user interface's debug lines (the data area's among them) go to the day's log
// file under the data folder, as the program's do; the terminal keeps what the
// commands answer. Stays open for the life of the process: a window's teardown logs late.
void SendUiLinesToLog() {
  char day[16], stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(day, sizeof day, "%Y-%m-%d", &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &local);
  const std::string folder = platform::LogRoot() + day;
  const std::string path = folder + "/meetingui-" + stamp + "-" + std::to_string(getpid()) + ".log";
  FILE* file = platform::EnsureDir(folder) ? std::fopen(path.c_str(), "ae") : nullptr;
  if (!file) {
    std::fprintf(stderr, "meetingui: cannot open the log file %s; debug lines stay on the terminal\n", path.c_str());
    return;
  }
  SetUiLogCallback([file](const std::string& line) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fflush(file);
  });
}

constexpr ModuleFillEntry kClientModules[] = {
    &webrequest::WebRequestFillModuleTable, &onlinemanager::OnlineManagerFillModuleTable,
    &av_device::AVDeviceFillModuleTable,    &wrecordfile::RecordFillModuleTable,
    &wmultiavmp::MultiAVFillModuleTable,    &vnchost::VncMPFillModuleTable,
    &filetransfer::FileMPFillModuleTable,   &filemanager::FileManagerFillModuleTable,
    &multiwhiteboard::MultiWhiteBoardFillModuleTable,
};

volatile std::sig_atomic_t g_stop = 0;
void Stop(int) { g_stop = 1; }

// The longest time between two ticks of a 10 ms main-queue timer since the last ask:
// how long the main loop was kept from its queue.
using StallClock = std::chrono::steady_clock;
StallClock::time_point g_lastStallTick = StallClock::now();
int64_t g_longestStallMs = 0;
void NoteStallTick() {
  const auto now = StallClock::now();
  g_longestStallMs =
      std::max<int64_t>(g_longestStallMs, std::chrono::duration_cast<std::chrono::milliseconds>(now - g_lastStallTick).count());
  g_lastStallTick = now;
}
int64_t TakeLongestStall() {
  NoteStallTick();
  const int64_t longest = g_longestStallMs;
  g_longestStallMs = 0;
  return longest;
}

// The virtual camera's picture size.
constexpr int kCameraWidth = 640, kCameraHeight = 480;

// Six hex digits "RRGGBB".
bool ParseColour(const std::string& text, uint32_t* colour) {
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  *colour = uint32_t(std::strtoul(text.c_str(), nullptr, 16));
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: meetingui --config FILE --data DIR --link LINK (--room R | --presence PLINK) --user U [--room-password-file F] "
               "[--media] [--private-server] [--session-timeout MS] [--system-audio] [--virtual-camera RRGGBB] "
               "[--video-encoder x264|openh264] [--audio-devices M,S] [--live] [--screen-share] [--room-files] [--png-dir DIR]\n");
  return 2;
}

// The home window's part: the way back and the application's step, told.
class ToolHome final : public IHomeWindow {
 public:
  int applicationStep() const override { return m_step; }
  void hideHomeWindow() override {}
  void setApplicationStep(int step) override {
    if (step != m_step) PrintLine("step %d", step);
    m_step = step;
    // As the program's step does, for the call windows (closed at steps 1, 3 and 4).
    if (m_postSteps)
      NSNotificationCenter::defaultCenter().postNotification(kNotificationAppStepTypeChange,
                                                             NSNumber::numberWithInteger(step));
  }
  void setPostSteps(bool post) { m_postSteps = post; }
  void showHomeWindow() override { PrintLine("home"); }

 private:
  int m_step = kStepHome;
  bool m_postSteps = false;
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
  MeetingUi(std::string pngDir, std::shared_ptr<X11Display> display, testsupport::FakeComponents* kit = nullptr)
      : m_pngDir(std::move(pngDir)), m_display(std::move(display)), m_kit(kit) {}

  // One command; false once the program should end.
  bool Command(const std::string& line) {
    const size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    auto startup = KQWndStartupRoomCtrl::instance();
    if (verb == "leave") return Leave();
    if (meetingui::CallCommand(verb, rest)) return true;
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
    } else if (verb == "recv" || verb == "stop" || verb == "pause" || verb == "drag" || verb == "swap" ||
               verb == "layout" || verb == "area-layout") {
      VideoAreaCommand(verb, rest);
    } else if (verb == "tiles") {
      if (auto area = VideoArea()) PrintTiles(area);
      else PrintLine("FAIL tiles: no video area");
    } else if (verb == "columns") {
      Columns();
    } else if (verb == "info" && rest == "single") {
      SingleInfo();
    } else if (verb == "info") {
      TileInfo(rest);
    } else if (verb == "full-area" || verb == "single" || verb == "back") {
      EnlargeCommand(verb, rest);
    } else if (verb == "menu") {
      MenuCommand(rest);
      return !m_ended;
    } else if (verb == "pick") {
      PickCommand(rest);
    } else if (verb == "members") {
      MembersCommand();
    } else if (verb == "usermenu" || verb == "userpick" || verb == "rowbutton" || verb == "userinfo") {
      MemberActionCommand(verb, rest);
    } else if (meetingui::VoteCommand(verb, rest, m_pngDir)) {
    } else if (meetingui::ShareCommand(verb, rest, m_pngDir)) {
    } else if (meetingui::DataAreaCommand(verb, rest)) {
    } else if (meetingui::BoardCommand(verb, rest)) {
    } else if (meetingui::DocumentCommand(verb, rest)) {
    } else if (meetingui::MarkToolCommand(verb, rest)) {
    } else if (meetingui::ShareWindowCommand(verb, rest)) {
    } else if (verb == "chat") {
      ChatCommand(rest);
    } else if (verb == "transcript") {
      TranscriptCommand();
    } else if (verb == "stall") {
      PrintLine("stall %lld", static_cast<long long>(TakeLongestStall()));
    } else if (m_kit && meetingui::AudioPaneCommand(verb, rest, *m_kit)) {
    } else if (meetingui::PrefsCommand(verb, rest)) {
      // Live, the window's id for a picture of it.
      if (auto shown = m_display ? meetingui::PreferencesWindow("", false) : nullptr) {
        ShowLive(shown->window());
        PrintLine("prefs window 0x%lx", m_display->windowId(*shown->window()));
      }
    } else if (meetingui::LanguageSheetCommand(verb, rest)) {
    } else if (meetingui::RemoteSetCommand(verb, rest)) {
    } else if (verb == "mic" || verb == "speaker" || verb == "net" || verb == "sliders") {
      StatusBarCommand(verb, rest);
    } else if (verb == "mode" || verb == "full" || verb == "fullscreen" || verb == "escape" || verb == "state") {
      WindowStateCommand(verb, rest);
    } else if (SessionEndCommand(verb, rest)) {
    } else if (verb == "camera") {
      CameraCommand(rest);
    } else if (verb == "aparams") {
      AudioParamObj stored;
      auto config = ConfDataContainerAdaptor::getInstance()->config;
      if (!config || !config->ReadAudioParam(&stored)) return PrintLine("FAIL aparams: no configuration"), true;
      PrintLine("aparams cap=%d play=%d", int(stored.nCapVolume), int(stored.nPlayVolume));
    } else if (!verb.empty()) {
      PrintLine("unknown command: %s", line.c_str());
    }
    return true;
  }

  // Reads the commands waiting and runs them; false once the program should end.
  bool TakeCommands(InputLines& input) {
    std::string line;
    bool ended = false;
    bool going = !m_ended;
    // Once a command closed the open menu, the rest waits until its pop-up returned.
    while (going && !(m_inMenu && !NSMenu::shownContextMenu()) && input.Take(&line, &ended)) going = Command(line);
    if (going && ended) going = Command("leave");
    if (!going) m_ended = true;
    return going;
  }
  void setInput(InputLines* input) { m_input = input; }
  // Live: the window of the innermost modal run (the vote's voter and hint windows) gets
  // its window on the display; its run keeps Watch from running.
  void ShowModalLive() { ShowLive(NSApplication::shared()->modalWindow()); }

  // What came up since the last look, told once each.
  void Watch() {
    meetingui::WatchPicker();
    // An invitation's call window is what a member answers with the mouse.
    for (const auto& [invite, window] : meetingui::CallWindows())
      if (ShowLive(window)) PrintLine("call window %u 0x%lx", invite, m_display->windowId(*window));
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
      for (const auto& share : meetingui::ShareWindows()) ShowLive(share);
      if (auto prefs = meetingui::PreferencesWindow("", false)) ShowLive(prefs->window());
      if (!m_meetingShown) {
        // The window state recorded at entry, applied to the video area as the window's
        // states will be.
        if (auto area = VideoArea()) area->setWndState(KQWndMainFrameCtrl::instance()->MainframeWndState);
        if (m_display) PrintLine("meeting window 0x%lx", m_display->windowId(*window));
        PrintLine("meeting shown");
      }
    }
    m_meetingShown = meeting;
    if (meeting) WatchSignInAndCaption();
    if (meeting) meetingui::WatchBallots();
    // Whether this window's layout changes go to the room.
    const bool layoutRight = meeting && RolePermissionManager::shared().isCanAutoLayout;
    if (layoutRight != m_layoutRight) PrintLine("layout right %d", layoutRight ? 1 : 0);
    m_layoutRight = layoutRight;
  }

 private:
  bool Leave() {
    m_ended = true;
    // An open tile menu closes first: the meeting's end comes once its pop-up returned.
    if (m_inMenu) {
      if (auto open = NSMenu::shownContextMenu()) open->cancelTracking();
      m_leaveAfterMenu = true;
      return false;
    }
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

  // The window applies a state the area handed over one turn later: that turn is run.
  static void ApplyHandedState(const std::shared_ptr<KQViewVideoAreaCtrl>&) {
    platform::ProcessMainLoop().RunUntilIdle();
  }

  // "state MODE SPLIT FULL TYPE/USER/MEDIA" of the state the window holds.
  static std::string HandedStateText() {
    auto state = KQWndMainFrameCtrl::instance()->MainframeWndState;
    std::string full;
    for (const auto& id : state->fullArea->idSet->items()) {
      auto number = ns_cast<NSNumber>(id);
      if (number) full += (full.empty() ? "" : ",") + std::to_string(number->integerValue());
    }
    const auto& block = *state->fullDataBlock;
    return "state " + std::to_string(int(state->layoutMode)) + " " + std::to_string(int(state->splitArea->userData)) +
           " " + (full.empty() ? "-" : full) + " " + std::to_string(int(block.dataType)) + "/" +
           std::to_string((unsigned long long)block.dataID) + "/" + std::to_string(block.userData);
  }

  static void PrintState() { PrintLine("%s", HandedStateText().c_str()); }

  void EnlargeCommand(const std::string& verb, const std::string& rest) {
    auto area = VideoArea();
    if (!area) return PrintLine("FAIL %s: no video area", verb.c_str());
    const auto& tiles = area->viewContainer_VideoItems;
    if (verb == "full-area") {
      area->onVideoAreaFullScreen(nullptr);
    } else if (verb == "single") {
      std::vector<long long> args;
      if (!Numbers(rest, &args) || args.size() != 1 || args[0] < 0 || args[0] >= static_cast<long long>(tiles.size()))
        return PrintLine("FAIL single: no tile %s", rest.c_str());
      auto tile = tiles[size_t(args[0])];
      if (tile->state != 1 && tile->state != 2) return PrintLine("FAIL single %lld: the tile shows no video", args[0]);
      area->onDoubleClicked(tile);
    } else {
      if (!area->isSingleVideoFullScreen) return PrintLine("FAIL back: no video is enlarged");
      area->onDoubleClicked(area->view_SinglVideoWidget);
    }
    ApplyHandedState(area);
    PrintState();
    if (verb == "full-area") return;
    const auto& single = *area->view_SinglVideoWidget;
    if (single.userID == 0 || single.isHidden()) return PrintLine("single -");
    PrintLine("single %lld/%lld", (long long)single.userID, (long long)single.mediaID);
  }

  void MenuCommand(const std::string& rest) {
    auto area = VideoArea();
    if (!area) return PrintLine("FAIL menu: no video area");
    const auto& tiles = area->viewContainer_VideoItems;
    std::vector<long long> args;
    if (!Numbers(rest, &args) || args.size() != 1 || args[0] < 0 || args[0] >= static_cast<long long>(tiles.size()))
      return PrintLine("FAIL menu: no tile %s", rest.c_str());
    if (NSMenu::shownContextMenu()) return PrintLine("FAIL menu: a menu is open");
    auto tile = tiles[size_t(args[0])];
    const long long position = args[0];
    bool opened = false;
    // While the menu is open its pop-up runs the main loop: the commands go on from a timer.
    auto reader = NSTimer::scheduledTimer(20, true, [this](NSTimer&) {
      Watch();
      if (m_input && !m_ended) TakeCommands(*m_input);
    });
    NSRunLoop::post([&, area, position] {
      if (NSMenu::shownContextMenu() != area->menu_More) return;
      opened = true;
      std::string line = "menu " + std::to_string(position);
      for (long tag = 1; tag <= 9; ++tag) {
        auto item = area->menu_More->itemWithTag(tag);
        line += " " + std::to_string(tag) + ":" + (item->isHidden() ? "h" : "s") + (item->isEnabled() ? "e" : "d") +
                (item->state() == NSMenuItem::kStateOn ? "+" : "");
      }
      PrintLine("%s", line.c_str());
    });
    // The right click at the tile's middle, in window coordinates.
    const NSRect b = tile->bounds();
    const std::string stateBefore = HandedStateText();
    m_inMenu = true;
    area->onMenuPopup(tile, tile->convertPointToView({b.size.width / 2, b.size.height / 2}, nullptr));
    m_inMenu = false;
    reader->invalidate();
    platform::ProcessMainLoop().RunUntilIdle();
    if (!opened) PrintLine("menu %lld none", position);
    else PrintTiles(area);
    // An item that changed the window state (enlarge, a layout): shown as the window will.
    if (opened && HandedStateText() != stateBefore) {
      ApplyHandedState(area);
      PrintState();
      const auto& single = *area->view_SinglVideoWidget;
      if (single.userID == 0 || single.isHidden()) PrintLine("single -");
      else PrintLine("single %lld/%lld", (long long)single.userID, (long long)single.mediaID);
    }
    if (m_leaveAfterMenu) {
      m_leaveAfterMenu = false;
      Leave();
    }
  }

  void PickCommand(const std::string& rest) {
    auto area = VideoArea();
    std::vector<long long> args;
    if (!area || NSMenu::shownContextMenu() != area->menu_More) return PrintLine("FAIL pick: no tile menu is open");
    if (!Numbers(rest, &args) || args.empty() || args.size() > 2) return PrintLine("FAIL pick takes TAG [SUBTAG]: %s", rest.c_str());
    const long index = area->menu_More->indexOfItemWithTag(long(args[0]));
    auto item = area->menu_More->itemAtIndex(index);
    if (!item || item->isHidden() || !item->isEnabled()) return PrintLine("FAIL pick %s: no such item shown and enabled", rest.c_str());
    if (args.size() == 2) {
      auto submenu = item->submenu();
      const long subIndex = submenu ? submenu->indexOfItemWithTag(long(args[1])) : -1;
      auto subItem = submenu ? submenu->itemAtIndex(subIndex) : nullptr;
      if (!subItem || subItem->isHidden() || !subItem->isEnabled())
        return PrintLine("FAIL pick %s: no such item shown and enabled", rest.c_str());
      area->menu_More->chooseItemAtIndex(index);
      PrintLine("picked %s", rest.c_str());
      submenu->chooseItemAtIndex(subIndex);
      return;
    }
    if (item->hasSubmenu()) return PrintLine("FAIL pick %s: the item opens a submenu; pick TAG SUBTAG", rest.c_str());
    PrintLine("picked %s", rest.c_str());
    area->menu_More->chooseItemAtIndex(index);
  }

  void SingleInfo() {
    auto area = VideoArea();
    if (!area) return PrintLine("FAIL info: no video area");
    const auto& tile = *area->view_SinglVideoWidget;
    NSRect rect{};
    auto window = tile.window();
    if (tile.view_VideoParent && window && !tile.isHidden()) {
      rect = tile.view_VideoParent->convertRectToView(tile.view_VideoParent->bounds(), nullptr);
      rect.origin.y = window->frame().size.height - rect.origin.y - rect.size.height;
    }
    PrintLine("info single %ld %d %d %d %d %s", long(tile.state), int(rect.origin.x), int(rect.origin.y),
              int(rect.size.width), int(rect.size.height), tile.getVideoInfo().c_str());
  }

  void Columns() {
    auto ctrl = KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance() : nullptr;
    auto columns = ctrl ? ctrl->viewCtrl_LayoutForLCR : nullptr;
    if (!columns) return PrintLine("FAIL columns: no three-column container");
    auto root = columns->view_();
    std::string line = std::string("columns ") + (root->isHidden() ? "hidden" : "shown");
    for (const auto& pane : {columns->view_Left(), columns->view_Center(), columns->view_Right()}) {
      auto window = pane->window();
      NSRect rect = pane->convertRectToView(pane->bounds(), nullptr);
      if (window) rect.origin.y = window->frame().size.height - rect.origin.y - rect.size.height;
      char text[64];
      std::snprintf(text, sizeof text, " %d %d %d %d%s", int(rect.origin.x), int(rect.origin.y), int(rect.size.width),
                    int(rect.size.height), pane->isHidden() ? "h" : "");
      line += text;
    }
    PrintLine("%s", line.c_str());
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
    const size_t wanted = verb == "recv" || verb == "stop" || verb == "drag" || verb == "swap" ? 2 : 1;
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
    } else if (verb == "swap") {
      // As a drop: only onto a tile the layout shows.
      if (!position(args[0]) || !position(args[1]) || tiles[size_t(args[1])]->isHidden() ||
          !area->swapVideoItemsAndShare(args[0], args[1]))
        return PrintLine("FAIL swap %s: no such pair of shown tiles", rest.c_str());
    } else if (verb == "layout" || verb == "area-layout") {
      // A number past 32 bits would otherwise wrap onto another layout.
      if (args[0] < std::numeric_limits<int32_t>::min() || args[0] > std::numeric_limits<int32_t>::max() ||
          !area->splitDataDictionary.count(int32_t(args[0])))
        return PrintLine("FAIL %s %lld: no such layout", verb.c_str(), args[0]);
      if (verb == "area-layout") {
        // The video area's own layout in the window's place, the window state left as it is.
        area->setSplitAndWndState(int32_t(args[0]), KQWndMainFrameCtrl::instance()->MainframeWndState);
        return PrintTiles(area);
      }
      // The layout as a window state: the standard layout becomes the split-screen one.
      auto ctrl = KQWndMainFrameCtrl::instance();
      auto state = std::make_shared<RoomWndStateObj>();
      state->copy(*ctrl->MainframeWndState);
      if (state->layoutMode == 1) state->layoutMode = 3;
      state->splitArea->userData = int32_t(args[0]);
      ctrl->meetingRoomWndStateChanged(state);
      platform::ProcessMainLoop().RunUntilIdle();
      if (area->data_SplitScreenModel->splitType != args[0]) return PrintLine("FAIL layout %lld: no such layout", args[0]);
    }
    PrintTiles(area);
  }

  static void PrintTiles(const std::shared_ptr<KQViewVideoAreaCtrl>& area) {
    const auto& tiles = area->viewContainer_VideoItems;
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

  static std::string StateText(const KQWndMainFrameCtrl& ctrl) {
    const auto& s = ctrl.MainframeWndState;
    if (!s) return "state none";
    std::string ids;
    for (size_t i = 0; i < s->fullArea->idSet->count(); ++i) {
      auto id = std::dynamic_pointer_cast<NSNumber>(s->fullArea->idSet->objectAtIndex(i));
      ids += (i ? "," : "") + std::to_string(id ? id->intValue() : -1);
    }
    std::string list;
    for (size_t i = 0; i < s->splitArea->dataBlockList->count(); ++i) {
      auto e = std::dynamic_pointer_cast<DataBlockObj>(s->splitArea->dataBlockList->objectAtIndex(i));
      if (!e) continue;
      list += (list.empty() ? "" : ",") + std::to_string(e->dataID) + "/" + std::to_string(e->userData) + "@" +
              std::to_string(e->pos);
    }
    const auto& v = *s->fullDataBlock;
    return "state mode " + std::to_string(s->layoutMode) + " split " + std::to_string(s->splitArea->userData) +
           " full {" + ids + "} style " + std::to_string(s->fullArea->style) + " video " + std::to_string(v.dataType) +
           "/" + std::to_string(v.dataID) + "/" + std::to_string(v.userData) + "/" + std::to_string(v.pollStateID) +
           " list " + (list.empty() ? "-" : list) + " fullscreen " + (ctrl.isMainframeFullScreen() ? "YES" : "NO");
  }

  // Headless, a full-screen transition ends at once: nothing else would end it.
  static void SettleFullScreen(NSWindow& window) {
    platform::ProcessMainLoop().RunUntilIdle();
    if (!window.backend() && window.isInFullScreenTransition()) window.completeFullScreenTransition();
    platform::ProcessMainLoop().RunUntilIdle();
  }

  static void WindowStateCommand(const std::string& verb, const std::string& rest) {
    if (!KQWndMainFrameCtrl::bExistInstance() || !KQWndMainFrameCtrl::instance()->MainframeWndState)
      return PrintLine("FAIL %s: no meeting window", verb.c_str());
    auto ctrl = KQWndMainFrameCtrl::instance();
    auto window = ctrl->window();
    if (verb == "mode") {
      std::vector<long long> split;
      if (rest == "standard") ctrl->onStandardLayoutMenu();
      else if (rest == "train") ctrl->onTrainLayoutMenu();
      else if (rest.rfind("split ", 0) == 0 && Numbers(rest.substr(6), &split) && split.size() == 1 && split[0] > 0 &&
               split[0] <= 64 && VideoArea() && VideoArea()->splitDataDictionary.count(int32_t(split[0])))
        ctrl->onSplitScreenMenu(split[0]);
      else return PrintLine("FAIL mode takes standard, train or split N (a layout): %s", rest.c_str());
    } else if (verb == "full") {
      auto state = std::make_shared<RoomWndStateObj>();
      state->copy(*ctrl->MainframeWndState);
      state->fullArea->idSet->removeAllObjects();
      state->fullArea->style = 0;
      if (rest == "video") state->fullArea->idSet->addObject(NSNumber::numberWithInteger(2));
      else if (rest == "data") state->fullArea->idSet->addObject(NSNumber::numberWithInteger(1));
      else if (rest == "none") {
        state->fullDataBlock->dataType = 0;
        state->fullDataBlock->dataID = 0;
        state->fullDataBlock->userData = 0;
      } else return PrintLine("FAIL full takes video, data or none: %s", rest.c_str());
      ctrl->meetingRoomWndStateChanged(state);
    } else if (verb == "fullscreen") {
      if (auto zoom = window->standardWindowButton(NSWindowButton::kZoom)) zoom->performClick();
    } else if (verb == "escape") {
      window->sendEvent(*NSEvent::keyEvent(NSEventType::kKeyDown, 0, "\x1b", "\x1b", window));
    }
    if (verb != "state") SettleFullScreen(*window);
    PrintLine("%s", StateText(*ctrl).c_str());
  }

  static std::string ButtonText(const std::shared_ptr<KQImageStateButton>& button) {
    return !button || button->isHidden() ? "-" : std::to_string(button->int_State());
  }

  static void ChatCommand(const std::string& rest) {
    if (!KQWndMainFrameCtrl::bExistInstance()) return PrintLine("FAIL chat: no meeting window");
    auto panel = std::dynamic_pointer_cast<KQViewChatCtrl>(KQWndMainFrameCtrl::instance()->viewCtrl_Chat);
    if (!panel) return PrintLine("FAIL chat: no chat panel");
    const size_t space = rest.find(' ');
    const std::string to = rest.substr(0, space);
    const std::string text = space == std::string::npos ? "" : rest.substr(space + 1);
    long tag = 0;
    if (to != "all") {
      char* end = nullptr;
      tag = std::strtol(to.c_str(), &end, 10);
      if (to.empty() || *end != '\0' || tag <= 0) return PrintLine("FAIL chat takes all or a user id: %s", to.c_str());
    }
    if (!panel->popBtn_ChatUser->selectItemWithTag(tag)) return PrintLine("FAIL chat: no partner %ld", tag);
    panel->textView_Msg->setString("");
    panel->textView_Msg->insertText(text);
    const size_t bytes = panel->textView_Msg->stringValue().size();
    panel->btn_SendMsg->performClick();
    PrintLine("chat sent %zu to %ld", bytes, tag);
  }

  static void TranscriptCommand() {
    if (!KQWndMainFrameCtrl::bExistInstance()) return PrintLine("FAIL transcript: no meeting window");
    auto panel = std::dynamic_pointer_cast<KQViewChatCtrl>(KQWndMainFrameCtrl::instance()->viewCtrl_Chat);
    if (!panel) return PrintLine("FAIL transcript: no chat panel");
    std::vector<std::string> lines;
    std::istringstream text(panel->textView_Chat->stringValue());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    PrintLine("transcript %zu", lines.size());
    for (const std::string& line : lines) PrintLine("line %s", line.c_str());
  }

  static void StatusBarCommand(const std::string& verb, const std::string& rest) {
    if (!KQWndMainFrameCtrl::bExistInstance()) return PrintLine("FAIL %s: no meeting window", verb.c_str());
    auto bar = std::dynamic_pointer_cast<KQViewStatusBarCtrl>(KQWndMainFrameCtrl::instance()->viewCtrl_StatusBar);
    if (!bar) return PrintLine("FAIL %s: no status bar", verb.c_str());
    if (verb == "sliders")
      return PrintLine("sliders mic %d speaker %d", bar->slider_Micro->intValue(), bar->slider_Volume->intValue());
    if (verb == "net") {
      bar->updateNetState();
      return PrintLine("net %lld icon=%s tip=%s", static_cast<long long>(bar->int_NetState()), bar->netIconName().c_str(),
                       bar->isNoNetTipVisible() ? "shown" : "hidden");
    }
    char* end = nullptr;
    const long value = std::strtol(rest.c_str(), &end, 10);
    if (rest.empty() || *end != '\0' || value < 0 || value > 100)
      return PrintLine("FAIL %s takes a volume 0 to 100: %s", verb.c_str(), rest.c_str());
    const bool microphone = verb == "mic";
    auto& slider = microphone ? bar->slider_Micro : bar->slider_Volume;
    slider->setIntegerValue(value);
    slider->sendAction();
    PrintLine("%s %d state %ld", verb.c_str(), slider->intValue(),
              (microphone ? bar->imgBtn_Micro : bar->imgBtn_Volume)->buttonState());
  }

  static void MembersCommand() {
    if (!KQWndMainFrameCtrl::bExistInstance()) return PrintLine("FAIL members: no meeting window");
    auto panel =
        std::dynamic_pointer_cast<KQViewMeetingUserCtrl>(KQWndMainFrameCtrl::instance()->viewCtrl_MeetingUser);
    if (!panel) return PrintLine("FAIL members: no member panel");
    PrintLine("members all %zu active %zu request %zu", panel->tableData_AllUser().size(),
              panel->tableData_ActiveUser().size(), panel->tableData_ReqUser().size());
    PrintLine("members-rebuilt %llu", static_cast<unsigned long long>(panel->rebuildCount()));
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

  static std::shared_ptr<KQViewMeetingUserCtrl> MemberPanel() {
    if (!KQWndMainFrameCtrl::bExistInstance()) return nullptr;
    return std::dynamic_pointer_cast<KQViewMeetingUserCtrl>(KQWndMainFrameCtrl::instance()->viewCtrl_MeetingUser);
  }

  // usermenu USER, userpick USER TAG, rowbutton USER audio|video|request and
  // userinfo USER NICK MOBILE EMAIL ("-" for an empty value).
  static void MemberActionCommand(const std::string& verb, const std::string& rest) {
    auto panel = MemberPanel();
    if (!panel) return PrintLine("FAIL %s: no member panel", verb.c_str());
    std::istringstream words(rest);
    long long user = 0;
    RoomUserInfoObj record;
    if (!(words >> user) || user <= 0 || !members::readUser(uint64_t(user), &record))
      return PrintLine("FAIL %s: no participant %s", verb.c_str(), rest.c_str());
    if (verb == "usermenu" || verb == "userpick") {
      panel->resetMenu();
      panel->resetMenuWithItemUserInfo(record);
    }
    if (verb == "usermenu") {
      for (const auto& item : panel->menu_More->itemArray()) {
        if (item->isSeparatorItem()) continue;
        PrintLine("usermenu %lld %ld shown=%d enabled=%d ticked=%d %s", user, item->tag(), int(!item->isHidden()),
                  int(item->isEnabled()), int(item->state() == NSMenuItem::kStateOn), item->title().c_str());
      }
    } else if (verb == "userpick") {
      long tag = -1;
      words >> tag;
      auto item = panel->menu_More->itemWithTag(tag);
      if (!item || item->isHidden() || !item->isEnabled()) return PrintLine("FAIL userpick %lld %ld: not shown", user, tag);
      // An entry with a submenu only opens it.
      if (item->hasSubmenu()) return PrintLine("FAIL userpick %lld %ld: opens a submenu", user, tag);
      // The panel's view is in no window here: the entry goes to the panel as the
      // responder chain would take it there.
      panel->performAction(item->action(), item);
      PrintLine("userpick %lld %ld", user, tag);
    } else if (verb == "rowbutton") {
      std::string which;
      words >> which;
      auto button = KQImageStateButton::make(NSMakeRect(0, 0, 24, 24));
      button->setTag(long(user));
      const std::string action = which == "audio"     ? "onUserAudioBtnAction:"
                                 : which == "video"   ? "onUserVideoBtnAction:"
                                 : which == "request" ? "onUserRequestBtnAction:"
                                                      : "";
      if (action.empty()) return PrintLine("FAIL rowbutton: audio, video or request");
      panel->performAction(action, button);
      PrintLine("rowbutton %lld %s", user, which.c_str());
    } else {
      std::string nick, mobile, email;
      if (!(words >> nick >> mobile >> email)) return PrintLine("FAIL userinfo USER NICK MOBILE EMAIL");
      auto value = [](const std::string& word) { return word == "-" ? std::string() : word; };
      panel->showWndForUserInfo(record);
      // Disabled fields take no typing: nothing would be saved.
      if (!panel->edit_NickName->isEditable()) {
        panel->onUserInfoCancel(nullptr);
        return PrintLine("userinfo %lld read-only", user);
      }
      panel->edit_NickName->setStringValue(value(nick));
      panel->edit_Mobile->setStringValue(value(mobile));
      panel->edit_Email->setStringValue(value(email));
      panel->btn_Save->performClick();
      auto window = panel->wndCtrl_UserInfo->window();
      if (auto sheet = window->attachedSheet()) {
        PrintLine("userinfo %lld refused", user);
        // OK on the message, then Cancel.
        for (const auto& view : sheet->contentView()->subviews())
          if (auto ok = std::dynamic_pointer_cast<NSButton>(view)) ok->performClick();
        panel->onUserInfoCancel(nullptr);
      } else {
        PrintLine("userinfo %lld saved", user);
      }
    }
  }

  // Session end, rights and roles: the commands, and what of the meeting's end is on screen.
 public:
  bool SessionEndCommand(const std::string& verb, const std::string& rest) {
    if (verb != "rights" && verb != "chair" && verb != "speak" && verb != "present" && verb != "quit" &&
        verb != "notice-ok")
      return false;
    if (!KQWndMainFrameCtrl::bExistInstance()) return PrintLine("FAIL %s: no meeting window", verb.c_str()), true;
    auto ctrl = KQWndMainFrameCtrl::instance();
    if (verb == "rights") {
      const std::pair<const char*, std::weak_ptr<KQWidgetToolBarItem>> items[] = {
          {"speak", ctrl->toolbarItem_Speak},       {"video", ctrl->toolbarItem_Video},
          {"presenter", ctrl->toolbarItem_Main},    {"share", ctrl->toolbarItem_Share},
          {"recording", ctrl->toolbarItem_Recording}, {"cloud", ctrl->toolbarItem_CloudRecording},
          {"chat", ctrl->toolbarItem_Chat},         {"layout", ctrl->toolbarItem_WndLayout},
          {"vote", ctrl->toolbarItem_Vote},         {"invitation", ctrl->toolbarItem_Invitation},
          {"translation", ctrl->toolbarItem_Translation}, {"more", ctrl->toolbarItem_More},
          {"exit", ctrl->toolbarItem_Exit}};
      for (const auto& [name, weak] : items) {
        auto item = weak.lock();
        if (!item) continue;
        const NSRect at = item->convertRectToView(item->bounds(), nullptr);
        PrintLine("item %s images=%s text=\"%s\" enabled=%d at %d %d %d %d", name,
                  item->img_Normal() ? item->img_Normal()->name().c_str() : "-", item->str_Text().c_str(),
                  item->enable() ? 1 : 0, int(at.origin.x), int(at.origin.y), int(at.size.width), int(at.size.height));
      }
      if (auto menu = KQMainMenuController::instance()) {
        const auto& chair = menu->menuItem_ApplyChair;
        PrintLine("menu chair enabled=%d state=%ld title=\"%s\"", chair->isEnabled() ? 1 : 0, chair->state(),
                  chair->title().c_str());
      }
    } else if (verb == "chair") {
      const bool chair = ctrl->wnd_ChairPsd && !ctrl->wnd_ChairPsd->isVisible();
      ctrl->onApplyChair();
      if (chair && !ctrl->wnd_ChairPsd->isVisible()) return PrintLine("chair given up"), true;
      ctrl->edit_Psd->setStringValue(rest);
      ctrl->btn_OK->performClick();
      if (ctrl->wnd_ChairPsd->isVisible())
        PrintLine("chair refused %s", ctrl->lab_PsdErrorMsg->stringValue().c_str());
      else
        PrintLine("chair sent");
    } else if (verb == "speak") {
      ctrl->onApplySpeak();
    } else if (verb == "present") {
      ctrl->onApplyMain();
    } else if (verb == "quit") {
      ctrl->onQuit();
      auto exit = std::dynamic_pointer_cast<ExitWindowService>(ctrl->exitWindowController);
      if (!exit || !exit->window()->isVisible()) return PrintLine("FAIL quit: no exit window"), true;
      PrintLine("exit window shown");
      exit->controller()->leaveBtnAction();
      PrintLine("left by quit");
    } else if (verb == "notice-ok") {
      auto notice = ctrl->infoAlertWindowController;
      if (!notice || !notice->isWindowLoaded() || !notice->window()->isVisible()) return PrintLine("no notice"), true;
      notice->okBtnAction();
    }
    return true;
  }

  // Told once each change, also from inside a notice's modal session.
  void WatchSessionEnd() {
    if (!KQWndMainFrameCtrl::bExistInstance()) return;
    auto ctrl = KQWndMainFrameCtrl::instance();
    auto told = [this](const char* what, bool shown, const std::string& text) {
      std::string& last = m_told[what];
      const std::string now = shown ? text : "";
      if (now == last) return;
      last = now;
      if (shown) PrintLine("%s %s", what, text.c_str());
    };
    const bool kicked = ctrl->wnd_AlertMsg && ctrl->wnd_AlertMsg->isVisible();
    told("kick notice", kicked, kicked ? ctrl->lab_AlertMsg->stringValue() : "");
    told("kick button", kicked, kicked ? ctrl->btn_AlertOK->title() : "");
    auto notice = ctrl->infoAlertWindowController;
    const bool ended = notice && notice->isWindowLoaded() && notice->window()->isVisible();
    told("room notice", ended, ended ? notice->messageLab()->stringValue() : "");
    auto alert = ctrl->networkReconnectAlert;
    told("reconnecting", alert != nullptr, alert ? alert->informativeText() : "");
    const bool panel = ctrl->wnd_SheetMsg && ctrl->wnd_SheetMsg->isVisible();
    told("panel", panel, panel ? ctrl->Lab_SheetMsg->stringValue() : "");
  }

 private:
  std::map<std::string, std::string> m_told;
  static void CameraCommand(const std::string& rest) {
    if (!KQWndMainFrameCtrl::bExistInstance()) return PrintLine("FAIL camera: no meeting window");
    if (rest != "off" && rest != "on") return PrintLine("FAIL camera takes off or on: %s", rest.c_str());
    auto ctrl = KQWndMainFrameCtrl::instance();
    // An unchanged switch still runs the cameras through their state once.
    if (ctrl->isForbidCamera == (rest == "off")) ctrl->cameraStateChange();
    else ctrl->setIsForbidCamera(rest == "off");
    PrintLine("camera %s %zu", rest.c_str(), ctrl->videoDevices.size());
  }

  void WatchSignInAndCaption() {
    auto ctrl = KQWndMainFrameCtrl::instance();
    std::string signIn = "closed";
    if (ctrl->signInWindow && ctrl->signInWindow->isVisible()) {
      if (m_display && m_signIn == "closed") {
        ShowLive(ctrl->signInWindow);
        PrintLine("signin window 0x%lx", m_display->windowId(*ctrl->signInWindow));
      }
      if (auto button = ctrl->signInButton.lock()) signIn = button->title();
    }
    if (signIn != m_signIn) PrintLine("signin %s", signIn.c_str());
    m_signIn = signIn;
    std::string caption = "none";
    if (ctrl->subtitleView) {
      const NSRect f = ctrl->subtitleView->frame();
      const bool same = m_captionView.lock() == ctrl->subtitleView && f.size == m_captionFrame.size &&
                        f.origin.y == m_captionFrame.origin.y;
      caption = same ? m_caption : "" + std::to_string(int(f.origin.x)) + " " + std::to_string(int(f.origin.y)) + " " +
                                       std::to_string(int(f.size.width)) + " " + std::to_string(int(f.size.height));
      m_captionFrame = f;
    }
    m_captionView = ctrl->subtitleView;
    if (caption != m_caption) PrintLine("caption %s", caption.c_str());
    m_caption = caption;
  }

  std::string m_signIn = "closed";
  std::string m_caption = "none";
  std::weak_ptr<KQSubtitleView> m_captionView;
  NSRect m_captionFrame{};

  std::string m_pngDir;
  // Live: a window, its sheets and child windows get their window on the display when
  // first seen, once each.
  // True when it came on the display now.
  bool ShowLive(const std::shared_ptr<NSWindow>& window) {
    if (!m_display || !window) return false;
    std::erase_if(m_live, [](const std::weak_ptr<NSWindow>& seen) { return seen.expired(); });
    if (std::any_of(m_live.begin(), m_live.end(), [&](const auto& seen) { return seen.lock() == window; })) return false;
    m_live.push_back(window);
    m_display->attach(window);
    return true;
  }

  std::shared_ptr<X11Display> m_display;
  InputLines* m_input = nullptr;
  bool m_ended = false;
  bool m_leaveAfterMenu = false;
  bool m_inMenu = false;
  std::vector<std::weak_ptr<NSWindow>> m_live;
  testsupport::FakeComponents* m_kit = nullptr;  // the room's engines; outlives the object
  bool m_meetingShown = false;
  bool m_layoutRight = false;
  NSAlertRef m_alert;
};

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  std::vector<std::string> cameraColours;  // --virtual-camera, in camera order
  bool live = false, media = false, privateServer = false, systemAudio = false, screenShare = false,
       roomFiles = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--live") live = true;
    else if (arg == "--system-audio") systemAudio = true;
    else if (arg == "--private-server") privateServer = true;
    else if (arg == "--media") media = true;
    else if (arg == "--screen-share") screenShare = true;
    else if (arg == "--virtual-camera" && i + 1 < argc) cameraColours.push_back(argv[++i]);
    else if (arg == "--room-files") roomFiles = true;
    else if (arg.rfind("--", 0) == 0 && i + 1 < argc) options[arg.substr(2)] = argv[++i];
    else return Usage();
  }
  for (const auto& [name, value] : options)
    if (name != "config" && name != "data" && name != "link" && name != "room" && name != "user" && name != "presence" &&
        name != "room-password-file" && name != "png-dir" && name != "session-timeout" && name != "virtual-camera" &&
        name != "video-encoder" && name != "audio-devices" && name != "cameras")
      return Usage();
  int microphones = 1, speakers = 1;
  if (options.count("audio-devices") &&
      (std::sscanf(options["audio-devices"].c_str(), "%d,%d", &microphones, &speakers) != 2 || microphones < 0 ||
       speakers < 0 || microphones > 16 || speakers > 16))
    return Usage();
  int cameraCount = 1;
  if (options.count("cameras") && (std::sscanf(options["cameras"].c_str(), "%d", &cameraCount) != 1 ||
                                   cameraCount < 0 || cameraCount > 12))
    return Usage();
  if (options.count("video-encoder")) {
    const std::string& encoder = options["video-encoder"];
    if (encoder != "x264" && encoder != "openh264") return Usage();
    WVideo::CVideoCodecLoader::Instance().KeepOnlyH264EncoderForTesting(encoder == "x264" ? kImplX264 : kImplOpenH264);
  }
  uint32_t cameraColour = 0;
  const bool virtualCamera = !cameraColours.empty();
  std::vector<testsupport::VirtualCamera> virtualCameras;
  for (const std::string& colour : cameraColours) {
    if (virtualCameras.size() == 2 || !ParseColour(colour, &cameraColour)) return Usage();
    virtualCameras.push_back({"camera" + std::to_string(virtualCameras.size()), uint8_t(cameraColour >> 16),
                              uint8_t(cameraColour >> 8), uint8_t(cameraColour)});
  }
  const bool presence = options.count("presence") && !options.count("room");
  const long room = std::atol(options["room"].c_str());
  const long presenceUser = std::atol(options["user"].c_str());
  if (options["config"].empty() || options["data"].empty() || options["link"].empty() || options["user"].empty() ||
      (!presence && (room <= 0 || room > 0xFFFFFFFFL)) ||
      (presence && (options["presence"].empty() || presenceUser <= 0 || presenceUser > 0xFFFFFFFFL)) ||
      (!live && options["png-dir"].empty()))
    return Usage();
  std::string roomPassword;
  if (options.count("room-password-file") &&
      !tools::ReadPasswordFile(options["room-password-file"].c_str(), &roomPassword)) {
    std::fprintf(stderr, "meetingui: %s: cannot read the room password\n", options["room-password-file"].c_str());
    return 2;
  }

  SendUiLinesToLog();
  FrameSetStartupModules(kClientModules);
  testsupport::FakeComponents kit;  // the room's engines, registered before the framework starts
  kit.microphones.clear();
  kit.speakers.clear();
  for (int i = 0; i < microphones; ++i) kit.microphones.push_back(L"Microphone " + std::to_wstring(i));
  for (int i = 0; i < speakers; ++i) kit.speakers.push_back(L"Speaker " + std::to_wstring(i));
  kit.cameras.clear();
  for (int i = 0; i < cameraCount; ++i) kit.cameras.push_back(L"Camera " + std::to_wstring(i));
  kit.realMediaPath = media;
  kit.realVideoDevice = virtualCamera;
  kit.realScreenShare = screenShare;
  // Boards are the real whiteboard's, at the room's document server.
  kit.realWhiteBoard = true;
  kit.realFileManager = roomFiles;
  // Presence signs in at a real access point.
  kit.realAccessConnection = presence;
  // Outlives the core, whose video devices capture it.
  std::unique_ptr<testsupport::VirtualCameraFeed> cameraFeed;
  if (virtualCamera)
    cameraFeed = std::make_unique<testsupport::VirtualCameraFeed>(virtualCameras, kCameraWidth, kCameraHeight);
  // The system lists the kit's cameras too: with none listed the meeting window takes the
  // local camera's channel away, and a chair's video setting then finds no camera to use.
  platform::camera::VirtualCameras listedCameras;
  struct ListedCameras {
    bool installed = false;
    ~ListedCameras() {
      if (installed) platform::camera::SetCameraBackend(nullptr);
    }
  } listed;
  if (!virtualCamera && cameraCount > 0) {
    for (int i = 0; i < cameraCount; ++i)
      listedCameras.Add({"camera" + std::to_string(i), "Camera " + std::to_string(i), ""}, {});
    platform::camera::SetCameraBackend(&listedCameras);
    listed.installed = true;
  }
  // Live, a local recording records the display into an MP4.
  kit.realScreenRecorder = live;
  // The render manager's and the camera preview's pictures go to the tiles' native windows.
  if (media || virtualCamera) wvideo::InstallPlatformRender();
  // The fake kit's audio engine does not open the sound devices; the system volumes are
  // this computer's only when asked for.
  // The meeting window's status bar runs the volume watcher, as in the program.
  if (systemAudio) platform::audio::SetAudioBackend(std::make_shared<platform::audio::AlsaBackend>());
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
    home.setPostSteps(presence);
    UiServices::setHomeWindow(&home);
    MainFrameClass frames;
    frames.install();
    // The three columns and the recording tool item, as in the program.
    InstallDataAreaServices();
    // The remote member settings window and the system settings controller.
    InstallSystemSetWindows();
    // The preferences window of the main menu, as in the program.
    AppWindows::setPreferencesWindowMaker([] { return PreferencesWindowController::make(); });
    // The live picker is zenity; headless, share file answers the picker itself.
    NSOpenPanel::useZenity(live);
    if (privateServer) {
      // What a private server's entrance answer leaves behind.
      MeetingFrontService::instance()->setLoginType(1);
      FeatureManager::setLoginTypeFeature(false);
    }
    KQWndStartupRoomCtrl::setPeers(std::make_unique<testsupport::StartupFrontPeers>(
        [](NSInteger code, const std::string& text) {
          static std::string mode;
          const char* now = KQWndStartupRoomCtrl::instance()->isReconnectModel ? "reconnect" : "first";
          if (mode != now) PrintLine("start-up %s", now);
          mode = now;
          PrintLine("join %ld %s", long(code), text.c_str());
        }));
    KQWndStartupRoomCtrl::install();
    meetingui::InstallLanguageSheet();
    if (!presence && !testsupport::StartupFrontService::cacheRoomLogin(options["link"], uint32_t(room),
                                                                       options["user"], roomPassword)) {
      PrintLine("FAIL no core");
      return 1;
    }
    MeetingUi ui(options["png-dir"], display, &kit);
    // The application's main menu, which the meeting window's entries live in.
    auto mainMenu = KQMainMenuController::make();
    mainMenu->initInstance();
    InstallShellMenuServices();
    IStartupRoomWindow* startup = UiServices::startupRoomWindow();
    if (presence) {
      if (!meetingui::InstallCallWindows(options["presence"], uint32_t(presenceUser), options["link"],
                                         options["user"])) {
        PrintLine("FAIL no presence service");
        return 1;
      }
    } else {
      startup->setIsReconnectModel(false);
      startup->showKQWindow();
      startup->startupMeetingRoom();
    }
    std::signal(SIGTERM, Stop);
    std::signal(SIGINT, Stop);
    static InputLines* input = new InputLines;  // its reader may still be in a read when main ends
    platform::MainLoop& loop = platform::ProcessMainLoop();
    if (display) display->startPumping(10);
    ui.setInput(input);
    // The notices of the meeting's end run modal sessions that keep the main queue's timers
    // going: what they show, and the commands given meanwhile, are taken from here.
    // --session-timeout: each room session the core opens gets that time-out (its reconnect
    // limit follows from it), so a test can outlast the limit.
    const uint32_t sessionTimeout = uint32_t(std::strtoul(options["session-timeout"].c_str(), nullptr, 10));
    uint16_t timedSession = 0;
    auto watchEnd = NSTimer::scheduledTimer(100, true, [&ui, sessionTimeout, &timedSession](NSTimer&) {
      IConfDataContainer* container = IConfDataContainer::GetInstance();
      const uint16_t session = container ? container->GetMainSessionID() : 0;
      if (sessionTimeout && session && session != timedSession && container->GetSessionManager()) {
        timedSession = session;
        container->GetSessionManager()->SetSessionTimeout(session, sessionTimeout);
        PrintLine("session timeout %u", sessionTimeout);
      }
      ui.WatchSessionEnd();
      if (!NSApplication::shared()->modalWindow()) return;
      ui.ShowModalLive();
      std::string line;
      bool ended = false;
      while (input->Take(&line, &ended)) ui.Command(line);
    });
    auto stallTicks = NSTimer::scheduledTimer(10, true, [](NSTimer&) { NoteStallTick(); });
    for (bool going = true; going && !g_stop;) {
      loop.PumpFor(20);
      if (live) meetingui::FeedPlaybackMix(kit.Audio());
      ui.Watch();
      if (presence) meetingui::WatchCallWindows();
      going = ui.TakeCommands(*input);
    }
    watchEnd->invalidate();
    stallTicks->invalidate();
    if (presence) meetingui::UninstallCallWindows();
    KQMainMenuController::releaseInstance();
    if (g_stop) status = 1;
    loop.RunUntilIdle();
    KQWndStartupRoomCtrl::resetInstance();
    KQWndStartupRoomCtrl::setPeers(nullptr);
    UiServices::setHomeWindow(nullptr);
  }
  meetingui::ReleaseAudioPane();
  meetingui::UninstallLanguageSheet();
  core->exitRoom();
  core->releaseDataContainer();
  if (systemAudio) platform::audio::SetAudioBackend(nullptr);
  return status;
}
