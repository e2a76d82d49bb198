// The rights-driven controls, the toolbar dispatcher and the role requests and answers,
// over the scripted room whose role table stands behind the real permission helpers: the
// items' pictures, texts and enabled states as tables, which observers a notification
// reaches, what a click does for an attendee and for the chair, the chair-password
// sheet's limits, the presenter and speaker requests and the server's answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/TextSystem.h"
#include "platform/camera/Camera.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiFakes.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/bridges/window/MediaAuthorization.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/meeting/members/KQViewMeetingUserCtrl.h"

// Named, not anonymous: the suite's sources are compiled together.
namespace rights_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;
using Names = std::set<std::string>;

// The expected call texts further down spell these ids as literals, for example
// "Room.UserDataState(4001,2)", so a change of a number here has to be made in those strings too.
constexpr uint32_t kLocal = 4001;
constexpr uint32_t kGuest = 4002;

// A key without a string gives back the key itself, so a comparison against a missing text fails
// with the key's name in the message instead of dereferencing null.
std::string Text(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

// rfind with position 0 matches only at the very start of a line, so a prefix that ends in "("
// counts one call whatever its arguments: "Room.ReqChairRight(" matches "Room.ReqChairRight(1,pw)"
// but not a line that merely contains the name further on.
long CountOf(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// With these three names and no "BroadcastOwnAudio" the local user has to ask before speaking: the
// idle speak item then reads "UserHandsUp", and a request goes out with state 1 instead of 2. The
// video set below plays the same part for the camera item.
const Names kAudioApply = {"Audio", "AudioCanBeBroadcasted", "ApplyBroadcastOwnAudio"};
const Names kVideoApply = {"Video", "VideoCanBeBroadcasted", "ApplyBroadcastOwnVideo"};

// The set is taken by value, so the shared constants stay as they are while a row adds its own
// names. A name that is already in the set changes nothing.
Names With(Names names, std::initializer_list<const char*> more) {
  for (const char* name : more) names.insert(name);
  return names;
}

// A client configuration with video on, for the tests that need the camera item.
class VideoConfig final {
 public:
  // The path is set before the load, and the load comes before the adaptor's read. Video is then
  // switched on by reading the whole client configuration, changing one flag and writing it all
  // back, so the other values stay as loaded. The container gets the adaptor last, when the flag
  // is already in place. It has to be built before Enter, because the window is created there.
  VideoConfig() {
    std::ofstream(m_dir / "config.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n</root>\n";
    m_config.SetConfigPath((m_dir / "config.xml").c_str(), m_dir.path().c_str());
    m_config.LoadConfigXml();
    m_adaptor = std::make_shared<ConfConfigAdaptor>(&m_config);
    ClientConfigObj config;
    m_adaptor->ReadClientConfig(&config);
    config.config->bEnableVideo = true;
    m_adaptor->WriteClientConfig(&config);
    ConfDataContainerAdaptor::getInstance()->config = m_adaptor;
  }
  // The adaptor is built on the address of this object's own m_config; a copied object would hold
  // an adaptor that still works on the configuration of the first one.
  VideoConfig(const VideoConfig&) = delete;
  VideoConfig& operator=(const VideoConfig&) = delete;

 private:
  // Declared first and therefore destroyed last, so the directory with config.xml is still there
  // while the configuration object goes away.
  testsupport::TempDir m_dir;
  CConfConfig m_config;
  std::shared_ptr<ConfConfigAdaptor> m_adaptor;
};

// Holds one window over one scripted room at a time. Enter builds both and may be called again in
// the same test, which is how the tables get a fresh window for each row. Pointers taken from an
// earlier Enter, such as toolbar items, belong to the earlier window.
class Rights : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }

  void SetUp() override {
    // Texts are measured without Pango here (its caches leak under ASan).
    TextSystem::useFixedMetrics();
    // The defaults are reset here and again in TearDown, so a value the window saves in one test
    // does not become the starting state of the next, or of another suite in the same process.
    NSUserDefaults::resetStandardUserDefaults();
    platform::camera::SetCameraBackend(&cameras);
    ConfDataContainerAdaptor::getInstance()->config = nullptr;
    // The lambda reads the member each time it is asked, so a test can deny the microphone after
    // Enter and the next request already sees the change.
    MediaAuthorization::setAudioCheck([this] { return microphoneAllowed; });
  }

  void TearDown() override {
    // The window is destroyed first, then the holder lets go of it, and only then is the loop
    // drained. Work the window had queued thus still runs while the audio check, the camera
    // backend and the services are in place; they are taken away after it.
    if (KQWndMainFrameCtrl::bExistInstance()) KQWndMainFrameCtrl::instance()->destroy();
    KQWndMainFrameCtrl::destroyMainFrame();
    platform::ProcessMainLoop().RunUntilIdle();
    MediaAuthorization::setAudioCheck(nullptr);
    // The member took the container's configuration when the fixture was constructed, which is
    // before SetUp cleared it, so this gives back what was there before the test.
    ConfDataContainerAdaptor::getInstance()->config = m_config;
    platform::camera::SetCameraBackend(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
    TextSystem::usePango();
  }

  // The local user in a room whose "attendee" role holds the names (the chair's: right 3).
  std::shared_ptr<KQWndMainFrameCtrl> Enter(const Names& names, uint8_t right = 2, uint8_t dataState = 0,
                                            std::vector<uint8_t> openCameras = {}) {
    // The previous window goes before its room does, since the window works on the data the room
    // supplies.
    if (KQWndMainFrameCtrl::bExistInstance()) KQWndMainFrameCtrl::instance()->destroy();
    KQWndMainFrameCtrl::destroyMainFrame();
    // The explicit reset matters: an assignment from make_unique alone would construct the new
    // room while the old one still existed, and the old one's destructor would then run after the
    // new room had set itself up.
    room.reset();
    // Both participants share the one role "attendee", so the names passed in decide what the
    // local user may do even when right is 3. That lets a test compare the chair and an attendee
    // with the same permissions.
    room = std::make_unique<ScriptedMeetingRoom>(
        std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", right, dataState, 1, openCameras},
                                         {kGuest, "guest", "attendee", 2, 0, 1, {}}},
        testsupport::ScriptedRoles{{"attendee", names}});
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    platform::ProcessMainLoop().RunUntilIdle();
    // Showing the window and entering the room leave lines of their own. Both records are emptied
    // here so that a count or an exact list in a test covers only what the test itself causes.
    services.log.clear();
    room->ClearCalls();
    return KQWndMainFrameCtrl::instance();
  }

  // Changes the local user's record as a state event of the room would.
  void SetLocal(const std::function<void(RoomUserInfoObj&)>& change) {
    // Reads the whole record, lets the caller change it and writes it back, so fields the caller
    // leaves alone keep their values. A failed ASSERT leaves only this helper, not the test that
    // called it. The window's controls are not refreshed here; a test that looks at them calls
    // updateUserRightData afterwards.
    auto* data = ConfDataContainerAdaptor::getInstance();
    auto user = std::make_shared<RoomUserInfoObj>();
    ASSERT_TRUE(data->userMgr->getLocalUser(user.get()));
    change(*user);
    ASSERT_TRUE(data->userMgr->modifyUser(user->dwUserID, user.get()));
  }
  void SetAudio(uint8_t state, bool hasAudio = true) {
    SetLocal([&](RoomUserInfoObj& user) {
      user.audioChannel->bState = state;
      user.audioChannel->bHasAudio = hasAudio;
    });
  }

  // Valid only after Enter, because room is null until then, and only until the next Enter
  // replaces the room.
  RolePermissionEngine& engine() { return *static_cast<RolePermissionEngine*>(room->container().m_pRolePermissionEngine); }

  // The order of these members is the reverse of their destruction: the room goes before the
  // frames, the home window before the log it writes to, and the temporary home outlives them all.
  testsupport::TempHome home;
  platform::camera::VirtualCameras cameras;
  testsupport::FakeMeetingServices services;
  std::vector<std::string> log;
  testsupport::FakeHomeWindow homeWindow{&log};
  MainFrameClass frames;
  bool microphoneAllowed = true;
  std::unique_ptr<ScriptedMeetingRoom> room;
  std::shared_ptr<ConfConfigAdaptor> m_config = ConfDataContainerAdaptor::getInstance()->config;
};

// One expected look of a toolbar item. The state is the user's audio state or data state,
// depending on the test; the camera test describes its channels separately and leaves it unread.
// The images pointer refers to the window class's picture list, of which index 0 is the normal
// picture and index 3 the disabled one.
struct ItemRow {
  const char* name;
  Names permissions;
  uint8_t state;
  const std::vector<NSImageRef>* images;
  const char* text;
  bool enabled;
};

// A missing item ends only this helper, so the remaining rows of the calling table still run.
void ExpectItem(const std::shared_ptr<KQWidgetToolBarItem>& item, const ItemRow& row) {
  ASSERT_TRUE(item);
  EXPECT_EQ(item->img_Normal(), (*row.images)[0]);
  EXPECT_EQ(item->img_Disable(), (*row.images)[3]);
  // Two missing pictures would compare equal as null in the checks above, so the picture's
  // presence is checked on its own.
  EXPECT_TRUE(item->img_Normal()) << "the artwork is missing";
  EXPECT_EQ(item->str_Text(), Text(row.text));
  EXPECT_EQ(item->enable(), row.enabled);
}

// Text and picture follow the state, while the enabled flag follows the permissions. With state 2
// both rows show the speaking picture and the give-up text, but only the row that adds
// "StopBroadcastOwnAudio" leaves the item enabled.
TEST_F(Rights, TheSpeakItemFollowsTheAudioStateAndTheAudioHelper) {
  const auto& set = KQWndMainFrameCtrl::images();
  const ItemRow rows[] = {
      {"idle, audio only", {"Audio"}, 0, &set.speakIdle, "mainframeWnd_toolbarItem_ApplySpeak", true},
      {"idle, must raise a hand", kAudioApply, 0, &set.speakIdle, "UserHandsUp", true},
      {"idle, may speak at once", With(kAudioApply, {"BroadcastOwnAudio"}), 0, &set.speakIdle,
       "mainframeWnd_toolbarItem_ApplySpeak", true},
      {"idle, no audio", {}, 0, &set.speakIdle, "mainframeWnd_toolbarItem_ApplySpeak", false},
      {"applying", kAudioApply, 1, &set.speakApplying, "mainframeWnd_toolbarItem_ApplySpeaking", true},
      {"applying, cannot withdraw", {"Audio"}, 1, &set.speakApplying, "mainframeWnd_toolbarItem_ApplySpeaking", false},
      {"speaking", With(kAudioApply, {"StopBroadcastOwnAudio"}), 2, &set.speaking,
       "mainframeWnd_toolbarItem_GiveupSpeak", true},
      {"speaking, cannot stop", kAudioApply, 2, &set.speaking, "mainframeWnd_toolbarItem_GiveupSpeak", false},
  };
  for (const ItemRow& row : rows) {
    SCOPED_TRACE(row.name);
    auto ctrl = Enter(row.permissions);
    SetAudio(row.state);
    // SetAudio has changed only the stored record, so the refresh is asked for explicitly before
    // the item is read.
    ctrl->updateUserRightData();
    ExpectItem(ctrl->toolbarItem_Speak.lock(), row);
  }
}

TEST_F(Rights, TheCameraItemFollowsTheFirstChannelAndTheVideoHelper) {
  cameras.Add({"cam0", "Camera", "test camera"}, {{640, 640, 1, 480, 480, 1}});  // the item needs a camera
  VideoConfig config;
  const auto& set = KQWndMainFrameCtrl::images();
  struct Row {
    ItemRow item;
    std::vector<uint8_t> open;  // channels in state 2
    bool requested;             // a channel in state 1
  } const rows[] = {
      {{"no channel", {"Video"}, 0, &set.camClosed, "UserBroadVideo", true}, {}, false},
      {{"no channel, must raise a hand", kVideoApply, 0, &set.camClosed, "UserHandsUp", true}, {}, false},
      {{"no channel, no video", {}, 0, &set.camClosed, "UserBroadVideo", false}, {}, false},
      {{"applying", kVideoApply, 1, &set.camApplying, "mainframeWnd_toolbarItem_ApplySpeaking", true}, {}, true},
      {{"broadcasting", With(kVideoApply, {"StopBroadcastOwnVideo"}), 2, &set.camOpen, "UserStopBroadVideo", true},
       {1},
       false},
      {{"broadcasting, cannot stop", kVideoApply, 2, &set.camOpen, "UserStopBroadVideo", false}, {1}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item.name);
    auto ctrl = Enter(row.item.permissions, 2, 0, row.open);
    // The request is added after Enter, because Enter replaces the room and a camera added earlier
    // would go with the old one.
    if (row.requested) room->AddRequestedCamera(kLocal, 1);
    ctrl->updateUserRightData();
    ExpectItem(ctrl->toolbarItem_Video.lock(), row.item);
  }
}

TEST_F(Rights, ThePresenterItemFollowsTheDataStateAndThePresenterHelper) {
  const auto& set = KQWndMainFrameCtrl::images();
  const ItemRow rows[] = {
      {"idle, may apply", {"ApplyPresenter"}, 0, &set.presenterIdle, "mainframeWnd_toolbarItem_ApplyMain", true},
      {"idle, no right", {}, 0, &set.presenterIdle, "mainframeWnd_toolbarItem_ApplyMain", false},
      {"applying withdraws", {"ApplyPresenter"}, 1, &set.presenterApplying, "mainframeWnd_toolbarItem_ApplyMaining",
       true},
      {"applying, no right", {}, 1, &set.presenterApplying, "mainframeWnd_toolbarItem_ApplyMaining", false},
      {"presenter", {"ApplyPresenter"}, 2, &set.presenterActive, "mainframeWnd_toolbarItem_GiveupMain", true},
  };
  for (const ItemRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The data state is part of the participant's record from the start, so no later change of the
    // record is needed here, unlike the audio state.
    auto ctrl = Enter(row.permissions, 2, row.state);
    ctrl->updateUserRightData();
    ExpectItem(ctrl->toolbarItem_Main.lock(), row);
  }
}

// Either of two permissions, whiteboard or desktop, is enough to enable the share item, while the
// vote and recording items each depend on one.
TEST_F(Rights, ShareVoteAndRecordingItemsFollowTheirPermissions) {
  struct Row {
    const char* name;
    Names permissions;
    bool share, vote, recording;
  } const rows[] = {
      {"none", {}, false, false, false},
      {"whiteboard", {"CreateWhiteboard"}, true, false, false},
      {"desktop", {"CreateAppshare"}, true, false, false},
      {"vote", {"Voteshare"}, false, true, false},
      {"recording", {"OperateMeetingRecord"}, false, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto ctrl = Enter(row.permissions);
    ctrl->updateUserRightData();
    ASSERT_TRUE(ctrl->toolbarItem_Share.lock());
    EXPECT_EQ(ctrl->toolbarItem_Share.lock()->enable(), row.share);
    // The toolbar may lack the vote and the recording item, so they are checked only when present;
    // the share item is required.
    if (auto vote = ctrl->toolbarItem_Vote.lock()) {
      EXPECT_EQ(vote->enable(), row.vote);
    }
    if (auto recording = ctrl->toolbarItem_Recording.lock()) {
      EXPECT_EQ(recording->enable(), row.recording);
      EXPECT_EQ(recording->str_Text(), Text("mainmenu_MenuItem_Record"));
    }
    // Both sides are booleans, so the check works in both directions: in the "vote" row sharing is
    // refused and at least one closing line must appear, while in the "desktop" row there must be
    // none, or a refresh would end the user's own shares.
    EXPECT_EQ(CountOf(services.log, "DataArea.autoCloseAllSelfShareItem(NO)") > 0, !row.share)
        << "own shares are closed exactly when sharing is not allowed\n"
        << Lines(services.log);
  }
}

// The cloud-recording item follows its right, the login type (2: by room number) and the
// room's recording type, when the room tells of a change of that right.
TEST_F(Rights, TheCloudItemFollowsItsRightTheLoginTypeAndTheRecordingType) {
  const struct {
    const char* name;
    bool granted;
    int32_t loginType;
    int64_t recordType;
    bool shown;
  } rows[] = {
      {"granted", true, 0, 0, true},
      {"not granted", false, 0, 0, false},
      {"login by room number", true, 2, 0, false},
      {"another recording type", true, 0, 1, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The login type is in place before the window is built. The recording type is a field of the
    // window and is set after Enter, because every row gets a new window.
    auto param = std::make_shared<LoginParamObj>();
    param->nUserLoginType = row.loginType;
    KQWndLoginCtrl::instance()->loginParam = param;
    auto ctrl = Enter({"Audio"});
    ASSERT_FALSE(ctrl->toolbarItem_CloudRecording.lock()) << "an attendee's toolbar has no cloud item";
    ctrl->recordType = row.recordType;
    // The role table is changed before the notice is delivered, so a handler that looks the right
    // up and one that trusts the argument would come to the same answer.
    engine().UpdateRolePermissionByName("attendee", "ServerRecord", row.granted);
    ctrl->OnRolePermissionNotify(NSMutableString::make("attendee"), NSMutableString::make("ServerRecord"), row.granted);
    platform::ProcessMainLoop().RunUntilIdle();
    auto cloud = ctrl->toolbarItem_CloudRecording.lock();
    EXPECT_EQ(bool(cloud), row.shown);
    if (!cloud) continue;
    EXPECT_EQ(cloud->str_Text(), Text("mainmenu_MenuItem_StartCloudRecord"));
    engine().UpdateRolePermissionByName("attendee", "ServerRecord", false);
    ctrl->OnRolePermissionNotify(NSMutableString::make("attendee"), NSMutableString::make("ServerRecord"), false);
    platform::ProcessMainLoop().RunUntilIdle();
    // The local variable cloud still owns the item at this point, so lock() gives null only when
    // the window has cleared its weak pointer, not merely because nobody holds the item any more.
    EXPECT_FALSE(ctrl->toolbarItem_CloudRecording.lock()) << "the item outlived its right";
  }
  // The login window is a singleton that TearDown does not touch; without this its login parameter
  // would carry over into later tests.
  KQWndLoginCtrl::resetInstance();
}

// The share observer re-fills the main menu's share entries; the refresh of all rights
// re-titles the chair entry.
TEST_F(Rights, ANotificationForOnePermissionRunsOnlyItsObservers) {
  // One window serves all rows, so the log is emptied before each notification. The chat row
  // expects neither line, which shows that a permission's own notification does not set off the
  // general refresh.
  Enter({"Audio"});
  const struct {
    std::string name;
    bool share, all;
  } rows[] = {
      {"KQVoteshareNotify", true, false},
      {"KQCreateWhiteboardNotify", true, false},
      {"KQChatNotify", false, false},
      {kNotificationPermissionChange, true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    services.log.clear();
    NSNotificationCenter::defaultCenter().postNotification(row.name.c_str());
    platform::ProcessMainLoop().RunUntilIdle();
    EXPECT_EQ(CountOf(services.log, "MainMenu.updateShareMenu()") > 0, row.share) << Lines(services.log);
    EXPECT_EQ(CountOf(services.log, "MainMenu.updateChairMenuItem(") > 0, row.all) << Lines(services.log);
  }
}

// A role's permission given or taken away by the room reaches the item that shows it,
// without a refresh of all rights: a click then acts on the right as it is now.
TEST_F(Rights, ANoticeOfOnePermissionRefreshesTheItemThatShowsIt) {
  cameras.Add({"cam0", "Camera", "test camera"}, {{640, 640, 1, 480, 480, 1}});
  VideoConfig config;
  struct Row {
    const char* permission;
    // A pointer to member, since the item itself does not exist when the table is written: each
    // row enters anew and looks up its item in that row's window.
    std::weak_ptr<KQWidgetToolBarItem> KQWndMainFrameCtrl::*item;
    Names before;
  } const rows[] = {
      {"Audio", &KQWndMainFrameCtrl::toolbarItem_Speak, {}},
      {"Video", &KQWndMainFrameCtrl::toolbarItem_Video, {}},
      {"ApplyPresenter", &KQWndMainFrameCtrl::toolbarItem_Main, {}},
      {"CreateWhiteboard", &KQWndMainFrameCtrl::toolbarItem_Share, {}},
      {"Voteshare", &KQWndMainFrameCtrl::toolbarItem_Vote, {}},
      {"OperateMeetingRecord", &KQWndMainFrameCtrl::toolbarItem_Recording, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.permission);
    auto ctrl = Enter(row.before);
    auto item = ((*ctrl).*(row.item)).lock();
    if (!item) continue;  // an item the configuration leaves out
    // The item has to start disabled, otherwise the last check of the row would pass without the
    // notice having done anything.
    ASSERT_FALSE(item->enable());
    engine().UpdateRolePermissionByName("attendee", row.permission, true);
    ctrl->OnRolePermissionNotify(NSMutableString::make("attendee"), NSMutableString::make(row.permission), true);
    platform::ProcessMainLoop().RunUntilIdle();
    EXPECT_TRUE(item->enable()) << "the item still shows the right before";
  }
}

TEST_F(Rights, AClickOnADisabledItemAsksForRightsOrTellsTheChairItIsNotAllowed) {
  for (uint8_t right : {uint8_t(2), uint8_t(3)}) {
    SCOPED_TRACE(right == 3 ? "chair" : "attendee");
    auto ctrl = Enter({"Audio"}, right);
    auto share = ctrl->toolbarItem_Share.lock();
    ASSERT_TRUE(share);
    ASSERT_FALSE(share->enable());
    ctrl->onToolBarItemChange(share);
    // The second click finds the apply window already open. It must not be attached again, which
    // the count of child windows below shows: 1 for the attendee, 0 for the chair, who gets a
    // message sheet instead.
    ctrl->onToolBarItemChange(share);
    EXPECT_EQ(ctrl->wnd_ApplyManager->isVisible(), right != 3);
    EXPECT_EQ(ctrl->wnd_SheetMsg->isVisible(), right == 3);
    if (right == 3) {
      EXPECT_EQ(ctrl->Lab_SheetMsg->stringValue(), Text("MeetingInsideNotPermissionTip"));
    }
    EXPECT_EQ(CountOf(services.log, "Share.showKQWindow()"), 0);
    const auto children = ctrl->window()->childWindows();
    EXPECT_EQ(std::count(children.begin(), children.end(), ctrl->wnd_ApplyManager), right != 3 ? 1 : 0)
        << "the apply window opened more than once";
  }
}

TEST_F(Rights, AnEnabledItemRunsItsActionWhateverTheRole) {
  for (uint8_t right : {uint8_t(2), uint8_t(3)}) {
    SCOPED_TRACE(right == 3 ? "chair" : "attendee");
    auto ctrl = Enter({"Audio", "CreateWhiteboard"}, right);
    // The same two roles as in the test before, but with "CreateWhiteboard" granted the share item
    // is enabled, and the click runs its action without asking about the role.
    ctrl->onToolBarItemChange(ctrl->toolbarItem_Share.lock());
    EXPECT_EQ(CountOf(services.log, "Share.showKQWindow()"), 1) << Lines(services.log);
    EXPECT_FALSE(ctrl->wnd_ApplyManager->isVisible());
    ctrl->onToolBarItemChange(ctrl->toolbarItem_Exit.lock());
    ASSERT_TRUE(services.exitWindow);
    EXPECT_TRUE(services.exitWindow->window()->isVisible()) << "the exit item opens the exit window";
  }
}

TEST_F(Rights, TheSpeakItemWithoutAnAudioDeviceAndTheChatItemOutsideFullScreenDoNothing) {
  auto ctrl = Enter({});
  // Without permissions the speak item is disabled, and a disabled item would normally open the
  // apply window. The missing audio device is what makes the click end without a reaction.
  SetAudio(0, false);
  ctrl->updateUserRightData();
  ctrl->onToolBarItemChange(ctrl->toolbarItem_Speak.lock());
  EXPECT_FALSE(ctrl->wnd_ApplyManager->isVisible()) << "a disabled speak item without a device still asked";
  EXPECT_FALSE(ctrl->wnd_SheetMsg->isVisible());
  if (auto chat = ctrl->toolbarItem_Chat.lock()) {
    // A count other than zero is set first, because a click that cleared the notices would be
    // invisible on an item that starts at 0.
    chat->setInt_Notice(3);
    ctrl->onToolBarItemChange(chat);
    EXPECT_EQ(chat->int_Notice(), 3) << "outside full screen the chat item does nothing";
  }
  EXPECT_TRUE(room->Calls().empty());
}

TEST_F(Rights, TheMainMenuEntriesPointAtTheWindowWhileItExists) {
  auto ctrl = Enter({"Audio"});
  auto quit = services.mainMenu.menuItem(IMainMenu::Item::Quit);
  auto chair = services.mainMenu.menuItem(IMainMenu::Item::ApplyChair);
  EXPECT_EQ(quit->action(), "onQuit");
  EXPECT_EQ(quit->target(), std::static_pointer_cast<NSResponder>(ctrl));
  EXPECT_EQ(chair->action(), "onApplyChair");
  ASSERT_TRUE(services.mainMenu.splitScreenAction);
  // The test still holds the window through ctrl, so the empty action and target below come from
  // destroy() clearing the entries and not from the object's disappearance.
  ctrl->destroy();
  EXPECT_EQ(chair->action(), "");
  EXPECT_FALSE(chair->target());
  EXPECT_FALSE(services.mainMenu.splitScreenAction);
  EXPECT_GE(CountOf(services.log, "MainMenu.resetQuitAction()"), 1);
  EXPECT_GE(CountOf(services.log, "MainMenu.setEnabledMeetingMenu(NO)"), 1);
}

// Adds nothing to the fixture; it only lists the role requests and answers under a suite name of
// their own.
class Roles : public Rights {};

TEST_F(Roles, TheChairPasswordIsSentOnlyWithOneTo32Utf16Units) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // one character, two UTF-16 units
  std::string sixteenEmoji, thirtyTwo = std::string(32, 'p');
  // Sixteen characters of two units each make exactly 32 units, the longest password accepted. The
  // last row is the counterpart: 31 letters and one emoji are 32 characters but 33 units, so a
  // limit counted in characters would wrongly let it through.
  for (int i = 0; i < 16; ++i) sixteenEmoji += emoji;
  const struct {
    const char* name;
    std::string password;
    const char* error;  // null: sent
  } rows[] = {
      {"empty", "", "mainframeWnd_Msg_ChairPsdIsEmpty"},
      {"32 units", thirtyTwo, nullptr},
      {"33 units", thirtyTwo + "q", "mainframeWnd_Msg_ChairPsdIsTooLong"},
      {"16 emoji are 32 units", sixteenEmoji, nullptr},
      {"an emoji past 31 units", std::string(31, 'p') + emoji, "mainframeWnd_Msg_ChairPsdIsTooLong"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new window for each row, so the sheet starts closed and the error label hidden whatever
    // the row before did.
    auto ctrl = Enter({"Audio", "ApplyAdminPermissions"});
    ctrl->onApplyChair();
    ASSERT_TRUE(ctrl->wnd_ChairPsd->isVisible()) << "the sheet did not open";
    EXPECT_TRUE(ctrl->lab_PsdErrorMsg->isHidden());
    ctrl->edit_Psd->setStringValue(row.password);
    ctrl->btn_OK->performClick();
    const auto calls = room->Calls();
    if (row.error) {
      EXPECT_TRUE(ctrl->wnd_ChairPsd->isVisible()) << "the sheet closed on a refused password";
      EXPECT_FALSE(ctrl->lab_PsdErrorMsg->isHidden());
      EXPECT_EQ(ctrl->lab_PsdErrorMsg->stringValue(), Text(row.error));
      EXPECT_EQ(CountOf(calls, "Room.ReqChairRight("), 0);
    } else {
      EXPECT_FALSE(ctrl->wnd_ChairPsd->isVisible());
      // The whole list is compared, so the password has to go out once, unchanged, and with no
      // other request beside it.
      EXPECT_EQ(calls, std::vector<std::string>{"Room.ReqChairRight(1," + row.password + ")"});
      EXPECT_EQ(ctrl->edit_Psd->stringValue(), "") << "the password stayed in the field";
    }
  }
}

TEST_F(Roles, CancelClosesTheSheetAndLeavesNoPasswordInTheField) {
  auto ctrl = Enter({"ApplyAdminPermissions"});
  ctrl->onApplyChair();
  ctrl->edit_Psd->setStringValue("hidden-73");
  ctrl->btn_Cancel->performClick();
  EXPECT_FALSE(ctrl->wnd_ChairPsd->isVisible());
  EXPECT_EQ(ctrl->edit_Psd->stringValue(), "");
  EXPECT_TRUE(room->Calls().empty());
}

TEST_F(Roles, TheChairsApplyEntryGivesTheChairUpWithoutTheSheet) {
  auto ctrl = Enter({"ApplyAdminPermissions"}, 3);
  // The same entry that opens the password sheet for an attendee sends a request at once when the
  // local user's right is 3; state 0 for the user's own id gives the chair up.
  ctrl->onApplyChair();
  EXPECT_FALSE(ctrl->wnd_ChairPsd->isVisible());
  EXPECT_EQ(room->Calls(), std::vector<std::string>{"Room.ManagerState(4001,0)"});
}

TEST_F(Roles, TheApplyWindowOpensTheSheetAndClosesOnCancel) {
  auto ctrl = Enter({"Audio"});
  ctrl->showApplyManagerAlert();
  ASSERT_TRUE(ctrl->wnd_ApplyManager->isVisible());
  ctrl->btn_ApplyManager->performClick();
  EXPECT_FALSE(ctrl->wnd_ApplyManager->isVisible());
  EXPECT_TRUE(ctrl->wnd_ChairPsd->isVisible());
  // The sheet opened by the apply button is closed first, so that the second half starts from a
  // window with neither of the two showing and tests the close button alone.
  ctrl->onChairPsdCancel();
  ctrl->showApplyManagerAlert();
  ctrl->btn_CloseWnd->performClick();
  EXPECT_FALSE(ctrl->wnd_ApplyManager->isVisible());
}

// The member panel asks its host, the window's own, for the apply window when the local
// user may not broadcast another participant's audio.
TEST_F(Roles, TheMemberPanelsApplyForRightsOpensTheWindowsApplyWindow) {
  auto ctrl = Enter({"Audio"});
  auto panel = std::dynamic_pointer_cast<KQViewMeetingUserCtrl>(ctrl->viewCtrl_MeetingUser);
  ASSERT_TRUE(panel) << "the window's member panel is the real one";
  RoomUserInfoObj guest;
  ASSERT_TRUE(ConfDataContainerAdaptor::getInstance()->userMgr->getUser(kGuest, &guest));
  ASSERT_FALSE(ctrl->wnd_ApplyManager->isVisible());
  panel->broadcastAudioWithUser(guest);
  EXPECT_TRUE(ctrl->wnd_ApplyManager->isVisible());
  EXPECT_TRUE(room->Calls().empty()) << "nothing is sent without the right";
  ctrl->btn_CloseWnd->performClick();
  EXPECT_FALSE(ctrl->wnd_ApplyManager->isVisible());
}

TEST_F(Roles, PresenterAndSpeakerRequestsSendTheStatesTheirHelpersAllow) {
  const struct {
    const char* name;
    Names permissions;
    uint8_t dataState, audioState;
    const char* presenterCall;  // null: the no-permission panel
    const char* speakerCall;
  } rows[] = {
      {"no rights", {}, 0, 0, nullptr, nullptr},
      {"may take at once", {"ApplyPresenter", "ConfigOthersPresenter", "Audio", "AudioCanBeBroadcasted",
                            "ApplyBroadcastOwnAudio", "BroadcastOwnAudio"},
       0, 0, "Room.UserDataState(4001,2)", "Room.UserAudioState(4001,0,2)"},
      {"must apply", {"ApplyPresenter", "Audio", "AudioCanBeBroadcasted", "ApplyBroadcastOwnAudio"}, 0, 0,
       "Room.UserDataState(4001,1)", "Room.UserAudioState(4001,0,1)"},
      {"gives up", {"ApplyPresenter", "Audio", "AudioCanBeBroadcasted", "ApplyBroadcastOwnAudio", "StopBroadcastOwnAudio"},
       2, 2, "Room.UserDataState(4001,0)", "Room.UserAudioState(4001,0,0)"},
      {"cannot give up", {"Audio", "AudioCanBeBroadcasted", "ApplyBroadcastOwnAudio"}, 1, 2, nullptr, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto ctrl = Enter(row.permissions, 2, row.dataState);
    SetAudio(row.audioState);
    // The flag lives in a shared object that outlasts each row's window, so it is set back by
    // hand. It is expected to be true only when the user had a data state other than 0 and the
    // request was sent: in "gives up" with state 2, but not in "cannot give up", where the
    // permission is lacking.
    RolePermissionManager::shared().isGiveHost = false;
    ctrl->onApplyMain();
    EXPECT_EQ(room->Calls(), row.presenterCall ? std::vector<std::string>{row.presenterCall} : std::vector<std::string>{});
    EXPECT_EQ(ctrl->wnd_SheetMsg->isVisible(), row.presenterCall == nullptr);
    EXPECT_EQ(RolePermissionManager::shared().isGiveHost, row.dataState != 0 && row.presenterCall != nullptr);
    // The presenter half may have left the no-permission panel open and a call recorded; both are
    // removed so that the speaker half is judged alone.
    ctrl->endSheetMsg();
    room->ClearCalls();
    ctrl->onApplySpeak();
    EXPECT_EQ(room->Calls(), row.speakerCall ? std::vector<std::string>{row.speakerCall} : std::vector<std::string>{});
    EXPECT_EQ(ctrl->wnd_SheetMsg->isVisible(), row.speakerCall == nullptr);
  }
}

TEST_F(Roles, ASpeakRequestWithTheMicrophoneDeniedSendsNothing) {
  auto ctrl = Enter({"Audio", "AudioCanBeBroadcasted", "ApplyBroadcastOwnAudio", "BroadcastOwnAudio"});
  // These permissions would send "Room.UserAudioState(4001,0,2)", as the table above shows, so the
  // denied microphone is the only reason why nothing goes out.
  microphoneAllowed = false;
  ctrl->onApplySpeak();
  EXPECT_TRUE(room->Calls().empty());
}

// The same result code can be shown or dropped: 4103 with operate 1 or with rights 1 is shown,
// while with operate 0 and rights 4 or 5 it is not. Success and a code without a text, 9999, show
// nothing either.
TEST_F(Roles, OperateRightsFailuresShowTheirTextExceptAFailedReleaseOfAShare) {
  const struct {
    long long result;
    int32_t operate, rights;
    const char* key;  // null: nothing shown
  } rows[] = {
      {4103, 1, 1, "UserNotAuthorizedAccess"}, {4104, 1, 4, "ArgumentsError"},  {8478, 1, 6, "Tips_whiteBoardCount"},
      {8486, 1, 5, "OnlyOnePersonCanShareTips"}, {4103, 0, 1, "UserNotAuthorizedAccess"}, {4103, 0, 4, nullptr},
      {4103, 0, 5, nullptr},                    {8478, 0, 6, nullptr},                    {0, 1, 4, nullptr},
      {9999, 1, 4, nullptr},
  };
  auto ctrl = Enter({"Audio"});
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.result) + " operate " + std::to_string(row.operate) + " rights " +
                 std::to_string(row.rights));
    // One window serves all rows, so a panel left by the previous row is closed first; otherwise a
    // silent row would find it still visible.
    ctrl->endSheetMsg();
    auto data = std::make_shared<OperateRightsDataObj>();
    data->operate = row.operate;
    data->rights = row.rights;
    data->user = kLocal;
    ctrl->OnOperateRights(row.result, data);
    EXPECT_EQ(ctrl->wnd_SheetMsg->isVisible(), row.key != nullptr);
    if (row.key) {
      EXPECT_EQ(ctrl->Lab_SheetMsg->stringValue(), Text(row.key));
      EXPECT_EQ(ctrl->btn_SheetOK->title(), Text("mainframeWnd_btn_Ok"));
    }
  }
}

TEST_F(Roles, ARoleChangeOfAnotherUserRefreshesOnlyThatUsersRow) {
  struct RowLog final : IMeetingUserPanel {
    std::shared_ptr<NSView> view() override { return m_view; }
    void UpdateUserInfo(const std::shared_ptr<RoomUserInfoObj>& user) override { rows.push_back(user->dwUserID); }
    std::vector<uint64_t> rows;
    std::shared_ptr<NSView> m_view = NSView::make(NSMakeRect(0, 0, 10, 10));
  };
  std::shared_ptr<RowLog> panel;
  MeetingPanelFactory::setMeetingUserMaker([&panel] { return panel = std::make_shared<RowLog>(); });
  auto ctrl = Enter({"ApplyAdminPermissions"});
  // The maker refers to the local variable panel. It is removed as soon as the window has been
  // built and before the first ASSERT, so no early return can leave it behind for a later test.
  MeetingPanelFactory::setMeetingUserMaker(nullptr);
  ASSERT_TRUE(panel);
  // Entering the room may already have refreshed rows; only those refreshed by the role change are
  // to count.
  panel->rows.clear();
  ctrl->OnUserRight(kGuest, 3);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(panel->rows, std::vector<uint64_t>{kGuest});
  EXPECT_FALSE(ctrl->wnd_SheetMsg->isVisible()) << "another user's role showed a panel";
  EXPECT_EQ(CountOf(services.log, "MainMenu.updateChairMenuItem("), 1) << "only the permission change's refresh";
  services.log.clear();
  ctrl->OnUserRight(kLocal, 3);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_TRUE(ctrl->wnd_SheetMsg->isVisible());
  EXPECT_EQ(ctrl->Lab_SheetMsg->stringValue(), Text("mainframeWnd_lab_ApplyMsg_BecomeChair"));
  EXPECT_GE(CountOf(services.log, "MainMenu.updateChairMenuItem(YES,1)"), 1) << Lines(services.log);
}

TEST_F(Roles, ChairRepliesShowOnlyAFailureOfARequestMade) {
  auto ctrl = Enter({"ApplyAdminPermissions"});
  ctrl->OnReqChairRightRet(1, 5);
  EXPECT_FALSE(ctrl->wnd_SheetMsg->isVisible()) << "a reply without a request showed a panel";
  // Only the first element names std::tuple; the element type is deduced from it and the other
  // braces convert to it. Of the three replies only flag 1 with a result other than 0 shows a
  // panel.
  for (auto [flag, result, shown] : {std::tuple{1, 0, false}, {0, 5, false}, {1, 5, true}}) {
    SCOPED_TRACE(std::to_string(flag) + "," + std::to_string(result));
    ctrl->endSheetMsg();
    // Each reply needs a request of its own, since a reply without one is dropped, as the lines
    // above the loop show.
    ctrl->onApplyChair();
    ctrl->edit_Psd->setStringValue("pw");
    ctrl->onChairPsdOK();
    ctrl->OnReqChairRightRet(flag, result);
    EXPECT_EQ(ctrl->wnd_SheetMsg->isVisible(), shown);
  }
}

TEST_F(Roles, TheChairPasswordReachesNoLogLine) {
  std::vector<std::string> lines;
  // Installed before Enter so that the lines written while the window is built are collected too,
  // and removed before the vector it refers to goes out of scope.
  SetUiLogCallback([&lines](const std::string& line) { lines.push_back(line); });
  auto ctrl = Enter({"ApplyAdminPermissions", "Audio"});
  ctrl->onApplyChair();
  ctrl->edit_Psd->setStringValue("chair-secret-91");
  ctrl->onChairPsdOK();
  ctrl->OnReqChairRightRet(1, 5);
  ctrl->onApplySpeak();
  SetUiLogCallback(nullptr);
  for (const std::string& line : lines) EXPECT_EQ(line.find("chair-secret-91"), std::string::npos) << line;
}

}  // namespace rights_test
