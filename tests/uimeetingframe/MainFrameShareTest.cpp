// The meeting window's share, more and translation menus, the shares behind them
// (desktop hosting, whiteboard, picture, document, vote), the chat pop-out, and the local
// and cloud recording controls, over the scripted room and the recording neighbours.
// The rights requests are answered as the room server would (RolePermissionManager's
// reply entry); the screen-capture check reads an Xvfb of the suite's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "clientcommon/meetingcore/UserConfigRecords.h"
#include "clientcommon/meetingcore/TranslateEngine.h"
#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSImage.h"
#include "platform/foundation/NSBundle.h"
#include "platform/appkit/NSOpenPanel.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/TextSystem.h"
#include "platform/appkit/X11Backend.h"
#include "tests/support/PngPicture.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "platform/open_folder.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/ConfRecorderAdaptor.h"
#include "ui/bridges/adaptors/TranslateEngineAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/widgets/KQMenuCell.h"
#include "ui/foundation/widgets/KQMenuController.h"
#include "ui/foundation/widgets/KQSelMenuCell.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"

namespace sharemenus {
namespace {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;

// The ids are also written out as digits in some expected log lines, such as
// "Room.UserVNCState(4001,2)", so a new value here must be carried into those strings too.
constexpr uint32_t kLocal = 4001;
constexpr uint32_t kGuest = 4002;

// Used for failure messages: it indents each logged call and gives it a line, and an empty log
// yields an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

// Compares whole lines, so the arguments and their spacing must match the log exactly. Matching
// below takes a part of a line instead, for calls whose arguments vary or do not matter.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Keeps the log's order and its duplicates, so the size of the result counts the calls.
// "DataArea.newWB" finds one entry per board opened, whatever arguments follow the name.
std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& part) {
  std::vector<std::string> found;
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) found.push_back(line);
  return found;
}

// Falls back to the key itself when the lookup gives null, so a missing text shows up as a
// readable mismatch and not as a null access.
std::string TextOf(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// The room as the core keeps it after its login answer, with or without interpretation.
void SetMultiLanguageRoom(bool on) {
  // The current room is read first and written back with two fields changed, so what the login
  // answer put into the other fields stays. The container is reached through a singleton, which is
  // why tests that switch interpretation on switch it off again at their end.
  CConfDataContainer* container = ConfDataContainerAdaptor::getInstance()->container();
  RoomInfo room;
  container->GetRoomInfo(&room);
  room.dwRoomID = 88002;
  room.bEnableMultiLanguage = on ? 1 : 0;
  container->SetRoomInfo(room);
}

// The titles come in the order of the menu's cells, so comparing the result with a vector checks
// which cells are there and their order at once.
std::vector<std::string> Titles(const KQMenuController& menu) {
  std::vector<std::string> titles;
  for (const auto& row : menu.menuCells()) titles.push_back(row->textField()->stringValue());
  return titles;
}

// A file that cannot be opened reads as an empty string; callers wait for the file first, so that
// an empty result means empty output.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A program on PATH that records its arguments and working folder, one per line.
void WriteRecordingStub(const std::filesystem::path& folder, const char* name, const std::filesystem::path& out,
                        const std::string& extra = "") {
  // The script writes to "<out>.tmp" and renames it afterwards, so a reader that polls for the
  // final name never meets a half-written file. Both paths stand in single quotes inside the
  // script and must not contain one themselves. The extra text is appended as further shell lines
  // that run after the rename.
  std::filesystem::create_directories(folder);
  const auto path = folder / name;
  // The stream is a temporary and closes at the end of this statement. That matters because Linux
  // refuses to execute a file that is still open for writing.
  std::ofstream(path) << "#!/bin/sh\n{ printf 'cwd=%s\\n' \"$PWD\"; for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done; } > '"
                      << out.string() << ".tmp'\nmv '" << out.string() << ".tmp' '" << out.string() << "'\n"
                      << extra;
  // A file made by a stream has no execute bit, and a PATH search passes over files that cannot be
  // executed.
  chmod(path.c_str(), 0755);
}

// Polls up to 500 times with 20 ms between, about 10 s in all, and returns early once the file is
// there. It sleeps in real time, because the program it waits for is a separate process that knows
// nothing of the run loop's virtual clock.
bool WaitForFile(const std::filesystem::path& path) {
  for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return std::filesystem::exists(path);
}

// Puts a folder in front of PATH for the length of a scope. The destructor restores the old value
// even when an ASSERT leaves the test early, so a stub cannot stay visible to later tests.
class PathPrefix {
 public:
  // The old entries are kept behind the new folder because the stub script itself still needs mv
  // from them. An unset PATH is taken as an empty string, since constructing a string from null is
  // undefined.
  explicit PathPrefix(const std::string& folder) : m_saved(std::getenv("PATH") ? std::getenv("PATH") : "") {
    setenv("PATH", (folder + ":" + m_saved).c_str(), 1);
  }
  ~PathPrefix() { setenv("PATH", m_saved.c_str(), 1); }

 private:
  std::string m_saved;
};

// The chat panel as the pop-out moves it: its area is its view.
class PopChatPanel final : public IChatPanel {
 public:
  std::shared_ptr<NSView> view() override { return area; }
  void restoreFromPopWindow() override {
    // The count lets a test tell that a restore reached the panel, and how often; taking the area
    // out of its superview is what empties the pop-out.
    ++restored;
    area->removeFromSuperview();
  }
  std::shared_ptr<NSView> area = NSView::make(NSMakeRect(0, 0, 200, 300));
  int restored = 0;
};

// A recorder that records when asked, writing its calls into a log.
class LoggingRecorder final : public IConfRecorder {
 public:
  // The log is borrowed, not owned, and has to outlive the recorder. Pause and resume only write
  // to it and leave the state as it was.
  explicit LoggingRecorder(std::vector<std::string>* log) : m_log(log) {}
  int32_t StartRecord() override {
    // The call is logged before it is decided, so a refused start also leaves a line. With
    // startsLeft at 1 the first call returns 1 and lowers the count to 0, and the next returns 0
    // with the state untouched; at -1 neither branch applies and every start is granted.
    m_log->push_back("Recorder.StartRecord()");
    if (startsLeft == 0) return 0;
    if (startsLeft > 0) --startsLeft;
    m_state = 2;
    return 1;
  }
  void StopRecord() override {
    m_log->push_back("Recorder.StopRecord()");
    m_state = 0;
  }
  void PauseRecord() override { m_log->push_back("Recorder.PauseRecord()"); }
  void ResumeRecord() override { m_log->push_back("Recorder.ResumeRecord()"); }
  uint32_t GetRecordState() override { return m_state; }
  void Reserved1() override {}
  void SetLocalAudioState(bool) override {}
  void Reserved2() override {}
  bool UpdateRecordStream(uint32_t, uint8_t, uint8_t, bool, uint32_t) override { return true; }
  std::string GetRecordFilePath() override { return std::string(); }
  uint64_t GetRecordTime() override { return 0; }
  void SetMixFlag(bool) override {}
  // Starts still granted; negative: all of them.
  int startsLeft = -1;

 private:
  std::vector<std::string>* m_log;
  uint32_t m_state = 0;
};

// Base of the window tests. A test calls UseRoom, then PrivateLogin if it needs it, then Enter,
// and works on the controller that Enter returns. Rows of a table repeat that sequence and destroy
// the frame between them, since the menus' cells are decided at set-up.
class ShareFrame : public ::testing::Test {
 protected:
  // The menus measure their titles: fixed metrics, no fontconfig (its caches outlive the
  // program under the leak checker).
  static void SetUpTestSuite() {
    // The X server is started once per suite and not per test. ShareLive and RecordFrame inherit
    // this function, so each of those suites starts its own server and deletes it in the matching
    // tear-down before the next one begins.
    NSRunLoop::useVirtualClock();
    TextSystem::useFixedMetrics();
    xvfb = new testsupport::XvfbServer("1024x768x24");
  }
  static void TearDownTestSuite() {
    delete xvfb;
    xvfb = nullptr;
    TextSystem::usePango();
  }

  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test goes on with an empty
    // display name.
    ASSERT_FALSE(xvfb->display().empty()) << "Xvfb did not start";
    // Set anew for each test because TearDown removes it. The screen-capture check depends on this
    // variable: tests simulate a refusal by unsetting it around a single call.
    setenv("DISPLAY", xvfb->display().c_str(), 1);
    NSUserDefaults::resetStandardUserDefaults();
    frames.install();
  }

  void TearDown() override {
    // The chat maker goes first, as it may hold objects of the test body. The frame, the login
    // window and the waiting rights requests follow, and only then is the main loop drained, so
    // queued work runs with those gone. The room and the fake services are members and still exist
    // at that point, because gtest destroys the fixture after TearDown.
    MeetingPanelFactory::setChatMaker(nullptr);
    KQWndMainFrameCtrl::destroyMainFrame();
    KQWndLoginCtrl::resetInstance();
    RolePermissionManager::shared().clearOperateRights();
    platform::ProcessMainLoop().RunUntilIdle();
    NSUserDefaults::resetStandardUserDefaults();
    unsetenv("DISPLAY");
  }

  // The local user's role holds these permissions; the chair has bUserRight 3.
  void UseRoom(const std::set<std::string>& permissions, uint8_t right = 2) {
    // The old room is destroyed before the next is built; assigning directly would construct the
    // new one while the old still existed and run the old destructor last. Pointers taken from the
    // previous room's container do not survive this call.
    room.reset();
    // All three participants share the role "attendee", so the permissions given here and the
    // later changes made by Grant apply to that one role. The terminal differs from the guest in
    // its 16 where the guest has 1, which is what the stopVncHost test relies on.
    room = std::make_unique<ScriptedMeetingRoom>(
        std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", right, 0, 1, {}},
                                         {kGuest, "guest", "attendee", 1, 0, 1, {}},
                                         {kTerminal, "terminal", "attendee", 1, 0, 16, {}}},
        testsupport::ScriptedRoles{{"attendee", permissions}});
  }
  void Grant(const char* permission, bool add) {
    // Changes the engine and then resets the manager's adaptor. The tests follow it with
    // permissionUpdateShareMenu or OnRolePermissionNotify when they want the window to react, and
    // leave those out when they want to see an open menu with outdated rights.
    room->container().GetRolePermissionEngine()->UpdateRolePermissionByName("attendee", permission, add);
    RolePermissionManager::shared().resetAdaptor();
  }
  // Has to come before Enter, because the choice between the document and the pictures cell is
  // made while the window is set up. Resetting the user defaults takes the setting away again.
  void PrivateLogin() { NSUserDefaults::standardUserDefaults().setInteger(1, "privateNetworkLogin"); }

  std::shared_ptr<KQWndMainFrameCtrl> Enter() {
    // Needs a room from UseRoom, which is dereferenced just below. The order counts: the record
    // folder and the logging recorder are in place before the window shows and the meeting starts,
    // so nothing in the start sequence meets the default recorder or folder.
    frames.instanceAndInitAction();
    RecordParam param;
    // The record settings are read, changed in one field and written back, so the others keep
    // their values. The path lies under the temporary home, which keeps recordings out of the
    // user's real folders.
    IConfConfig* config = room->container().GetConfConfig();
    config->ReadRecordParam(&param);
    param.strRecordPath = (std::filesystem::path(home.path()) / "Records").string();
    config->WriteRecordParam(param);
    // The adaptor receives a plain pointer to the fixture's recorder, so the fixture keeps
    // ownership and can change startsLeft in the middle of a test.
    KQWndMainFrameCtrl::instance()->confRecorder = std::make_shared<ConfRecorderAdaptor>(&recorder, config);
    frames.showKQWindow();
    frames.startMeetingRoom();
    frames.openCameraAndMicrophoneIfNeed();
    platform::ProcessMainLoop().RunUntilIdle();
    auto ctrl = KQWndMainFrameCtrl::instance();
    // Entering a meeting makes calls of its own. Emptying the three logs after the loop is idle
    // means that a test sees just the calls it causes, and can compare a whole log with a short
    // list.
    room->ClearCalls();
    services.log.clear();
    recorded.clear();
    return ctrl;
  }

  // The room server's reply to the waiting request of that kind; user: the holder.
  void Answer(int32_t operate, int32_t rights, uint32_t user, int64_t result = 0) {
    // Result 0 with the local user as holder grants the request. The tests refuse one with result
    // 1 and the guest as holder. The loop is run afterwards so that work the reply has queued is
    // done before the caller checks anything.
    auto reply = std::make_shared<OperateRightsDataObj>();
    reply->operate = operate;
    reply->rights = rights;
    reply->user = user;
    RolePermissionManager::shared().OnOperateRightsWithResult(result, reply);
    platform::ProcessMainLoop().RunUntilIdle();
  }
  // The share right, then the layout right held by the guest: the share goes on.
  void GrantShare(int32_t rights) {
    // The order follows the two requests: the share right is answered first and the layout right
    // after it. The number passed in is 4 for a desktop share and 6 for a whiteboard or a picture;
    // it must match the request that is waiting.
    Answer(1, rights, kLocal);
    Answer(4, 1, kGuest);
  }
  // Requests not yet answered. It is 1 right after a new whiteboard is asked for, and 0 after a
  // document is chosen, which shows that no right was requested.
  size_t Pending() const { return RolePermissionManager::shared().operateRights().size(); }

  static constexpr uint32_t kTerminal = 4003;
  static testsupport::XvfbServer* xvfb;
  // Members are destroyed in reverse order, so the temporary home outlives the services, the
  // frame, the room and the recorder. The recorder comes last because its initialiser takes the
  // address of the log declared before it.
  testsupport::TempHome home;
  testsupport::FakeMeetingServices services;
  MainFrameClass frames;
  std::unique_ptr<ScriptedMeetingRoom> room;
  std::vector<std::string> recorded;
  LoggingRecorder recorder{&recorded};
};

testsupport::XvfbServer* ShareFrame::xvfb = nullptr;

// Every picture and text the menus and the recording controls name resolves, in both tables.
TEST(ShareArtwork, EveryNamedPictureAndKeyIsFound) {
  // Needs no window and no display, so it is a plain TEST. The list grows to 15 names: five
  // written out, two for each of the three stems, and one for each of the four states.
  std::vector<std::string> names = {"menu_sel", "img-toolbar-stopRecord2", "img-toolbar-stopRecord2-hot",
                                    "img-toolbar-stopRecord2-press", "img-toolbar-stopRecord2-disable"};
  for (const char* stem : {"sharemenu_whiteboard", "sharemenu_doc", "sharemenu_screen"}) {
    names.push_back(stem);
    names.push_back(std::string(stem) + "_sel");
  }
  for (const char* state : {"-normal", "-hot", "-press", "-disable"}) names.push_back(std::string("img-toolbar-record2") + state);
  for (const auto& name : names) EXPECT_TRUE(NSImage::imageNamed(name)) << name;
  const std::vector<std::string> keys = {
      "mainmenu_MenuItem_WhiteBoard", "mainmenu_MenuItem_document", "mainmenu_MenuItem_pictures",
      "mainmenu_MenuItem_DesktopShare", "EndMeeting", "ElectronicVoting", "MainToolMoreGiveupChair",
      "mainmenu_MenuItem_ApplyChair", "mainmenu_MenuItem_SystemSet", "mainframeWnd_btn_Ok", "mainmenu_MenuItem_StopShare",
      "mainmenu_MenuItem_StartCloudRecord", "mainmenu_MenuItem_StopCloudRecord", "recore_Over", "recore_Cancel",
      "recore_Open", "CloudRecordComplete", "Common_String_Ok", "MeetingInsideNotPermissionTip",
      "mainframeWnd_ChatWnd_Title"};
  const std::string resources = NSBundle::mainBundle()->resourcePath();
  for (const char* language : {"en", "zh-Hans"}) {
    auto table = NSBundle::bundleWithPath(resources + "/" + language + ".lproj");
    ASSERT_TRUE(table) << language;
    for (const auto& key : keys) {
      // A lookup that finds nothing returns the key when the default is empty, so a text equal to
      // its key counts as missing. Reading each language's own bundle keeps one table from
      // covering a gap in the other.
      auto text = table->localizedString(key, "", "KQCommonString");
      EXPECT_TRUE(text && text->utf8() != key && !text->utf8().empty()) << language << " " << key;
    }
  }
}

TEST_F(ShareFrame, TheShareMenuHoldsTheCellsOfTheRightsAtSetUpAndOnlyThose) {
  // The row "private server" has the same permissions as "both". Only the middle cell differs:
  // pictures takes the place of the document, and the order stays.
  struct Row {
    const char* name;
    std::set<std::string> permissions;
    bool privateLogin;
    std::vector<std::string> cells;
  } const rows[] = {
      {"nothing", {}, false, {}},
      {"whiteboard", {"Whiteboard"}, false, {"mainmenu_MenuItem_WhiteBoard", "mainmenu_MenuItem_document"}},
      {"screen", {"Appshare"}, false, {"mainmenu_MenuItem_DesktopShare"}},
      {"both", {"Whiteboard", "Appshare"}, false,
       {"mainmenu_MenuItem_WhiteBoard", "mainmenu_MenuItem_document", "mainmenu_MenuItem_DesktopShare"}},
      {"private server", {"Whiteboard", "Appshare"}, true,
       {"mainmenu_MenuItem_WhiteBoard", "mainmenu_MenuItem_pictures", "mainmenu_MenuItem_DesktopShare"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseRoom(row.permissions);
    if (row.privateLogin) PrivateLogin();
    auto ctrl = Enter();
    std::vector<std::string> expected;
    for (const std::string& key : row.cells) expected.push_back(TextOf(key.c_str()));
    ASSERT_TRUE(ctrl->shareMenu);
    EXPECT_EQ(Titles(*ctrl->shareMenu), expected);
    // The pointer follows the Whiteboard permission and not the kind of login: it is also set in
    // the private row, where the titles show the pictures text at that position.
    EXPECT_EQ(ctrl->docShare != nullptr, row.permissions.count("Whiteboard") == 1) << "the document cell exists only then";
    // The next row needs a window built from its own rights, and the defaults are reset so that a
    // private login does not reach it.
    KQWndMainFrameCtrl::destroyMainFrame();
    NSUserDefaults::resetStandardUserDefaults();
  }
}

TEST_F(ShareFrame, PermissionChangesFollowTheRightsOnlyWhenAllThreeCellsExist) {
  // Without Whiteboard at set-up there is no document cell: later grants change nothing.
  UseRoom({});
  auto ctrl = Enter();
  // Grants both rights after set-up and asks for an update explicitly. The menu stays empty, which
  // sets this part apart from the next one, where the cells existed from the start.
  Grant("Whiteboard", true);
  Grant("Appshare", true);
  ctrl->permissionUpdateShareMenu();
  EXPECT_TRUE(ctrl->shareMenu->menuCells().empty());
  KQWndMainFrameCtrl::destroyMainFrame();

  // On a public login every cell follows.
  UseRoom({"Whiteboard", "Appshare"});
  ctrl = Enter();
  // Taking both rights away empties the menu, and giving one back returns just its own cell. This
  // shows that an update works in both directions and for each right alone.
  Grant("Appshare", false);
  Grant("Whiteboard", false);
  ctrl->permissionUpdateShareMenu();
  EXPECT_TRUE(ctrl->shareMenu->menuCells().empty());
  Grant("Appshare", true);
  ctrl->permissionUpdateShareMenu();
  EXPECT_EQ(Titles(*ctrl->shareMenu), std::vector<std::string>{TextOf("mainmenu_MenuItem_DesktopShare")});
  KQWndMainFrameCtrl::destroyMainFrame();

  // On a private server the pictures cell stays whatever the rights say.
  UseRoom({"Whiteboard", "Appshare"});
  PrivateLogin();
  ctrl = Enter();
  // With Whiteboard gone the whiteboard cell disappears, while pictures and desktop remain. On a
  // public login the same change also removes the document cell.
  Grant("Whiteboard", false);
  ctrl->permissionUpdateShareMenu();
  EXPECT_EQ(Titles(*ctrl->shareMenu),
            (std::vector<std::string>{TextOf("mainmenu_MenuItem_pictures"), TextOf("mainmenu_MenuItem_DesktopShare")}));
}

TEST_F(ShareFrame, ThePickerOffersImagesOnAPrivateServerAndDocumentsTooOnAPublicLogin) {
  for (bool privateLogin : {false, true}) {
    SCOPED_TRACE(privateLogin ? "private" : "public");
    UseRoom({"Whiteboard", "CreateWhiteboard"});
    if (privateLogin) PrivateLogin();
    auto ctrl = Enter();
    // The picker opens because CreateWhiteboard is granted; Whiteboard alone is not enough, as a
    // later test shows.
    ctrl->onDocumentShare();
    ASSERT_TRUE(ctrl->docPanel);
    EXPECT_EQ(ctrl->docPanel->allowedFileTypes(), privateLogin ? services.fileModel.allowedImg() : services.fileModel.allowedFiles());
    // The list of types is no hard limit: other files can still be chosen, so the kind has to be
    // checked again after the choice.
    EXPECT_TRUE(ctrl->docPanel->allowsOtherFileTypes());
    EXPECT_EQ(NSOpenPanel::shownPanel(), ctrl->docPanel) << "the picker is modeless and waits";
    // The panel is modeless and would still be the shown one in the next pass, so it is closed
    // before the window goes.
    ctrl->docPanel->cancelChoice();
    KQWndMainFrameCtrl::destroyMainFrame();
    NSUserDefaults::resetStandardUserDefaults();
  }
}

TEST_F(ShareFrame, TheMoreMenuHoldsTheCellsOfTheRightsAndHangsByItsCount) {
  struct Row {
    const char* name;
    std::set<std::string> permissions;
    bool fullScreenBelow;
    size_t cells;
    // With an item whose lower edge is at y 600 and a menu 100 high, factor 0.8 puts the menu's
    // origin at 680, factor 0.5 at 650, and -1 at 500, just below the item. Two cells give 0.8,
    // three or four give 0.5.
    double factor;  // of the height above the item; -1: below it
  } const rows[] = {
      {"chair and settings", {}, false, 2, 0.8},
      {"and the vote", {"Voteshare"}, false, 3, 0.5},
      {"and ending", {"Voteshare", "CloseMeeting"}, false, 4, 0.5},
      {"full screen, toolbar at the area's height", {}, true, 2, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseRoom(row.permissions);
    auto ctrl = Enter();
    auto w = ctrl->window();
    if (row.fullScreenBelow) {
      // The style bit is set directly, so the window counts as full screen without a transition.
      // The toolbar is then moved to the height of the main area, since the menu hangs below the
      // item when both conditions hold.
      w->setStyleMask(w->styleMask() | NSWindowStyleMaskFullScreen);
      NSRect bar = ctrl->toolBar_Main->frame();
      bar.origin.y = ctrl->view_MainFrameArea->frame().size.height;
      ctrl->toolBar_Main->setFrame(bar);
    }
    ctrl->showMoreMenu();
    ASSERT_TRUE(ctrl->moreMenu);
    ASSERT_EQ(ctrl->moreMenu->menuCells().size(), row.cells);
    auto titles = Titles(*ctrl->moreMenu);
    // The settings and the chair cell are the last two in every row. The vote and the ending cell
    // are placed before them, which is why the check counts from the end.
    EXPECT_EQ(titles.back(), TextOf("mainmenu_MenuItem_SystemSet"));
    EXPECT_EQ(titles[titles.size() - 2], TextOf("mainmenu_MenuItem_ApplyChair"));
    auto menuWindow = ctrl->moreMenu->window();
    ASSERT_TRUE(menuWindow && menuWindow->isVisible());
    EXPECT_EQ(menuWindow->parentWindow(), w);
    auto item = ctrl->toolbarItem_More.lock();
    // The item's frame is in toolbar coordinates. It is converted to the window's, with nullptr
    // standing for the window itself, and then to the screen's, where the menu's frame can be
    // compared with it.
    const NSRect r = w->convertRectToScreen(ctrl->toolBar_Main->convertRectToView(item->frame(), nullptr));
    const NSRect m = menuWindow->frame();
    // The menu is centred on the item's left edge and moved 6 points further left: an item at x
    // 300 and a menu 120 wide give 300 - 60 - 6 = 234.
    EXPECT_DOUBLE_EQ(m.origin.x, r.origin.x - m.size.width * 0.5 - 6);
    EXPECT_DOUBLE_EQ(m.origin.y, row.factor < 0 ? r.origin.y - m.size.height : r.origin.y + m.size.height * row.factor);
    KQWndMainFrameCtrl::destroyMainFrame();
  }
}

TEST_F(ShareFrame, TheChairSeesTheGiveUpTitleAndTheShareMenuHangsBelowItsItem) {
  // A right of 3 makes the local user the chair, so the same cell that offers applying in the
  // other tests offers giving up here. The share menu differs from the more menu in position: its
  // left edge is the item's and it hangs directly below.
  UseRoom({"Whiteboard"}, 3);
  auto ctrl = Enter();
  ctrl->showMoreMenu();
  EXPECT_EQ(ctrl->applyAdmin->textField()->stringValue(), TextOf("MainToolMoreGiveupChair"));
  ctrl->showShareMenu();
  auto w = ctrl->window();
  const NSRect r = w->convertRectToScreen(ctrl->toolBar_Main->convertRectToView(ctrl->toolbarItem_Share.lock()->frame(), nullptr));
  const NSRect m = ctrl->shareMenu->window()->frame();
  EXPECT_DOUBLE_EQ(m.origin.x, r.origin.x);
  EXPECT_DOUBLE_EQ(m.origin.y, r.origin.y - m.size.height);
}

TEST_F(ShareFrame, TheTranslationMenuTicksTheLocalLanguageAndAChoiceWritesItAndCloses) {
  UseRoom({});
  TranslateEngine engine;
  // The two entries name Chinese twice, but the expected list has three languages, so each one
  // gets a single cell.
  engine.SetTranslateMap({{kGuest, {"zh", "Chinese"}, {"en", "English"}}, {kTerminal, {"zh", "Chinese"}, {"fr", "French"}}}, true);
  auto ctrl = Enter();
  SetMultiLanguageRoom(true);
  auto users = ConfDataContainerAdaptor::getInstance()->userMgr;
  // The user manager fills the object passed in and takes changes back through modifyUser.
  // Changing the object alone would not reach the menu, and after a choice it has to be read again
  // to see the new language.
  auto local = std::make_shared<RoomUserInfoObj>();
  users->getLocalUser(local.get());
  local->strLanguage = NSMutableString::make("en");
  users->modifyUser(kLocal, local.get());
  ctrl->translateEngine = std::make_shared<TranslateEngineAdaptor>([&engine] { return &engine; }, users, nullptr);
  ctrl->showTranslationMenu();
  ASSERT_TRUE(ctrl->TranslationMenu);
  // One cell per language of the engine, in the engine's order; the local one ticked.
  std::vector<std::string> engineOrder;
  // The expected order is taken from the engine and not written out, so the test does not fix the
  // engine's own sorting.
  for (const auto& language : engine.GetLanguageList()) engineOrder.push_back(language.lan_desc);
  ASSERT_EQ(engineOrder.size(), 3u);
  EXPECT_EQ(Titles(*ctrl->TranslationMenu), engineOrder);
  // Searches the menu again on each call, because a cell held from before could belong to an
  // earlier opening. It returns null when no title matches or the cell is of another type.
  auto cellOf = [&ctrl](const std::string& title) {
    for (const auto& row : ctrl->TranslationMenu->menuCells())
      if (row->textField()->stringValue() == title) return std::dynamic_pointer_cast<KQSelMenuCell>(row);
    return std::shared_ptr<KQSelMenuCell>();
  };
  for (const char* title : {"Chinese", "English", "French"})
    EXPECT_EQ(cellOf(title)->isSelect(), std::string(title) == "English") << title;
  ASSERT_TRUE(ctrl->TranslationMenu->window()->isVisible());
  // The click goes straight to the cell, bypassing hit testing in the window, so the menu's
  // position on the screen plays no part.
  cellOf("French")->mouseDown(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, NSPoint{5, 5}, 0, 1, nullptr));
  users->getLocalUser(local.get());
  EXPECT_EQ(local->strLanguage->utf8(), "fr");
  EXPECT_FALSE(ctrl->TranslationMenu->window()->isVisible()) << "a choice closes the menu";
  // Opening the menu again shows that the ticks follow the stored language: French is now ticked
  // and English no longer is.
  ctrl->showTranslationMenu();
  EXPECT_TRUE(cellOf("French")->isSelect());
  EXPECT_FALSE(cellOf("English")->isSelect());
  SetMultiLanguageRoom(false);
}

// Pictures of the three menus as they open (CORVA_PICTURE_DIR keeps them).
TEST_F(ShareFrame, PicturesOfTheThreeMenus) {
  // Real text drawing is needed for the pictures, while the rest of the suite runs on fixed
  // metrics. As a scoped object it switches back even when an ASSERT ends the test early.
  struct PangoText {
    PangoText() { TextSystem::usePango(); }
    ~PangoText() { TextSystem::useFixedMetrics(); }
  } text;
  UseRoom({"Whiteboard", "Appshare", "Voteshare", "CloseMeeting"});
  TranslateEngine engine;
  engine.SetTranslateMap({{kGuest, {"zh", "Chinese"}, {"en", "English"}}}, true);
  auto ctrl = Enter();
  SetMultiLanguageRoom(true);
  ctrl->translateEngine = std::make_shared<TranslateEngineAdaptor>([&engine] { return &engine; },
                                                                   ConfDataContainerAdaptor::getInstance()->userMgr, nullptr);
  ctrl->showShareMenu();
  ctrl->showMoreMenu();
  ctrl->showTranslationMenu();
  testsupport::TempDir dir;
  const char* keep = std::getenv("CORVA_PICTURE_DIR");
  // Without the variable the pictures go into the temporary folder and disappear with it at the
  // end of the test.
  const std::string folder = keep ? keep : dir.path();
  const std::pair<const char*, std::shared_ptr<KQMenuController>> menus[] = {
      {"share-menu", ctrl->shareMenu}, {"more-menu", ctrl->moreMenu}, {"translation-menu", ctrl->TranslationMenu}};
  for (const auto& [name, menu] : menus) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(menu && menu->window());
    const std::string path = folder + "/" + name + ".png";
    ASSERT_TRUE(Renderer::writePNG(*menu->window(), path));
    testsupport::PngPicture png(path);
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png.width(), int(KQMenuController::kWidth));
    // A lower bound only: the menu has to hold its rows at their pitch, and may be higher through
    // lines or margins.
    EXPECT_GE(png.height(), int(menu->menuCells().size() * KQMenuController::kRowPitch));
  }
  SetMultiLanguageRoom(false);
}

// The menus, the local completion window and the chat pop-out mapped on the suite's Xvfb
// and read back from the screen with xwd: each shows at its size with its texts drawn.
class ShareLive : public ShareFrame {
 protected:
  using Png = testsupport::PngPicture;

  // The window as the screen shows it, read until it has `ink` drawn pixels or 20 s pass.
  std::unique_ptr<Png> Live(const std::shared_ptr<NSWindow>& window, const std::string& name, int ink) {
    // A titled window's X window holds its title bar too, unless the stand-in leaves it
    // to the window manager: either size is the window's.
    const NSSize size = window->frame().size, content = window->contentView()->frame().size;
    // A menu's height has half a point (its halving line): the X window rounds it.
    auto sized = [&](const Png& png) {
      // For a frame 322 high with a content of 300, a picture of either height passes. A menu 75.5
      // high accepts 75 as well as 76, since both are less than one point away.
      return std::abs(png.width() - size.width) < 1 &&
             (std::abs(png.height() - size.height) < 1 || std::abs(png.height() - content.height) < 1);
    };
    // Both conditions must hold for a reading to count: the size shows that the window is mapped
    // as it should be, and the ink shows that its texts have been drawn and not just its
    // background.
    return gallerycapture::ReadLiveWindow(*display, xvfb->display(), window, folder + "/live-" + name + ".png",
                                          dir.path(), sized, [&](const Png& png) { return Ink(png) >= ink; });
  }
  // Pixels apart from the colour of the top-left corner.
  static int Ink(const Png& png) {
    // The corner pixel stands for the background, and the threshold of 60 leaves out faint shades
    // near it. Each comparison adds 0 or 1 to the count.
    const uint32_t background = png.at(0, 0);
    int n = 0;
    for (int y = 0; y < png.height(); ++y)
      for (int x = 0; x < png.width(); ++x) n += testsupport::ChannelDistance(png.at(x, y), background) > 60;
    return n;
  }

  // The order of these members matters, as the folder's initialiser may use the temporary
  // directory. The display is opened while the fixture is constructed, before SetUp sets DISPLAY,
  // so it takes the server's name directly.
  testsupport::TempDir dir;
  const std::string folder = std::getenv("CORVA_PICTURE_DIR") ? std::getenv("CORVA_PICTURE_DIR") : dir.path();
  std::shared_ptr<X11Display> display = X11Display::open(xvfb->display());
};

TEST_F(ShareLive, TheMenusTheCompletionWindowAndTheChatPopOutOnTheScreen) {
  struct PangoText {
    PangoText() { TextSystem::usePango(); }
    ~PangoText() { TextSystem::useFixedMetrics(); }
  } text;
  ASSERT_TRUE(display);
  UseRoom({"Whiteboard", "Appshare", "Voteshare", "CloseMeeting", "OperateMeetingRecord"});
  TranslateEngine engine;
  engine.SetTranslateMap({{kGuest, {"zh", "Chinese"}, {"en", "English"}}}, true);
  // The chat panel gets a line of text, as an empty area would leave no ink to find. The maker is
  // installed before the window is built.
  auto chat = std::make_shared<PopChatPanel>();
  auto line = NSTextField::make(NSMakeRect(10, 10, 180, 24));
  line->setStringValue("guest: the slides are up");
  chat->area->addSubview(line);
  MeetingPanelFactory::setChatMaker([chat] { return chat; });
  auto ctrl = Enter();
  SetMultiLanguageRoom(true);
  ctrl->translateEngine = std::make_shared<TranslateEngineAdaptor>([&engine] { return &engine; },
                                                                   ConfDataContainerAdaptor::getInstance()->userMgr, nullptr);
  display->attach(ctrl->window());  // the parent of every window below
  // Starting and stopping a recording is the way to the completion window: the stop through the
  // tool item is what shows it.
  ctrl->startRecord();
  services.recordingToolItem->stopRecord();
  ASSERT_TRUE(ctrl->wnd_RecordComplete->isVisible());
  ctrl->makePopupChatWindow();
  ctrl->showChatWindow();
  ctrl->showShareMenu();
  ctrl->showMoreMenu();
  ctrl->showTranslationMenu();
  // The least ink follows from the rows, at 40 pixels each: three share cells give 120, four cells
  // in the more menu 160, and two languages 80.
  struct Shot {
    const char* name;
    std::shared_ptr<NSWindow> window;
    int ink;  // at least: a title of a few letters per row
  } const shots[] = {
      {"share-menu", ctrl->shareMenu->window(), 3 * 40},
      {"more-menu", ctrl->moreMenu->window(), 4 * 40},
      {"translation-menu", ctrl->TranslationMenu->window(), 2 * 40},
      {"record-complete", ctrl->wnd_RecordComplete, 200},
      {"chat-popout", ctrl->wnd_ChatPopWindow, 40},
  };
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.name);
    ASSERT_TRUE(shot.window && shot.window->isVisible());
    // Where the menus hang is checked headless; on this small screen each is read where
    // it lies whole.
    shot.window->setFrameOrigin(NSPoint{40, 60});
    auto live = Live(shot.window, shot.name, shot.ink);
    ASSERT_TRUE(live) << "not read from the screen\n" << testsupport::ReadFile(dir.path() + "/capture.log");
    EXPECT_GE(Ink(*live), shot.ink) << "too little drawn";
  }
  SetMultiLanguageRoom(false);
}

TEST_F(ShareFrame, DesktopSharesGoThroughTheRightsAndHostOnlyWhenNotSharingYet) {
  // The columns up to "granted" set the scene, and the last three state the outcome. A missing
  // permission shows the panel and sends no request; a refused screen capture shows no panel and
  // sends none either. Someone already sharing still asks for the right, but hosting does not
  // start a second time.
  struct Row {
    const char* name;
    std::set<std::string> permissions;
    bool screenAllowed;
    uint8_t vncState;     // the local user's share state before
    bool fullBlock;       // the window shows a full data block
    bool fullScreen;
    bool granted;
    bool noPermissionSheet, requested, hosts;
  } const rows[] = {
      {"no Appshare", {"CreateAppshare"}, true, 0, false, false, true, true, false, false},
      {"screen capture refused", {"Appshare", "CreateAppshare"}, false, 0, false, false, true, false, false, false},
      {"granted", {"Appshare", "CreateAppshare"}, true, 0, false, false, true, false, true, true},
      {"refused", {"Appshare", "CreateAppshare"}, true, 0, false, false, false, false, true, false},
      {"already sharing", {"Appshare", "CreateAppshare"}, true, 2, false, false, true, false, true, false},
      {"granted over a full block", {"Appshare", "CreateAppshare"}, true, 0, true, false, true, false, true, true},
      {"granted in full screen", {"Appshare", "CreateAppshare"}, true, 0, false, true, true, false, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseRoom(row.permissions);
    auto ctrl = Enter();
    auto users = ConfDataContainerAdaptor::getInstance()->userMgr;
    auto local = std::make_shared<RoomUserInfoObj>();
    users->getLocalUser(local.get());
    // The state is written through the user manager, since the controller reads the local user
    // from there and not from this object.
    local->bVNCState = row.vncState;
    users->modifyUser(kLocal, local.get());
    auto w = ctrl->window();
    if (row.fullScreen) w->setStyleMask(w->styleMask() | NSWindowStyleMaskFullScreen);
    if (row.fullBlock) {
      ctrl->MainframeWndState->fullDataBlock->dataType = 6;
      ctrl->MainframeWndState->fullDataBlock->dataID = kGuest;
      ctrl->MainframeWndState->fullDataBlock->userData = 1;
    }
    // A value that hosting has to change: the check for layout 1 below would prove nothing if the
    // layout had already been 1.
    ctrl->MainframeWndState->layoutMode = 3;
    ctrl->showShareMenu();
    // The variable is missing for this one call and is put back at once, so the remaining steps of
    // the row have their display again.
    if (!row.screenAllowed) unsetenv("DISPLAY");
    ctrl->onDesktopShare();
    setenv("DISPLAY", xvfb->display().c_str(), 1);
    // The panel may stand as a window of its own or hang on the main window as a sheet; either
    // counts as shown.
    EXPECT_EQ(ctrl->wnd_SheetMsg->isVisible() || w->attachedSheet() == ctrl->wnd_SheetMsg, row.noPermissionSheet);
    if (!row.noPermissionSheet) {
      EXPECT_FALSE(ctrl->shareMenu->window()->isVisible()) << "the share menu closes";
    }
    const auto requests = Matching(room->Calls(), "OperateRights");
    EXPECT_EQ(!requests.empty(), row.requested) << Joined(room->Calls());
    // A grant takes two replies, the share right and the layout right. A refusal ends with the
    // first, so no layout reply is sent for it.
    if (row.requested && row.granted) GrantShare(4);
    if (row.requested && !row.granted) Answer(1, 4, kGuest, 1);
    EXPECT_EQ(ctrl->didVncHost, row.hosts);
    EXPECT_EQ(ctrl->isVncHostMiniaturize, row.hosts);
    EXPECT_EQ(Has(services.log, "MainMenu.updateDesktopShareMenuItem(2)"), row.hosts) << Joined(services.log);
    const bool dataFirst = Has(room->Calls(), "Room.UserVNCState(4001,2)");
    EXPECT_EQ(dataFirst, row.hosts) << Joined(room->Calls());
    EXPECT_EQ(Has(services.log, "DataArea.UserVNCState(4001,2)"), row.hosts);
    if (row.hosts) {
      // Hosting leads to a single area that holds just the id 1 and to an empty full block. The
      // block's type and user data are checked only in the row that set them beforehand.
      EXPECT_EQ(ctrl->MainframeWndState->layoutMode, 1);
      EXPECT_EQ(ctrl->MainframeWndState->fullArea->style, 0);
      ASSERT_EQ(ctrl->MainframeWndState->fullArea->idSet->count(), 1u);
      EXPECT_EQ(std::dynamic_pointer_cast<NSNumber>(ctrl->MainframeWndState->fullArea->idSet->objectAtIndex(0))->integerValue(), 1);
      EXPECT_EQ(ctrl->MainframeWndState->fullDataBlock->dataID, 0u) << "the full block is cleared";
      if (row.fullBlock) {
        EXPECT_EQ(ctrl->MainframeWndState->fullDataBlock->dataType, 0);
        EXPECT_EQ(ctrl->MainframeWndState->fullDataBlock->userData, 0u);
      }
      // In the full-screen row the window has only begun to leave full screen, so it is marked for
      // the exit and not yet miniaturised. The next test follows it to the end.
      EXPECT_EQ(ctrl->vncAllWindowExitFullScreen, row.fullScreen);
      EXPECT_EQ(w->isMiniaturized(), !row.fullScreen) << "a normal window miniaturises at once";
    }
    KQWndMainFrameCtrl::destroyMainFrame();
    // The manager is shared by the whole program, so requests left over from one row would
    // otherwise wait in the next.
    RolePermissionManager::shared().clearOperateRights();
  }
}

// The window gets out of the way of the shared desktop: a full-screen window leaves full
// screen first and is miniaturised once the exit ends; a normal one at once.
TEST_F(ShareFrame, HostingFromFullScreenLeavesItAndEndsMiniaturisedANormalWindowAtOnce) {
  for (bool fullScreen : {false, true}) {
    SCOPED_TRACE(fullScreen ? "full screen" : "normal window");
    UseRoom({"Appshare", "CreateAppshare"});
    auto ctrl = Enter();
    auto w = ctrl->window();
    if (fullScreen) {
      // Goes into full screen by the controller's own way and completes the transition, unlike the
      // rows above that set the style bit. The exit that follows can then be stopped halfway and
      // looked at.
      ctrl->willEnterOrExitFullScreen();
      w->completeFullScreenTransition();
      platform::ProcessMainLoop().RunUntilIdle();
      ASSERT_TRUE(ctrl->isMainframeFullScreen());
    }
    ctrl->onDesktopShare();
    GrantShare(4);
    ASSERT_TRUE(ctrl->didVncHost);
    EXPECT_EQ(ctrl->vncAllWindowExitFullScreen, fullScreen);
    EXPECT_EQ(w->isInFullScreenTransition(), fullScreen) << "only a full-screen window leaves it";
    EXPECT_EQ(w->isMiniaturized(), !fullScreen) << "a window still leaving full screen is not miniaturised yet";
    // The window system reports the end of the exit here. Until this point the full-screen window
    // must not be miniaturised; afterwards both kinds of window have to end in the same state.
    w->completeFullScreenTransition();
    platform::ProcessMainLoop().RunUntilIdle();
    EXPECT_FALSE(ctrl->isMainframeFullScreen());
    EXPECT_FALSE(w->isInFullScreenTransition());
    EXPECT_TRUE(w->isMiniaturized()) << "the hosting window ends miniaturised";
    EXPECT_TRUE(ctrl->isVncHostMiniaturize);
    KQWndMainFrameCtrl::destroyMainFrame();
    RolePermissionManager::shared().clearOperateRights();
  }
}

TEST_F(ShareFrame, ADesktopRightGrantedAfterTheWindowWentStartsNoHosting) {
  UseRoom({"Appshare", "CreateAppshare"});
  auto ctrl = Enter();
  ctrl->onDesktopShare();
  ASSERT_FALSE(Matching(room->Calls(), "OperateRights").empty()) << Joined(room->Calls());
  // The test's own reference is dropped first, since it would keep the controller alive after the
  // frame is destroyed. The logs are cleared later, so the checks see just what the late grant
  // causes.
  ctrl.reset();
  KQWndMainFrameCtrl::destroyMainFrame();
  platform::ProcessMainLoop().RunUntilIdle();
  room->ClearCalls();
  GrantShare(4);
  EXPECT_FALSE(Has(room->Calls(), "Room.UserVNCState(4001,2)")) << Joined(room->Calls());
  EXPECT_FALSE(Has(services.log, "MainMenu.updateDesktopShareMenuItem(2)")) << Joined(services.log);
}

TEST_F(ShareFrame, StoppingTheHostingReportsItAndAHostedTerminalsStopOnlyToTheServer) {
  struct Row {
    const char* name;
    uint32_t user;
    bool isVirtual;
    bool stopsLocal, reported;
  } const rows[] = {
      {"own, false", kLocal, false, true, true},
      {"true terminal 16", kTerminal, true, false, true},
      {"true terminal 1", kGuest, true, false, false},
      {"true unknown user", 4999, true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseRoom({"Appshare", "CreateAppshare"});
    auto ctrl = Enter();
    // The flag is set by hand, so the test starts from a running share without going through the
    // rights. With isVirtual false the stop is the user's own and clears it. With true it stays
    // set, and the server hears of it only for the terminal with 16; for the guest or an unknown
    // id nothing is sent.
    ctrl->didVncHost = true;
    ctrl->stopVncHost(row.user, row.isVirtual);
    EXPECT_EQ(ctrl->didVncHost, !row.stopsLocal);
    EXPECT_EQ(Has(services.log, "MainMenu.updateDesktopShareMenuItem(0)"), row.stopsLocal) << Joined(services.log);
    EXPECT_EQ(Has(services.log, "DataArea.UserVNCState(" + std::to_string(row.user) + ",0)"), row.stopsLocal);
    EXPECT_EQ(Has(room->Calls(), "Room.UserVNCState(" + std::to_string(row.user) + ",0)"), row.reported)
        << Joined(room->Calls());
    KQWndMainFrameCtrl::destroyMainFrame();
  }
}

TEST_F(ShareFrame, AWhiteboardAndAPictureNeedRightSixADocumentIsConvertedWithout) {
  UseRoom({"Whiteboard", "CreateWhiteboard"});
  auto ctrl = Enter();
  // The chosen files exist: a path that names nothing is refused before its kind counts.
  testsupport::TempDir files;
  // The picture's ending is in capitals on purpose: its kind has to be recognised whatever the
  // case.
  for (const char* name : {"board.PNG", "report.pdf", "archive.zip"}) std::ofstream(files.path() + "/" + name) << "x";
  const std::string picture = files.path() + "/board.PNG", document = files.path() + "/report.pdf";
  // A new whiteboard: the request, the menu closed at once, the board when granted.
  ctrl->showShareMenu();
  ctrl->createWB();
  EXPECT_FALSE(ctrl->shareMenu->window()->isVisible());
  EXPECT_EQ(Pending(), 1u);
  GrantShare(6);
  EXPECT_EQ(Matching(services.log, "DataArea.newWB").size(), 1u) << Joined(services.log);

  // A refused right opens nothing.
  services.log.clear();
  ctrl->createWB();
  // Only the share right is answered, with a result other than 0, and no board may follow.
  Answer(1, 6, kGuest, 1);
  EXPECT_TRUE(Matching(services.log, "DataArea.newWB").empty());

  // A picture: right 6 first.
  services.log.clear();
  ctrl->onDocumentShare();
  ASSERT_TRUE(NSOpenPanel::shownPanel());
  EXPECT_TRUE(NSOpenPanel::shownPanel()->chooseFile(picture));
  EXPECT_TRUE(Matching(services.log, "DataArea.newPicture").empty()) << "not before the right";
  GrantShare(6);
  // The picture is opened once, after the grant, with the chosen path as the last argument of the
  // call. The path has to survive the wait between choice and reply.
  EXPECT_EQ(Matching(services.log, "DataArea.newPicture").size(), 1u) << Joined(services.log);
  EXPECT_NE(Matching(services.log, "DataArea.newPicture")[0].find("," + picture + ")"), std::string::npos);

  // A document: converted at once, without a right.
  services.log.clear();
  ctrl->onDocumentShare();
  NSOpenPanel::shownPanel()->chooseFile(document);
  EXPECT_EQ(Pending(), 0u);
  // The whole line is compared, so this also proves that there was exactly one conversion. No
  // reply is sent anywhere in this part, as no request is waiting.
  EXPECT_EQ(Matching(services.log, "DataArea.convert"), std::vector<std::string>{"DataArea.convert(" + document + ",nil)"});

  // Cancelled, or neither kind: nothing.
  services.log.clear();
  ctrl->onDocumentShare();
  NSOpenPanel::shownPanel()->cancelChoice();
  ctrl->onDocumentShare();
  // The picker accepts this file because it allows other types, so it is the code behind the
  // choice that drops it.
  NSOpenPanel::shownPanel()->chooseFile(files.path() + "/archive.zip");
  EXPECT_EQ(Pending(), 0u);
  EXPECT_TRUE(Matching(services.log, "DataArea.").empty()) << Joined(services.log);
}

TEST_F(ShareFrame, UncoveringTheDesktopMiniaturisesUnlessTheWindowIsInFullScreen) {
  struct Row {
    const char* name;
    bool fullScreen, working;
    bool miniaturised;
  } const rows[] = {
      {"normal window", false, false, true},
      {"on its way into full screen", true, true, true},
      {"full screen", true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseRoom({});
    auto ctrl = Enter();
    auto w = ctrl->window();
    if (row.fullScreen) w->setStyleMask(w->styleMask() | NSWindowStyleMaskFullScreen);
    // The style bit is already set while a window is on its way into full screen, so this flag
    // tells the two apart. A window still on its way is miniaturised, and one that has arrived
    // starts to leave full screen first.
    ctrl->isWorkingToFullScreen = row.working;
    ctrl->shareScreenShowDesktop();
    EXPECT_EQ(w->isMiniaturized(), row.miniaturised);
    EXPECT_EQ(w->isInFullScreenTransition(), !row.miniaturised) << "a full-screen window leaves full screen";
    EXPECT_TRUE(ctrl->isVncHostMiniaturize);
    KQWndMainFrameCtrl::destroyMainFrame();
  }
}

TEST_F(ShareFrame, ANewWhiteboardBringsAHiddenWindowBackWithItsTabAsAWhiteboard) {
  UseRoom({"Whiteboard", "CreateWhiteboard"});
  auto ctrl = Enter();
  auto tab = std::make_shared<DataBlockObj>();
  tab->dataType = 5;
  ctrl->MainframeWndState->tabArea->dataBlockList->addObject(tab);
  // Here userData serves as the index of the current tab in the block list. Index 0 finds the
  // block and turns its type from 5 to 1; index 3 in a list of one finds nothing and must leave
  // the block as it is.
  ctrl->MainframeWndState->tabArea->userData = 0;
  ctrl->window()->orderOut();
  // Calls the step after the grant directly with an empty reply, so neither a request nor an
  // answer is needed.
  ctrl->createWBImpWithOperateRightsData(std::make_shared<OperateRightsDataObj>());
  EXPECT_TRUE(ctrl->window()->isVisible());
  EXPECT_EQ(tab->dataType, 1);
  EXPECT_EQ(Matching(services.log, "DataArea.newWB").size(), 1u) << Joined(services.log);
  // An index past the list changes no block.
  tab->dataType = 5;
  ctrl->MainframeWndState->tabArea->userData = 3;
  ctrl->window()->orderOut();
  ctrl->createWBImpWithOperateRightsData(std::make_shared<OperateRightsDataObj>());
  EXPECT_EQ(tab->dataType, 5);
}

TEST_F(ShareFrame, WithoutTheWhiteboardRightsNeitherShareStarts) {
  UseRoom({"Whiteboard"});
  auto ctrl = Enter();
  // Whiteboard without CreateWhiteboard is enough for the menu's cells but not for starting a
  // share. The second call checks the same on the later path, where a right has already been
  // granted.
  ctrl->onDocumentShare();
  EXPECT_FALSE(NSOpenPanel::shownPanel());
  EXPECT_TRUE(ctrl->wnd_SheetMsg->isVisible() || ctrl->window()->attachedSheet() == ctrl->wnd_SheetMsg);
  ctrl->createWBImpWithOperateRightsData(std::make_shared<OperateRightsDataObj>());
  EXPECT_TRUE(Matching(services.log, "DataArea.newWB").empty());
}

TEST_F(ShareFrame, AnOpenPickerGoesWithTheMeetingAndSharesNothingAfterIt) {
  UseRoom({"Whiteboard", "CreateWhiteboard"});
  auto ctrl = Enter();
  ctrl->onDocumentShare();
  auto picker = NSOpenPanel::shownPanel();
  ASSERT_TRUE(picker);
  // The test holds a reference of its own to the picker, so it can still try a choice after the
  // meeting has closed it. Such a choice is turned down and must not start a conversion.
  ctrl->cleanUpData();
  EXPECT_FALSE(picker->isVisible());
  EXPECT_FALSE(picker->chooseFile("/data/report.pdf"));
  EXPECT_TRUE(Matching(services.log, "DataArea.convert").empty()) << Joined(services.log);
}

TEST_F(ShareFrame, ADesktopShareTakesThePlaceOfAnOpenPicker) {
  UseRoom({"Whiteboard", "CreateWhiteboard", "Appshare", "CreateAppshare"});
  auto ctrl = Enter();
  ctrl->onDocumentShare();
  auto picker = NSOpenPanel::shownPanel();
  ASSERT_TRUE(picker);
  // The picker closes as soon as the desktop share is asked for. No right has been answered at
  // this point, so the closing does not depend on a grant.
  ctrl->onDesktopShare();
  EXPECT_FALSE(picker->isVisible());
  EXPECT_FALSE(NSOpenPanel::shownPanel());
}

TEST_F(ShareFrame, ARefusedVoteShowsItsTextAndTheMenuClosesButTheToolbarsVoteLeavesTheMenu) {
  UseRoom({"Voteshare"});
  auto ctrl = Enter();
  // The error text makes the vote service refuse, and that text has to reach the alert unchanged.
  // Clearing it further down lets the second vote succeed.
  services.dataArea->votes.createError = "Too many open votes";
  ctrl->showMoreMenu();
  ctrl->createNewVote();
  ASSERT_TRUE(ctrl->voteAlert);
  EXPECT_EQ(ctrl->voteAlert->messageText(), "Too many open votes");
  ASSERT_EQ(ctrl->voteAlert->buttons().size(), 1u);
  EXPECT_EQ(ctrl->voteAlert->buttons()[0]->title(), TextOf("mainframeWnd_btn_Ok"));
  EXPECT_TRUE(ctrl->voteAlert->isSheetRunning());
  EXPECT_FALSE(ctrl->moreMenu->window()->isVisible());
  // The alert is ended before the menu opens again, so the second part does not begin with a sheet
  // on the window.
  ctrl->voteAlert->endSheet(NSAlert::kAlertFirstButtonReturn);

  ctrl->showMoreMenu();
  services.dataArea->votes.createError.clear();
  ctrl->createVote();
  EXPECT_TRUE(ctrl->moreMenu->window()->isVisible()) << "the toolbar's vote leaves the menu alone";
  EXPECT_EQ(Matching(services.log, "Vote.createNewVote").size(), 2u) << Joined(services.log);
}

TEST_F(ShareFrame, AVoteRightTakenAwayWhileTheMoreMenuIsOpenStartsNoVote) {
  UseRoom({"Voteshare"});
  auto ctrl = Enter();
  ctrl->showMoreMenu();
  ASSERT_TRUE(Has(Titles(*ctrl->moreMenu), TextOf("ElectronicVoting")));
  // The change is made without an update of the open menu, so its vote cell is still there and can
  // be clicked. The right therefore has to be checked at the click. The menu closes even though
  // the vote is refused.
  Grant("Voteshare", false);
  ctrl->createNewVote();
  EXPECT_TRUE(Matching(services.log, "Vote.createNewVote").empty()) << Joined(services.log);
  auto w = ctrl->window();
  EXPECT_TRUE(ctrl->wnd_SheetMsg->isVisible() || w->attachedSheet() == ctrl->wnd_SheetMsg) << "the no-permission panel";
  EXPECT_FALSE(ctrl->moreMenu->window()->isVisible());
  ctrl->createVote();
  EXPECT_TRUE(Matching(services.log, "Vote.createNewVote").empty()) << "nor does the toolbar's vote";
}

TEST_F(ShareFrame, TheChatPopOutIsTwentyTwoPointsLowerAndASecondMoveMovesNothing) {
  auto chat = std::make_shared<PopChatPanel>();
  MeetingPanelFactory::setChatMaker([chat] { return chat; });
  UseRoom({"Chat"});
  auto ctrl = Enter();
  ctrl->restoreChatWindow();
  EXPECT_EQ(chat->restored, 0) << "nothing to restore without a pop-out";
  ctrl->makePopupChatWindow();
  const NSRect pop = ctrl->wnd_ChatPopWindow->frame();
  EXPECT_EQ(chat->area->window(), ctrl->wnd_ChatPopWindow);
  EXPECT_EQ(chat->area->frame().size.width, pop.size.width);
  // The panel gets the full width and 22 points less than the window's height: a pop-out 400 high
  // leaves it 378.
  EXPECT_EQ(chat->area->frame().size.height, pop.size.height - 22);
  // An unusual frame serves as a marker. If the second call laid the panel out again, the origin
  // would no longer be 3.
  chat->area->setFrame(NSMakeRect(3, 4, 50, 60));
  ctrl->makePopupChatWindow();
  EXPECT_EQ(chat->area->frame().origin.x, 3) << "a second call moves nothing";
  ctrl->showChatWindow();
  EXPECT_TRUE(ctrl->wnd_ChatPopWindow->isVisible());
  EXPECT_EQ(ctrl->wnd_ChatPopWindow->parentWindow(), ctrl->window());
  ctrl->restoreChatWindow();
  EXPECT_FALSE(ctrl->wnd_ChatPopWindow->isVisible());
  EXPECT_EQ(chat->restored, 1);
}

// Gives the recording tests a suite name of their own with the same fixture.
class RecordFrame : public ShareFrame {};

TEST_F(RecordFrame, StartAndStopShowTheFolderOnceAndTheCheckCanRefuse) {
  UseRoom({"OperateMeetingRecord"});
  auto ctrl = Enter();
  // Refused: nothing starts.
  unsetenv("DISPLAY");
  // Without a display the screen-capture check refuses, and it does so before the recorder is
  // asked: its log stays empty.
  ctrl->startRecord();
  setenv("DISPLAY", xvfb->display().c_str(), 1);
  EXPECT_FALSE(ctrl->confRecorder->isRecording());
  EXPECT_TRUE(recorded.empty());

  ctrl->startRecord();
  auto view = services.recordingToolItem->view();
  EXPECT_EQ(view->superview(), ctrl->toolbarItem_Recording.lock()) << "the tool item covers the recording item";
  // The whole log is compared, so the refused attempt before and this start together have led to
  // just one call.
  EXPECT_EQ(recorded, std::vector<std::string>{"Recorder.StartRecord()"});
  services.recordingToolItem->pauseBlk();
  services.recordingToolItem->restoreBlk();
  EXPECT_TRUE(Has(recorded, "Recorder.PauseRecord()")) << Joined(recorded);
  EXPECT_TRUE(Has(recorded, "Recorder.ResumeRecord()")) << Joined(recorded);
  services.recordingToolItem->stopRecord();
  EXPECT_FALSE(view->superview());
  EXPECT_TRUE(Has(recorded, "Recorder.StopRecord()")) << Joined(recorded);
  ASSERT_TRUE(ctrl->wnd_RecordComplete->isVisible());
  EXPECT_EQ(ctrl->wnd_RecordComplete->parentWindow(), ctrl->window());
  EXPECT_EQ(ctrl->lab_recordMsg->stringValue(), TextOf("recore_Over") + ctrl->confRecorder->recordFilePath());
  // A second stop while the window shows does not centre it again.
  ctrl->wnd_RecordComplete->setFrameOrigin(NSPoint{7, 9});
  services.recordingToolItem->stopRecord();
  EXPECT_EQ(ctrl->wnd_RecordComplete->frame().origin.x, 7);
  // Goes through the action name, as the button would, and so depends on the exact spelling
  // "recordCanle:". The direct call after it shows that closing a window that is already hidden
  // does no harm.
  ctrl->wnd_RecordComplete->performAction("recordCanle:", nullptr);
  ctrl->recordCanle();
  EXPECT_FALSE(ctrl->wnd_RecordComplete->isVisible());
}

TEST_F(RecordFrame, ARecordingThatDoesNotRunLeavesTheRecordingItemUncovered) {
  UseRoom({"OperateMeetingRecord"});
  auto ctrl = Enter();
  auto view = services.recordingToolItem->view();
  // The recorder refuses the start: nothing looks like a running recording.
  recorder.startsLeft = 0;
  ctrl->startRecord();
  EXPECT_EQ(recorded, std::vector<std::string>{"Recorder.StartRecord()"});
  EXPECT_FALSE(ctrl->confRecorder->isRecording());
  EXPECT_FALSE(view->superview()) << "a refused start leaves the recording item as it was";
  EXPECT_FALSE(ctrl->wnd_RecordComplete->isVisible());

  // The recording starts, then the new file of the two-hour split is refused: the
  // recording ended by itself, its controls go and the folder is shown.
  recorder.startsLeft = 1;
  ctrl->startRecord();
  ASSERT_TRUE(ctrl->confRecorder->isRecording());
  ASSERT_EQ(view->superview(), ctrl->toolbarItem_Recording.lock());
  // Each call stands for one second of recording, so two hours pass in at most 7200 calls without
  // waiting. The loop ends early when the recording does.
  for (int second = 0; second < 2 * 3600 && ctrl->confRecorder->isRecording(); ++second) ctrl->confRecorder->timeAction();
  EXPECT_FALSE(ctrl->confRecorder->isRecording());
  EXPECT_FALSE(view->superview()) << "the controls of an ended recording go";
  EXPECT_TRUE(ctrl->wnd_RecordComplete->isVisible());
  EXPECT_EQ(ctrl->lab_recordMsg->stringValue(), TextOf("recore_Over") + ctrl->confRecorder->recordFilePath());
}

TEST_F(RecordFrame, TheRoomsBanStopsARecordingWithOrWithoutThePermission) {
  // The item is enabled only when the flag is 1 and the permission is there. The stop depends on
  // the flag alone: a ban ends the recording even with the permission, and a missing permission
  // does not end it while the room allows it.
  struct Row {
    const char* name;
    std::set<std::string> permissions;
    uint8_t flag;
    bool enabledAfter, stops;
  } const rows[] = {
      {"ban, permission", {"OperateMeetingRecord"}, 0, false, true},
      {"ban, no permission", {}, 0, false, true},
      {"allowed, permission", {"OperateMeetingRecord"}, 1, true, false},
      {"allowed, no permission", {}, 1, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseRoom(row.permissions);
    auto ctrl = Enter();
    // Starting works in the rows without the permission too, so they can show what the room's flag
    // does to a running recording.
    ctrl->startRecord();
    ASSERT_TRUE(ctrl->confRecorder->isRecording());
    ctrl->OnSetRoomRecord(row.flag);
    EXPECT_EQ(ctrl->toolbarItem_Recording.lock()->enable(), row.enabledAfter);
    EXPECT_EQ(ctrl->confRecorder->isRecording(), !row.stops);
    EXPECT_EQ(ctrl->wnd_RecordComplete->isVisible(), row.stops) << "the stop shows the completion window";
    // Where the ban has not ended the recording, it is stopped here so that the window is not
    // destroyed during one.
    if (!row.stops) services.recordingToolItem->stopRecord();
    KQWndMainFrameCtrl::destroyMainFrame();
  }
  // After a ban, a start does nothing until the room allows it again.
  UseRoom({"OperateMeetingRecord"});
  auto ctrl = Enter();
  ctrl->OnSetRoomRecord(0);
  ctrl->startRecord();
  EXPECT_FALSE(ctrl->confRecorder->isRecording());
  ctrl->OnSetRoomRecord(1);
  ctrl->startRecord();
  EXPECT_TRUE(ctrl->confRecorder->isRecording());
  services.recordingToolItem->stopRecord();
}

// A local permission that changes after the room's word never overrides it: the item
// is enabled only while both allow.
TEST_F(RecordFrame, APermissionChangeAfterTheRoomsBanKeepsTheRecordingItemDisabled) {
  // The result is the room's flag and the later permission together: flag 0 with the permission
  // stays disabled, flag 1 with it is enabled, and flag 1 without it is disabled.
  struct Row {
    const char* name;
    bool permissionBefore;
    uint8_t roomFlag;
    bool permissionAfter;
    bool enabled;
  } const rows[] = {
      {"ban, then granted", false, 0, true, false},
      {"ban with it, then re-sent", true, 0, true, false},
      {"allowed, then granted", false, 1, true, true},
      {"allowed with it, then taken away", true, 1, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseRoom(row.permissionBefore ? std::set<std::string>{"OperateMeetingRecord"} : std::set<std::string>{});
    auto ctrl = Enter();
    ctrl->OnSetRoomRecord(row.roomFlag);
    // The right is changed in the engine first and then announced, so that the handler finds the
    // new state whether it uses its argument or asks the manager.
    Grant("OperateMeetingRecord", row.permissionAfter);
    ctrl->OnRolePermissionNotify(NSMutableString::make("attendee"), NSMutableString::make("OperateMeetingRecord"),
                                 row.permissionAfter);
    platform::ProcessMainLoop().RunUntilIdle();
    EXPECT_EQ(ctrl->toolbarItem_Recording.lock()->enable(), row.enabled);
    KQWndMainFrameCtrl::destroyMainFrame();
  }
}

TEST_F(RecordFrame, OpeningTheFolderStartsXdgOpenWithTheFolderAsItsOneArgumentAndPlace) {
  testsupport::TempDir dir;
  const auto bin = std::filesystem::path(dir.path()) / "bin";
  const auto out = std::filesystem::path(dir.path()) / "open.txt";
  WriteRecordingStub(bin, "xdg-open", out);
  // Has to be in place before the click, as the program is looked up on PATH when it is started.
  PathPrefix path(bin.string());
  UseRoom({"OperateMeetingRecord"});
  auto ctrl = Enter();
  const std::string folder = ctrl->confRecorder->recordFilePath();
  // The logging recorder writes no files, so the folder is made here; the program is to run inside
  // it.
  std::filesystem::create_directories(folder);
  ctrl->showRecordFilePath();
  ctrl->btn_OpenRecordFile->performClick();
  EXPECT_FALSE(ctrl->wnd_RecordComplete->isVisible());
  ASSERT_TRUE(WaitForFile(out));
  const std::string absolute = std::filesystem::absolute(folder).lexically_normal().string();
  // Comparing the whole output proves that there is exactly one argument. A folder split at a
  // space, or an added option, would give further "arg=" lines.
  EXPECT_EQ(ReadAll(out), "cwd=" + absolute + "\narg=" + absolute + "\n");
}

TEST_F(RecordFrame, ARelativeFolderOpensAsItsAbsolutePath) {
  testsupport::TempDir dir;
  const auto bin = std::filesystem::path(dir.path()) / "bin";
  const auto out = std::filesystem::path(dir.path()) / "open.txt";
  WriteRecordingStub(bin, "xdg-open", out);
  PathPrefix path(bin.string());
  // The leading dash would be read as an option if the name were passed as it stands, and the rest
  // would run as a command if a shell saw it. The absolute path begins with a slash, which settles
  // the first.
  std::filesystem::create_directories(std::filesystem::path(dir.path()) / "-records; touch x");
  const auto saved = std::filesystem::current_path();
  // The working folder belongs to the whole process. It is put back before the ASSERT, so a
  // failure cannot leave later tests in a temporary folder that is gone.
  std::filesystem::current_path(dir.path());
  std::string reason;
  const bool started = platform::OpenFolder("-records; touch x", &reason);
  std::filesystem::current_path(saved);
  ASSERT_TRUE(started) << reason;
  ASSERT_TRUE(WaitForFile(out));
  const std::string absolute = (std::filesystem::path(dir.path()) / "-records; touch x").string();
  EXPECT_EQ(ReadAll(out), "cwd=" + absolute + "\narg=" + absolute + "\n");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()) / "x")) << "no shell saw the name";
  EXPECT_FALSE(platform::OpenFolder("", &reason));
}

TEST_F(RecordFrame, TheCloudItemTogglesSendsItsStatusAndFollowsTheServer) {
  UseRoom({"ServerRecord"}, 3);
  auto ctrl = Enter();
  // The item may already be there after the meeting starts with this right, so it is removed to
  // have adding it start from a known state.
  ctrl->removeCloudRecordButton();
  ASSERT_FALSE(ctrl->toolbarItem_CloudRecording.lock());
  ctrl->addCloudRecordButton();
  // This reference keeps the item alive after the toolbar lets go of it, while the controller's
  // own is weak. That allows both checks at the end: the weak pointer is empty or not, and the
  // bar's index for the removed item is -1.
  auto cloud = ctrl->toolbarItem_CloudRecording.lock();
  ASSERT_TRUE(cloud);
  auto bar = ctrl->toolBar_Main;
  EXPECT_EQ(bar->indexForItem(cloud), bar->indexForItem(ctrl->toolbarItem_Recording.lock()) + 1) << "right of the local item";
  EXPECT_EQ(cloud->frame().size.width, 70);
  EXPECT_EQ(cloud->frame().size.height, 58);
  ctrl->updateCloudRecordButton();

  // A click moves the status between 0 and 2 and sends the new value to the room. From 0 the first
  // click gives 2 with the stop text and picture, and the second gives 0 with the start text and
  // picture.
  ctrl->onCloudRecordItemClicked();
  EXPECT_EQ(ctrl->recordStatus, 2);
  EXPECT_EQ(cloud->str_Text(), TextOf("mainmenu_MenuItem_StopCloudRecord"));
  EXPECT_EQ(cloud->img_Normal(), NSImage::imageNamed("img-toolbar-stopRecord2"));
  EXPECT_TRUE(Has(room->Calls(), "Room.ServerRecordStatus(2)")) << Joined(room->Calls());
  ctrl->onCloudRecordItemClicked();
  EXPECT_EQ(ctrl->recordStatus, 0);
  EXPECT_EQ(cloud->str_Text(), TextOf("mainmenu_MenuItem_StartCloudRecord"));
  EXPECT_EQ(cloud->img_Normal(), NSImage::imageNamed("img-toolbar-record2-normal"));
  EXPECT_TRUE(Has(room->Calls(), "Room.ServerRecordStatus(0)"));

  // Status 1: no text, the pictures stay.
  ctrl->OnServerRecordNotify(kGuest, 1, 0, 0);
  // The text is emptied but the picture is still that of the last status, here 0. A click in this
  // state has nothing to toggle and leaves the status at 1.
  EXPECT_EQ(cloud->str_Text(), "");
  EXPECT_EQ(cloud->img_Normal(), NSImage::imageNamed("img-toolbar-record2-normal"));
  ctrl->onCloudRecordItemClicked();
  EXPECT_EQ(ctrl->recordStatus, 1) << "any other status stays";

  // Someone else's stop, or no source: no notice; the chair's own stop: the notice.
  ctrl->OnServerRecordNotify(kGuest, 0, 0, 0);
  ctrl->OnServerRecordNotify(0, 0, 0, 0);
  EXPECT_FALSE(ctrl->wnd_CloudRecordComplete->isVisible());
  ctrl->OnServerRecordNotify(kLocal, 0, 0, 0);
  EXPECT_TRUE(ctrl->wnd_CloudRecordComplete->isVisible());
  EXPECT_EQ(ctrl->wnd_CloudRecordComplete->parentWindow(), ctrl->window());
  ctrl->recordOkButton->performClick();
  EXPECT_FALSE(ctrl->wnd_CloudRecordComplete->isVisible());

  // Type 1 removes the item; a later type 0 does not bring it back.
  ctrl->OnServerRecordNotify(kGuest, 2, 1, 0);
  EXPECT_FALSE(ctrl->toolbarItem_CloudRecording.lock());
  EXPECT_EQ(bar->indexForItem(cloud), -1);
  ctrl->OnServerRecordNotify(kGuest, 2, 0, 0);
  EXPECT_FALSE(ctrl->toolbarItem_CloudRecording.lock());
  EXPECT_EQ(ctrl->recordStatus, 2);
  EXPECT_EQ(ctrl->recordType, 0);
}

TEST_F(RecordFrame, WithoutTheServerRecordPermissionAReportRemovesTheCloudItem) {
  UseRoom({}, 3);
  auto ctrl = Enter();
  // Adding the item does not ask for the permission, so it can be put there first. The report is
  // the user's own stop, which would bring up the notice with the right; without it the item is
  // removed and no notice appears.
  ctrl->addCloudRecordButton();
  ASSERT_TRUE(ctrl->toolbarItem_CloudRecording.lock());
  ctrl->OnServerRecordNotify(kLocal, 0, 0, 0);
  EXPECT_FALSE(ctrl->toolbarItem_CloudRecording.lock());
  EXPECT_FALSE(ctrl->wnd_CloudRecordComplete->isVisible());
}

}  // namespace
}  // namespace sharemenus
