// The member panel's per-user menu as a table of entries over own and other participants,
// the rights and the channels; the audio and video rules, the row buttons and the menu
// actions as the commands that reach the room and what the host is asked to show.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSEvent.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/appkit/NSWindow.h"
#include "tests/support/FakeMeetingWindow.h"
#include "tests/uimeetingmembers/MemberPanelFixture.h"
#include "ui/app/KQMediaAuthorizationManager.h"
#include "ui/meeting/members/KQViewUserItem.h"

namespace member_tests {
namespace menus {
namespace {

// Drives the member panel's menus and row buttons as a user would and compares two records: the
// commands the scripted room received and the calls the panel made on its host. Use sets up a room
// with chosen rights and cameras, SetAudio and SetCamera put channels into a state, and Sent and
// Asked return what came since their last call and empty the record. Opening a menu blocks in its
// own loop, so tests that look inside an open one post a task first and open it afterwards. The
// states in the expected commands read 0 for off, 1 for asking and 2 for granted or broadcast.
constexpr uint32_t kLocal = 4001, kOther = 4002, kThird = 4003;

// Stands in for the panel's host and turns each call into a short text such as "addVideo(4002,1)",
// so one comparison covers which calls came, their arguments and their order.
class RecordingHost final : public KQViewMeetingUserHost {
 public:
  void showApplyManagerAlert() override { calls.push_back("apply"); }
  void main_notPermissionSheet() override { calls.push_back("noPermission"); }
  void addUserVideo(uint64_t user, uint64_t media) override { calls.push_back(Two("addVideo", user, media)); }
  void removeUserVideo(uint64_t user, uint64_t media) override { calls.push_back(Two("removeVideo", user, media)); }
  void chatWithUser(const std::shared_ptr<RoomUserInfoObj>& user) override {
    // A missing user is recorded as 0 instead of being dereferenced.
    calls.push_back("chat(" + std::to_string(user ? user->dwUserID : 0) + ")");
  }
  void showRemoteSystemSet(uint64_t user) override { calls.push_back("remote(" + std::to_string(user) + ")"); }
  std::vector<std::string> calls;

 private:
  static std::string Two(const char* name, uint64_t a, uint64_t b) {
    return std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + ")";
  }
};

// Rights for broadcasting one's own audio and video directly, and others'.
std::set<std::string> MenuRights() {
  // Starts from the fixture's AllRights and adds to it; the set ignores names that are already
  // there. Tests take single rights away again with Without.
  std::set<std::string> rights = AllRights();
  for (const char* more : {"ApplyBroadcastOwnAudio", "StopBroadcastOwnAudio", "ApplyBroadcastOwnVideo",
                           "StopBroadcastOwnVideo", "ViewOthersVideo", "ConfigOthersAdminPermissions", "KickUser",
                           "ConfigOthersAudio", "ConfigOthersVideo", "ModifyUserInfo", "Chat", "OperatePrivateChat"})
    rights.insert(more);
  return rights;
}

// Takes the set by value, so the caller's full set stays intact for the next row. A name that is
// not in the set is ignored.
std::set<std::string> Without(std::set<std::string> rights, std::initializer_list<const char*> gone) {
  for (const char* name : gone) rights.erase(name);
  return rights;
}

// Fixture with three participants, a panel inside a real window and a recording host. Use may be
// called again within a test to start over with other rights or cameras.
class MemberMenus : public MemberPanelTest {
 protected:
  void TearDown() override {
    // The base fixture goes first, while the window that holds the panel's view and the adaptor
    // still exist; these are released after it.
    MemberPanelTest::TearDown();
    if (keyWindow) keyWindow->close();
    keyWindow.reset();
    window.reset();
    adaptor.reset();
  }
  // The local user 4001, 4002 with the cameras given and 4003, each with a microphone
  // (audio channel 1) in state 0; the panel in a key window, the room entered.
  void Use(const std::set<std::string>& rights, std::vector<uint8_t> otherCameras = {0},
           std::vector<uint8_t> localCameras = {0}) {
    // The local user comes first. The two camera lists are parameters in the opposite order: Use
    // takes the other participant's before the local one's.
    UseRoom({Person(kLocal, "me", localCameras), Person(kOther, "other", otherCameras), Person(kThird, "third")},
            rights);
    for (uint32_t id : {kLocal, kOther, kThird}) SetAudio(id, 0);
    host = std::make_shared<RecordingHost>();
    panel->host = host;
    keyWindow = NSWindow::make(NSMakeRect(0, 0, 240, 600), 0);
    // The panel's menu entries have no target, so their actions need a view inside a key window to
    // find the panel through the responder chain.
    keyWindow->contentView()->addSubview(panel->view());
    keyWindow->makeKeyAndOrderFront();
    window = std::make_shared<testsupport::FakeMeetingWindow>([](const std::string&) {});
    adaptor = room->Enter(window);
    window->adaptor = adaptor;
    for (uint32_t id : {kLocal, kOther, kThird}) panel->OnUserEnter(User(id));
    // Lets the rebuild deferred by the three entries run, so the table has its rows before a test
    // looks at them.
    NSRunLoop::advance(1000);
    // Drops what entering the room recorded, so a test sees just the commands it caused.
    room->ClearCalls();
  }
  // With device false the channel keeps its id and state but reports no microphone. The channel id
  // 1 is the middle number in commands such as "UserAudioState(4002,1,2)".
  void SetAudio(uint32_t id, uint8_t state, bool device = true) {
    Change(id, [&](RoomUserInfoObj& u) {
      u.audioChannel->bHasAudio = device ? 1 : 0;
      u.audioChannel->bID = 1;
      u.audioChannel->bState = state;
    });
  }
  // Changes a camera the user already has; the cameras themselves are named in the call to Use.
  void SetCamera(uint32_t id, uint8_t media, uint8_t state) {
    Change(id, [&](RoomUserInfoObj& u) { u.vclMgr->setChannelState(media, state); });
  }
  // The commands the room got since the last look.
  std::vector<std::string> Sent() {
    std::vector<std::string> sent;
    // Keeps the calls that start with "Room." and cuts off those five characters, so
    // "Room.KickUser(4001,4002)" becomes "KickUser(4001,4002)".
    for (const std::string& call : room->Calls())
      if (call.rfind("Room.", 0) == 0) sent.push_back(call.substr(5));
    room->ClearCalls();
    return sent;
  }
  std::vector<std::string> Asked() {
    auto asked = host->calls;
    host->calls.clear();
    return asked;
  }
  // A row button of the user as a click on it would send it.
  std::shared_ptr<KQImageStateButton> Button(uint32_t id) {
    // The tag carries the user id, which is how the button handlers learn whose row was clicked.
    auto button = KQImageStateButton::make(NSMakeRect(0, 0, 24, 24));
    button->setTag(long(id));
    return button;
  }
  // The menu prepared for the user as a right-click would show it.
  void Prepare(uint32_t id) {
    // One menu object serves all participants, so it is reset before it is fitted to this user;
    // otherwise entries hidden or ticked for the last one could remain.
    panel->resetMenu();
    panel->resetMenuWithItemUserInfo(*User(id));
  }
  NSMenuItemRef Entry(long tag) { return panel->menu_More->itemWithTag(tag); }
  // Chooses the entry of the per-user menu for the user.
  void Choose(uint32_t id, long tag) {
    // Prepared anew for each choice, because onMenuChange gets just the entry and the user comes
    // from the panel's menuUserID, which the preparation sets.
    Prepare(id);
    panel->onMenuChange(Entry(tag));
  }

  std::shared_ptr<RecordingHost> host;
  std::shared_ptr<NSWindow> keyWindow;
  std::shared_ptr<testsupport::FakeMeetingWindow> window;
  std::shared_ptr<MeetingRoomStateAdaptor> adaptor;
};

TEST_F(MemberMenus, TheMenuHasItsElevenEntriesAtTheirIndicesAndTags) {
  Use(MenuRights());
  panel->initMenu();
  const auto& items = panel->menu_More->itemArray();
  ASSERT_EQ(items.size(), 11u);
  EXPECT_EQ(panel->menu_More->title(), "menu");
  EXPECT_FALSE(panel->menu_More->autoenablesItems());
  // The separator at index 3 shifts the rest: up to index 2 the tag equals the index, from index 4
  // on it is one less, so index 10 has tag 9. Tests therefore look entries up by tag.
  const long tags[] = {0, 1, 2, -1, 3, 4, 5, 6, 7, 8, 9};
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    if (tags[i] < 0) {
      EXPECT_TRUE(items[i]->isSeparatorItem());
      continue;
    }
    EXPECT_EQ(items[i]->tag(), tags[i]);
    EXPECT_EQ(items[i]->action(), "onMenuChange:");
    EXPECT_EQ(items[i]->keyEquivalent(), "");
    // An action without a target is sent up the responder chain; a later test relies on that to
    // reach the panel.
    EXPECT_FALSE(items[i]->target());
  }
  EXPECT_EQ(items[10]->title(), Text("meetingUserView_menu_KickUser"));
  EXPECT_EQ(panel->menu_MultiVideo->title(), "menu_multiVideo");
}

// Each entry: shown (visible and enabled), hidden, ticked.
struct EntryLook {
  // True means visible and enabled. The tick is a separate matter: an entry can be hidden and
  // still ticked.
  bool shown;
  bool ticked = false;
};

TEST_F(MemberMenus, EntriesFollowTheParticipantTheRightsAndTheChannels) {
  struct Case {
    const char* name;
    std::set<std::string> rights;
    uint32_t user;
    std::vector<uint8_t> cameras;  // of the user, each broadcast
    uint8_t audio;
    std::map<long, EntryLook> expected;
    // Last in the struct so that most rows can leave it out; their cameras are then broadcast.
    uint8_t cameraState = 2;
  };
  const std::set<std::string> all = MenuRights();
  // Without this right the local user can only ask to broadcast video. The row using it hides the
  // combined entry 1 or video entry for a camera that is off, while audio entry 4 stays.
  const std::set<std::string> mustApplyVideo = Without(all, {"BroadcastOwnVideo"});
  const Case cases[] = {
      {"own, all rights, one camera broadcast, speaking", all, kLocal, {0}, 2,
       {{0, {true}}, {1, {true, true}}, {2, {true, true}}, {3, {false}}, {4, {true, true}}, {7, {false}},
        {8, {true}}, {9, {false}}}},
      {"own, must apply for video", mustApplyVideo, kLocal, {0}, 0, {{1, {false}}, {4, {true}}}, 0},
      {"own without a camera", all, kLocal, {}, 0, {{0, {false}}, {1, {false}}, {2, {false}}}},
      {"other, all rights, one camera", all, kOther, {0}, 0,
       {{0, {true}}, {1, {true, true}}, {2, {true}}, {3, {true}}, {4, {true}}, {5, {true}}, {6, {true}},
        {8, {true}}, {9, {true}}}},
      {"other without rights to see or broadcast", Without(all, {"ViewOthersVideo", "BroadcastOthersVideo",
                                                                 "BroadcastOthersAudio", "KickUser"}),
       kOther, {0}, 0, {{0, {false}}, {1, {false, true}}, {4, {false}}, {9, {false}}}},
      {"other without a camera", all, kOther, {}, 2, {{0, {false}}, {4, {true, true}}}},
      {"other, two cameras", all, kOther, {0, 1}, 0, {{0, {true, false}}, {1, {true, false}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The row's cameras go to the participant under test; the other side keeps a single camera 0.
    std::vector<uint8_t> local = c.user == kLocal ? c.cameras : std::vector<uint8_t>{0};
    std::vector<uint8_t> other = c.user == kOther ? c.cameras : std::vector<uint8_t>{0};
    Use(c.rights, other, local);
    SetAudio(c.user, c.audio);
    // Set one by one after Use, so that the row's state and not the room's starting state decides
    // the ticks.
    for (uint8_t media : c.cameras) SetCamera(c.user, media, c.cameraState);
    Prepare(c.user);
    EXPECT_EQ(panel->menuUserID, int64_t(c.user));
    for (const auto& [tag, look] : c.expected) {
      SCOPED_TRACE("tag " + std::to_string(tag));
      auto entry = Entry(tag);
      EXPECT_EQ(!entry->isHidden(), look.shown);
      if (look.shown) {
        EXPECT_TRUE(entry->isEnabled());
      }
      // Checked for hidden entries as well: in the row without rights, entry 1 is hidden yet
      // ticked because the camera is broadcast.
      EXPECT_EQ(entry->state() == NSMenuItem::kStateOn, look.ticked);
    }
    // With two cameras the parent entries carry no tick, since one tick could not speak for both;
    // the channel menus show the state per camera.
    if (c.cameras.size() == 2) {
      // Two channels: each entry opens a channel menu, lowest media id first.
      auto recv = Entry(0)->submenu();
      auto broad = Entry(1)->submenu();
      ASSERT_TRUE(recv && broad);
      EXPECT_EQ(recv->title(), "multVideo_SubMenu");
      ASSERT_EQ(broad->numberOfItems(), 2);
      EXPECT_EQ(broad->itemAtIndex(0)->tag(), 0);
      EXPECT_EQ(broad->itemAtIndex(1)->tag(), 1);
      EXPECT_EQ(broad->itemAtIndex(0)->action(), "onBroadMultiVideoMenuChange:");
      EXPECT_EQ(recv->itemAtIndex(0)->action(), "onRecvMultiVideoMenuChange:");
      EXPECT_EQ(broad->itemAtIndex(0)->state(), NSMenuItem::kStateOn) << "a broadcast channel is ticked";
      EXPECT_EQ(recv->itemAtIndex(0)->state(), NSMenuItem::kStateOff) << "not received";
    } else {
      // With one camera or none the entry acts directly, so a submenu left from another user would
      // be wrong here.
      EXPECT_FALSE(Entry(0)->submenu());
    }
  }
}

TEST_F(MemberMenus, TheUserInformationEntryIsTitledForEditingOnlyForAnotherWithTheRight) {
  Use(MenuRights());
  // Editing takes both conditions: the same right gives the local user the show title, and another
  // participant gets it once the right is gone.
  Prepare(kOther);
  EXPECT_EQ(Entry(8)->title(), Text("meetingUserView_menu_ModifyUserInfo"));
  Prepare(kLocal);
  EXPECT_EQ(Entry(8)->title(), Text("meetingUserView_menu_ShowUserInfo"));
  Use(Without(MenuRights(), {"ModifyUserInfo"}));
  Prepare(kOther);
  EXPECT_EQ(Entry(8)->title(), Text("meetingUserView_menu_ShowUserInfo"));
}

TEST_F(MemberMenus, TheMoreButtonsMenuHidesTheBroadcastEntriesAndTheNextRightClickShowsThem) {
  Use(MenuRights());
  // Row 0 is the local user, so row 1 is 4002. The check on the cell's id guards the right-click
  // on row 1 further down.
  auto cell = std::dynamic_pointer_cast<KQViewUserItem>(panel->table_AllUser->viewAtColumn(0, 1, true));
  ASSERT_TRUE(cell);
  ASSERT_EQ(cell->userID(), int64_t(kOther));
  bool shown = false;
  // Queued before the button is pressed, because the press returns only when the menu closes. The
  // flag proves that the task ran while this menu was up.
  NSRunLoop::post([&] {
    shown = NSMenu::shownContextMenu() == panel->menu_More;
    // Tags 1 and 4 are the video and audio broadcast entries; tag 9, the kick entry, shows that
    // the rest of the menu remains.
    EXPECT_TRUE(Entry(1)->isHidden());
    EXPECT_TRUE(Entry(4)->isHidden());
    EXPECT_FALSE(Entry(9)->isHidden());
    panel->menu_More->cancelTracking();
  });
  panel->onUserMoreBtnAction(Button(kOther));
  EXPECT_TRUE(shown);
  EXPECT_FALSE(panel->menu_More->highlightedItem()) << "nothing preselected";

  shown = false;
  NSRunLoop::post([&] {
    shown = NSMenu::shownContextMenu() == panel->menu_More;
    EXPECT_FALSE(Entry(1)->isHidden());
    EXPECT_FALSE(Entry(4)->isHidden());
    panel->menu_More->cancelTracking();
  });
  // The same menu object opens for the same user, so the two entries hidden a moment ago have to
  // be shown again.
  panel->menuWhenRClickedInRow(*panel->table_AllUser, 1);
  EXPECT_TRUE(shown);

  // A row that names nobody opens nothing.
  shown = false;
  // No menu opens this time, so the task stays queued until runUntilIdle. Cancelling when one is
  // shown keeps a failure from leaving the test stuck in the menu's loop.
  NSRunLoop::post([&] {
    shown = NSMenu::shownContextMenu() != nullptr;
    if (shown) panel->menu_More->cancelTracking();
  });
  panel->onUserMoreBtnAction(Button(uint32_t(KQViewMeetingUserCtrl::kNoUserTag)));
  NSRunLoop::runUntilIdle();
  EXPECT_FALSE(shown);
}

TEST_F(MemberMenus, AParticipantLeavingWhileItsMenuIsOpenClosesIt) {
  Use(MenuRights());
  bool shown = false;
  NSRunLoop::post([&] {
    shown = NSMenu::shownContextMenu() == panel->menu_More;
    panel->OnUserLeave(kThird);  // another participant: the menu stays
    EXPECT_EQ(NSMenu::shownContextMenu(), panel->menu_More);
    panel->OnUserLeave(kOther);
  });
  // Nothing in the task cancels the menu, so this call returns because the participant's leaving
  // closed it.
  panel->openMoreMenu(kOther);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(NSMenu::shownContextMenu());
}

// The meeting going away takes an open member or channel menu with it: nothing is left
// tracking over a panel that no longer lists anyone.
TEST_F(MemberMenus, LeavingTheMeetingClosesAnOpenMenu) {
  // Two cameras, because the video button opens the channel menu when there is more than one
  // channel to choose from.
  Use(MenuRights(), {0, 1});
  for (bool channelMenu : {false, true}) {
    SCOPED_TRACE(channelMenu ? "channel menu" : "member menu");
    bool shown = false, stillOpen = false;
    NSRunLoop::post([&] {
      auto menu = NSMenu::shownContextMenu();
      // The test for a menu comes first, so that two empty pointers do not count as a match.
      shown = menu && menu == (channelMenu ? panel->menu_MultiVideo : panel->menu_More);
      panel->destroy();
      // Runs inside the menu's tracking when it goes on, after it otherwise.
      NSRunLoop::post([&, menu] {
        stillOpen = NSMenu::shownContextMenu() != nullptr;
        if (stillOpen && menu) menu->cancelTracking();  // so that the test goes on
      });
    });
    if (channelMenu) panel->onUserVideoBtnAction(Button(kOther));
    else panel->openMoreMenu(kOther);
    // If destroy closed the menu, the inner task is still queued and has to run before stillOpen
    // is read.
    NSRunLoop::runUntilIdle();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(stillOpen);
    // The panel was destroyed, so the second round needs a new room and panel.
    Use(MenuRights(), {0, 1});
  }
}

// Rights lost while the menu is open: an entry chosen then, which the menu would no
// longer offer, sends nothing; one still offered goes on.
TEST_F(MemberMenus, AnEntryTheRightsNoLongerOfferSendsNothing) {
  struct Case {
    long tag;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {KQViewMeetingUserCtrl::kTagKick, {}},
      {KQViewMeetingUserCtrl::kTagAwardMain, {}},
      {KQViewMeetingUserCtrl::kTagAwardAdmin, {}},
      {KQViewMeetingUserCtrl::kTagPrivateChat, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    Use(MenuRights());
    NSRunLoop::post([&] {
      auto menu = NSMenu::shownContextMenu();
      ASSERT_EQ(menu, panel->menu_More);
      // Shows that the entry was on offer when the menu opened, so the empty result comes from the
      // lost right and not from a hidden entry.
      ASSERT_FALSE(Entry(c.tag)->isHidden());
      // The local user's role changes to one with no rights in this room.
      Change(kLocal, [](RoomUserInfoObj& u) { u.strRole = NSMutableString::make("guest"); });
      // The open menu still has the entry as it was built under the old role, so the action itself
      // has to ask for the right again. The index is looked up because tags and indices differ
      // after the separator.
      menu->chooseItemAtIndex(menu->indexOfItemWithTag(c.tag));
    });
    panel->openMoreMenu(kOther);
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_TRUE(Asked().empty());
  }
  // With the rights kept, the entry acts.
  Use(MenuRights());
  // The counterpart to the rows above: the same route with the role unchanged does send the kick,
  // so their silence is not a menu that fails to act.
  NSRunLoop::post([&] {
    auto menu = NSMenu::shownContextMenu();
    menu->chooseItemAtIndex(menu->indexOfItemWithTag(KQViewMeetingUserCtrl::kTagKick));
  });
  panel->openMoreMenu(kOther);
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"KickUser(4001,4002)"}));
}

// The receive channel menu of two cameras: an entry shows that camera; one chosen after
// the camera went, or after the right to see others' video went, shows nothing.
TEST_F(MemberMenus, TheReceiveChannelMenuShowsOnlyACameraStillThereAndAllowed) {
  Use(MenuRights(), {0, 1});
  Prepare(kOther);
  // Held across the changes below: it keeps its two entries after the camera and the right are
  // gone, which is the stale menu this test needs.
  auto channels = Entry(KQViewMeetingUserCtrl::kTagRecvVideo)->submenu();
  ASSERT_TRUE(channels);
  ASSERT_EQ(channels->numberOfItems(), 2);
  panel->onRecvMultiVideoMenuChange(channels->itemAtIndex(1));
  EXPECT_EQ(Asked(), (std::vector<std::string>{"addVideo(4002,1)"}));

  // Entry 1 still names media id 1, but the user no longer has that channel, so the handler must
  // look it up when chosen.
  Change(kOther, [](RoomUserInfoObj& u) { u.vclMgr->rmvChannel(1); });
  panel->onRecvMultiVideoMenuChange(channels->itemAtIndex(1));
  EXPECT_TRUE(Asked().empty()) << "the camera went";

  Change(kLocal, [](RoomUserInfoObj& u) { u.strRole = NSMutableString::make("guest"); });
  // Camera 0 is still there, so the missing right is the one reason left for showing nothing.
  panel->onRecvMultiVideoMenuChange(channels->itemAtIndex(0));
  EXPECT_TRUE(Asked().empty()) << "no right to see others' video";
}

// The audio rules: state × own or other × rights → what is sent or shown.
TEST_F(MemberMenus, AudioRulesSendGrantStopOrRefuse) {
  struct Case {
    const char* name;
    std::set<std::string> rights;
    uint32_t user;
    uint8_t state;
    bool device;
    std::vector<std::string> sent;
    std::vector<std::string> asked;
  };
  const std::set<std::string> all = MenuRights();
  // For others, off and asking both become 2 and speaking becomes 0; a missing right asks the host
  // for "apply". For oneself, off becomes 2 with the direct right and 1 without it, and asking
  // becomes 0. Without the apply right the answer is "noPermission" even though the direct right
  // is still there. A missing microphone yields neither command nor message.
  const Case cases[] = {
      {"other off: broadcast", all, kOther, 0, true, {"UserAudioState(4002,1,2)"}, {}},
      {"other asking: granted", all, kOther, 1, true, {"UserAudioState(4002,1,2)"}, {}},
      {"other speaking: stopped", all, kOther, 2, true, {"UserAudioState(4002,1,0)"}, {}},
      {"other without the right", Without(all, {"BroadcastOthersAudio"}), kOther, 0, true, {}, {"apply"}},
      {"other stop without the right", Without(all, {"BroadcastOthersAudio"}), kOther, 2, true, {}, {"apply"}},
      {"other without a microphone", all, kOther, 0, false, {}, {}},
      {"own off: direct", all, kLocal, 0, true, {"UserAudioState(4001,1,2)"}, {}},
      {"own off: must apply", Without(all, {"BroadcastOwnAudio"}), kLocal, 0, true, {"UserAudioState(4001,1,1)"}, {}},
      {"own off: not allowed", Without(all, {"ApplyBroadcastOwnAudio"}), kLocal, 0, true, {}, {"noPermission"}},
      {"own asking: withdrawn", all, kLocal, 1, true, {"UserAudioState(4001,1,0)"}, {}},
      {"own speaking: stopped", all, kLocal, 2, true, {"UserAudioState(4001,1,0)"}, {}},
      {"own stop without the right", Without(all, {"StopBroadcastOwnAudio"}), kLocal, 2, true, {}, {"noPermission"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.rights);
    // Replaces the state 0 that Use gave the user, and can take the microphone away for the row
    // that needs none.
    SetAudio(c.user, c.state, c.device);
    room->ClearCalls();
    panel->onUserAudioBtnAction(Button(c.user));
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(Asked(), c.asked);
  }
}

TEST_F(MemberMenus, VideoRulesAndTheVideoButtonActOnTheRightChannel) {
  struct Case {
    const char* name;
    std::set<std::string> rights;
    uint32_t user;
    std::vector<std::pair<uint8_t, uint8_t>> channels;  // media id, state
    std::vector<std::string> sent;
    std::vector<std::string> asked;
  };
  const std::set<std::string> all = MenuRights();
  // The middle number is the media id: the user whose one camera is 3 gets
  // "UserVideoState(4002,3,2)", so the button must take the channel from the user and not assume
  // 0. Refusals split as for audio: "apply" for another participant, "noPermission" for oneself.
  const Case cases[] = {
      {"other broadcasting: stopped", all, kOther, {{0, 2}}, {"UserVideoState(4002,0,0)"}, {}},
      {"other off: broadcast", all, kOther, {{0, 0}}, {"UserVideoState(4002,0,2)"}, {}},
      {"other asking: granted", all, kOther, {{0, 1}}, {"UserVideoState(4002,0,2)"}, {}},
      {"other without the right", Without(all, {"BroadcastOthersVideo"}), kOther, {{0, 0}}, {}, {"apply"}},
      {"one channel without media id 0: that one", all, kOther, {{3, 0}}, {"UserVideoState(4002,3,2)"}, {}},
      {"own off, must apply: a request", Without(all, {"BroadcastOwnVideo"}), kLocal, {{0, 0}},
       {"UserVideoState(4001,0,1)"}, {}},
      {"own asking: withdrawn", all, kLocal, {{0, 1}}, {"UserVideoState(4001,0,0)"}, {}},
      {"own broadcasting without the stop right", Without(all, {"StopBroadcastOwnVideo"}), kLocal, {{0, 2}}, {},
       {"noPermission"}},
      {"own off, not allowed", Without(all, {"ApplyBroadcastOwnVideo"}), kLocal, {{0, 0}}, {}, {"noPermission"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> media;
    // The media ids go to Use first, so that the cameras exist before their states are set.
    for (const auto& channel : c.channels) media.push_back(channel.first);
    // The local user's cameras are the third argument; the second keeps one camera for the other
    // participant.
    if (c.user == kLocal) Use(c.rights, {0}, media);
    else Use(c.rights, media);
    for (const auto& [id, state] : c.channels) SetCamera(c.user, id, state);
    room->ClearCalls();
    panel->onUserVideoBtnAction(Button(c.user));
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(Asked(), c.asked);
  }
}

TEST_F(MemberMenus, TwoChannelsPopTheChannelMenuAndABroadcastChannelStopsAlone) {
  Use(MenuRights(), {0, 1});
  SetCamera(kOther, 0, 0);  // channel 1 stays broadcast
  bool shown = false;
  NSRunLoop::post([&] {
    auto menu = NSMenu::shownContextMenu();
    shown = menu == panel->menu_MultiVideo;
    ASSERT_TRUE(shown);
    ASSERT_EQ(menu->numberOfItems(), 2);
    EXPECT_EQ(menu->itemAtIndex(1)->state(), NSMenuItem::kStateOn);
    // Choosing closes the menu, which lets the button call below return, and acts on channel 1.
    menu->chooseItemAtIndex(1);
  });
  panel->onUserVideoBtnAction(Button(kOther));
  ASSERT_TRUE(shown);
  EXPECT_EQ(panel->menuUserID, int64_t(kOther));
  // Channel 1 was broadcast and goes to 0. Channel 0 is off and gets no command, so the choice
  // acts on its own channel and not on the first.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"UserVideoState(4002,1,0)"}));
}

TEST_F(MemberMenus, TheRequestButtonGrantsPresenterThenVideoThenAudio) {
  struct Case {
    const char* name;
    std::set<std::string> rights;
    uint32_t user;
    uint8_t data;
    bool videoRequest;
    uint8_t audio;
    std::vector<std::string> sent;
    std::vector<std::string> asked;
  };
  const std::set<std::string> all = MenuRights();
  // One press answers one request, in the order presenter, video, audio. A refused one does not
  // fall through to the next: without the presenter right the row still has video and audio
  // requests, yet nothing is sent. An own audio request turns into 2 with the direct right and is
  // withdrawn to 0 without it.
  const Case cases[] = {
      {"all three: the presenter", all, kOther, 1, true, 1, {"UserDataState(4002,2)"}, {}},
      {"video and audio: the video", all, kOther, 0, true, 1, {"UserVideoState(4002,0,2)"}, {}},
      {"audio only", all, kOther, 0, false, 1, {"UserAudioState(4002,1,2)"}, {}},
      {"presenter without the right", Without(all, {"ConfigOthersPresenter"}), kOther, 1, true, 1, {}, {"apply"}},
      {"video without the right", Without(all, {"BroadcastOthersVideo"}), kOther, 0, true, 0, {}, {"apply"}},
      {"nothing asked", all, kOther, 0, false, 0, {}, {}},
      {"own audio request, direct", all, kLocal, 0, false, 1, {"UserAudioState(4001,1,2)"}, {}},
      {"own audio request, must apply: withdrawn", Without(all, {"BroadcastOwnAudio"}), kLocal, 0, false, 1,
       {"UserAudioState(4001,1,0)"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.rights);
    SetAudio(c.user, c.audio);
    Change(c.user, [&](RoomUserInfoObj& u) { u.bDataState = c.data; });
    // The camera is set in both branches because it starts out broadcast; state 0 makes sure there
    // is no video request.
    if (c.videoRequest) SetCamera(c.user, 0, 1);
    else SetCamera(c.user, 0, 0);
    room->ClearCalls();
    panel->onUserRequestBtnAction(Button(c.user));
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(Asked(), c.asked);
  }
}

TEST_F(MemberMenus, MenuActionsSendTheirCommands) {
  Use(MenuRights());
  Choose(kOther, KQViewMeetingUserCtrl::kTagKick);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"KickUser(4001,4002)"}));
  Choose(kOther, KQViewMeetingUserCtrl::kTagAwardMain);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"UserDataState(4002,2)"}));
  Choose(kOther, KQViewMeetingUserCtrl::kTagAwardAdmin);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"ManagerState(4002,2)"}));
  Choose(kOther, KQViewMeetingUserCtrl::kTagAwardSpeak);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"UserAudioState(4002,1,2)"}));
  // These three go to the host and not to the room, so they are collected and compared together,
  // order included.
  Choose(kOther, KQViewMeetingUserCtrl::kTagPrivateChat);
  Choose(kOther, KQViewMeetingUserCtrl::kTagRemoteSettings);
  Choose(kOther, KQViewMeetingUserCtrl::kTagRecvVideo);
  EXPECT_EQ(Asked(), (std::vector<std::string>{"chat(4002)", "remote(4002)", "addVideo(4002,0)"}));

  // Audio and video together: both broadcast stop both, audio first; the video alone
  // broadcast starts the audio only.
  SetAudio(kOther, 2);
  Choose(kOther, KQViewMeetingUserCtrl::kTagBroadAudioAndVideo);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"UserAudioState(4002,1,0)", "UserVideoState(4002,0,0)"}));
  // The scripted room records commands without carrying them out: the camera is still in state 2
  // after the stop above, so turning the audio off here leaves the video alone broadcast.
  SetAudio(kOther, 0);
  Choose(kOther, KQViewMeetingUserCtrl::kTagBroadAudioAndVideo);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"UserAudioState(4002,1,2)"}));
  // Neither: both start.
  SetCamera(kOther, 0, 0);
  Choose(kOther, KQViewMeetingUserCtrl::kTagBroadAudioAndVideo);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"UserAudioState(4002,1,2)", "UserVideoState(4002,0,2)"}));

  // A participant who left in the meantime gets nothing.
  Prepare(kOther);
  // Removed after the menu was prepared, so menuUserID still names 4002 and the action has to
  // notice that the user cannot be found.
  room->DataContainer()->userMgr->removeUser(kOther);
  panel->onMenuChange(Entry(KQViewMeetingUserCtrl::kTagKick));
  EXPECT_TRUE(Sent().empty());
}

TEST_F(MemberMenus, ThePoppedMenuReachesThePanelThroughTheResponderChain) {
  Use(MenuRights());
  auto cell = panel->table_AllUser->viewAtColumn(0, 1, true);
  ASSERT_TRUE(cell);
  NSRunLoop::post([&] {
    auto menu = NSMenu::shownContextMenu();
    ASSERT_EQ(menu, panel->menu_More);
    // Unlike Choose, which calls onMenuChange itself, this goes through the shown menu. The entry
    // has no target, so the kick is sent only if the action finds the panel up the responder
    // chain.
    menu->chooseItemAtIndex(menu->indexOfItemWithTag(KQViewMeetingUserCtrl::kTagKick));
  });
  panel->menuWhenRClickedInRow(*panel->table_AllUser, 1);
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"KickUser(4001,4002)"}));
}

// The local user's own video entries need the camera: refused, they send nothing (the
// check shows its sheet); another participant's need no local camera.
TEST_F(MemberMenus, TheOwnVideoEntriesStopWhenTheCameraIsRefused) {
  platform::camera::VirtualCameras cameras;
  // The backend is a raw pointer to this local object, so it has to be taken back before the test
  // returns.
  platform::camera::SetCameraBackend(&cameras);
  cameras.Add({"cam-1", "Camera", ""}, {});
  cameras.SetAccessDenied(true);
  Use(MenuRights());
  // The combined entry is refused as a whole: its audio half is not sent either.
  for (long tag : {KQViewMeetingUserCtrl::kTagBroadVideo, KQViewMeetingUserCtrl::kTagBroadAudioAndVideo}) {
    SCOPED_TRACE(tag);
    Choose(kLocal, tag);
    EXPECT_TRUE(Sent().empty());
  }
  // Receiving one's own picture needs the camera as well, so the host is not asked to show it.
  Choose(kLocal, KQViewMeetingUserCtrl::kTagRecvVideo);
  EXPECT_TRUE(Asked().empty());
  // Still under the refusal: the other's camera is broadcast from the start, so the entry sends
  // the stop without asking for local access.
  Choose(kOther, KQViewMeetingUserCtrl::kTagBroadVideo);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"UserVideoState(4002,0,0)"}));
  // Ends the refusal sheet with its second button, if one is up, before access is allowed again.
  if (auto sheet = KQMediaAuthorizationManager::shownSheet(KQMediaAuthorizationManager::SheetKind::kVideo))
    sheet->endSheet(NSAlert::kAlertFirstButtonReturn + 1);
  cameras.SetAccessDenied(false);
  Choose(kLocal, KQViewMeetingUserCtrl::kTagBroadVideo);
  // The same entry now goes through, and since the local camera is broadcast it sends state 0.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"UserVideoState(4001,0,0)"}));
  platform::camera::SetCameraBackend(nullptr);
}

TEST_F(MemberMenus, TheFirstChannelIsTheLowestMediaId) {
  // The cameras are given as 5, then 2, so taking the first one given would pick 5.
  Use(MenuRights(), {0}, {5, 2});
  SetCamera(kLocal, 5, 0);
  SetCamera(kLocal, 2, 0);
  panel->changeBroadcastVideoStateWithLocalUser();
  // The first 2 is the media id and the second the broadcast state; camera 5 gets no command
  // though it is off too.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"UserVideoState(4001,2,2)"}));
  // The same order is checked at its source: channelsOf returns the channels by ascending media
  // id, whatever order they were given in.
  const auto channels = KQViewMeetingUserCtrl::channelsOf(*User(kLocal));
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_EQ(channels[0]->bID, 2);
}

}  // namespace
}  // namespace menus
}  // namespace member_tests
