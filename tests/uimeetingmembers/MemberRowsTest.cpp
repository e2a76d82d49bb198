// The member rows: the role-icon order, the audio, video and request buttons' states and
// tool tips for the local user and others with and without rights, the request row's
// most important request, the rows the panel's tables show, and hover.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "tests/uimeetingmembers/MemberPanelFixture.h"
#include "ui/meeting/members/KQViewReqUserItem.h"
#include "ui/meeting/members/KQViewUserItem.h"

namespace member_tests {
namespace {

constexpr uint32_t kLocal = 1, kOther = 2;

class MemberRows : public MemberPanelTest {
 protected:
  // The local user and another participant, each with camera 0.
  void UseTwo(const std::set<std::string>& rights = AllRights()) {
    const std::vector<ScriptedParticipant> people = {Person(kLocal, "me", {0}), Person(kOther, "other", {0})};
    UseRoom(people, rights, false);
  }
  static std::shared_ptr<KQViewUserItem> Row(const RoomUserInfoObj& user) {
    auto row = KQViewUserItem::initWithFrame(NSMakeRect(0, 0, 240, 40));
    row->updateViewByUserInfo(user);
    return row;
  }
};

TEST_F(MemberRows, RoleIconsFollowPresenterThenDeviceThenGroupThenRight) {
  struct Case {
    uint8_t data;
    int32_t terminal;
    uint8_t group, right;
    const char* full;
    const char* request;
  };
  const Case cases[] = {
      {2, 4, 2, 3, "img-userlist-userico-main", "img-userlist-userico-main"},
      {2, 3, 0, 1, "img-userlist-userico-main", "img-userlist-userico-main"},
      {0, 4, 2, 3, "img-userlist-userico-phone", "img-userlist-userico-chair"},
      {0, 3, 2, 3, "img-userlist-usericon-mobile_device", "img-userlist-usericon-mobile_device"},
      {1, 1, 2, 3, "img-userlist-userico-chair-group", "img-userlist-userico-chair"},
      {0, 1, 2, 2, "img-userlist-userico-attender-group", "img-userlist-userico-attender"},
      {0, 1, 2, 1, "img-userlist-userico-listener-group", "img-userlist-userico-listener"},
      {0, 1, 1, 3, "img-userlist-userico-chair", "img-userlist-userico-chair"},
      {0, 1, 0, 2, "img-userlist-userico-attender", "img-userlist-userico-attender"},
      {0, 1, 0, 0, "img-userlist-userico-listener", "img-userlist-userico-listener"},
  };
  for (const Case& c : cases) {
    RoomUserInfoObj user;
    user.bDataState = c.data;
    user.TerminalType = c.terminal;
    user.bGroupState = c.group;
    user.bUserRight = c.right;
    EXPECT_EQ(KQUserTableViewItem::roleIconName(user, false), c.full) << c.full;
    EXPECT_EQ(KQUserTableViewItem::roleIconName(user, true), c.request) << c.request;
    // The rows show the picture of that name.
    auto full = KQViewUserItem::initWithFrame(NSMakeRect(0, 0, 240, 40));
    full->updateViewByUserInfo(user);
    ASSERT_TRUE(full->imgView_User->image()) << c.full;
    EXPECT_EQ(full->imgView_User->image()->name(), c.full);
    // The presenter's name is orange, every other name grey.
    EXPECT_EQ(int(full->lab_UserName->textColor()->red * 255 + 0.5), c.data == 2 ? 0xF9 : 0x42) << c.full;
  }
}

TEST_F(MemberRows, ButtonStatesAndToolTipsFollowTheUserAndTheRights) {
  const auto all = AllRights();
  auto without = [&](std::set<std::string> removed) {
    auto rights = all;
    for (const auto& name : removed) rights.erase(name);
    return rights;
  };
  const auto mustApply = std::set<std::string>{"Audio", "AudioCanBeBroadcasted", "ApplyBroadcastOwnAudio", "Video",
                                               "VideoCanBeBroadcasted", "ApplyBroadcastOwnVideo"};
  struct Case {
    const char* what;
    uint32_t who;
    std::set<std::string> rights;
    int32_t terminal;
    uint8_t audio;
    bool hasAudio;
    int camera;  // camera 0's state; -1: no camera
    // Expected: hidden flags, states, tips (keys; "" none).
    bool audioShown;
    long audioState;
    const char* audioTip;
    bool videoShown;
    long videoState;
    const char* videoTip;
  };
  const Case cases[] = {
      {"other speaking and broadcasting", kOther, all, 1, 2, true, 2, true, 3, "UserGiveupSpeak", true, 2, "UserStopBroadVideo"},
      {"local speaking and broadcasting", kLocal, all, 1, 2, true, 2, true, 3, "UserGiveupSpeak", true, 2, "UserStopBroadVideo"},
      {"local without the audio permission", kLocal, without({"Audio"}), 1, 0, true, 0, false, 1, "UserApplySpeak", true, 1, "UserBroadVideo"},
      {"local without the video permission", kLocal, without({"Video"}), 1, 1, true, 0, true, 2, "UserApply", false, 1, ""},
      {"other without rights over others", kOther, without({"BroadcastOthersAudio", "BroadcastOthersVideo"}), 1, 0, true, 0, true, 1, "", true, 1, ""},
      {"other asking to speak", kOther, all, 1, 1, true, 0, true, 2, "UserApplySpeak", true, 1, "UserBroadVideo"},
      {"local who must apply", kLocal, mustApply, 1, 0, true, 0, true, 1, "UserHandsUp", true, 1, "UserHandsUp"},
      {"local who may broadcast directly", kLocal, all, 1, 0, true, 0, true, 1, "UserApplySpeak", true, 1, "UserBroadVideo"},
      {"other asking for video", kOther, all, 1, 0, true, 1, true, 1, "UserApplySpeak", true, 4, "UserBroadVideo"},
      {"local asking for video", kLocal, all, 1, 0, true, 1, true, 1, "UserApplySpeak", true, 4, "UserApply"},
      {"telephone", kOther, all, 4, 2, true, 2, true, 3, "UserGiveupSpeak", false, 1, ""},
      {"no camera", kOther, all, 1, 0, true, -1, true, 1, "UserApplySpeak", false, 1, ""},
      {"no microphone", kOther, all, 1, 0, false, 0, false, 1, "UserApplySpeak", true, 1, "UserBroadVideo"},
      {"unknown audio state", kOther, all, 1, 7, true, 0, true, 0, "", true, 1, "UserBroadVideo"},
  };
  for (const Case& c : cases) {
    UseTwo(c.rights);
    auto user = Change(c.who, [&](RoomUserInfoObj& u) {
      u.TerminalType = c.terminal;
      u.audioChannel->bHasAudio = c.hasAudio;
      u.audioChannel->bState = c.audio;
      if (c.camera < 0) u.vclMgr->rmvChannel(0);
      else Camera(u, uint8_t(c.camera));
    });
    auto row = Row(*user);
    EXPECT_EQ(row->userID(), int64_t(c.who)) << c.what;
    EXPECT_EQ(!row->imgBtn_AudioState->isHidden(), c.audioShown) << c.what;
    EXPECT_EQ(row->imgBtn_AudioState->int_State(), c.audioState) << c.what;
    EXPECT_EQ(row->imgBtn_AudioState->toolTip(), Text(c.audioTip)) << c.what;
    EXPECT_EQ(!row->imgBtn_VideoState->isHidden(), c.videoShown) << c.what;
    if (c.videoShown) {
      EXPECT_EQ(row->imgBtn_VideoState->int_State(), c.videoState) << c.what;
      EXPECT_EQ(row->imgBtn_VideoState->toolTip(), Text(c.videoTip)) << c.what;
    }
    EXPECT_TRUE(row->imgBtn_More->isHidden()) << c.what;
  }
}

TEST_F(MemberRows, ThePresenterRequestButtonNeedsTheRightToConfigureAPresenter) {
  for (bool right : {true, false}) {
    auto rights = AllRights();
    if (!right) rights.erase("ConfigOthersPresenter");
    UseTwo(rights);
    auto row = Row(*Change(kOther, [](RoomUserInfoObj& u) { u.bDataState = 1; }));
    EXPECT_EQ(!row->imgBtn_ReqOpera->isHidden(), right);
    if (right) {
      EXPECT_EQ(row->imgBtn_ReqOpera->int_State(), 2);
    }
  }
}

TEST_F(MemberRows, TheRequestRowShowsTheMostImportantRequest) {
  UseTwo();
  struct Case {
    uint8_t data, audio;
    int camera;
    long state;  // 0: left as it was
  };
  const Case cases[] = {{1, 1, 1, 3}, {1, 0, 0, 3}, {0, 1, 1, 2}, {0, 1, 0, 1}, {0, 0, 0, 0}, {2, 0, 1, 2}};
  for (const Case& c : cases) {
    auto row = KQViewReqUserItem::initWithFrame(NSMakeRect(0, 0, 240, 40));
    row->imgBtn_ReqOpera->setButtonState(2);
    auto user = Change(kOther, [&](RoomUserInfoObj& u) {
      u.bDataState = c.data;
      Audio(u, c.audio);
      Camera(u, uint8_t(c.camera));
    });
    row->updateViewByUserInfo(*user);
    const long expected = c.state == 0 ? 2 : c.state;
    EXPECT_EQ(row->imgBtn_ReqOpera->int_State(), expected) << int(c.data) << int(c.audio) << c.camera;
    EXPECT_FALSE(row->imgBtn_ReqOpera->isHidden());
    EXPECT_EQ(row->lab_UserName->stringValue(), "other");
  }
}

TEST_F(MemberRows, MovingOntoTheRowsOwnButtonKeepsTheMoreButtonAndTheHighlight) {
  UseTwo();
  auto holder = NSView::make(NSMakeRect(0, 0, 240, 400));
  auto row = Row(*User(kOther));
  row->setFrameOrigin({0, 120});
  holder->addSubview(row);
  auto inWindow = [&](const NSView& view, NSPoint p) { return view.convertPointToView(p, nullptr); };
  auto event = [](NSEventType type, NSPoint p) { return NSEvent::mouseEvent(type, p, 0, 0, nullptr); };

  row->mouseEntered(*event(NSEventType::kMouseEntered, inWindow(*row, {5, 5})));
  ASSERT_FALSE(row->imgBtn_More->isHidden());
  ASSERT_FALSE(row->imgView_Float->isHidden());
  row->mouseExited(*event(NSEventType::kMouseExited, inWindow(*row->imgBtn_VideoState, {12, 12})));
  EXPECT_FALSE(row->imgBtn_More->isHidden());
  EXPECT_FALSE(row->imgView_Float->isHidden());
  row->mouseExited(*event(NSEventType::kMouseExited, inWindow(*row, {120, 45})));
  EXPECT_TRUE(row->imgBtn_More->isHidden());
  EXPECT_TRUE(row->imgView_Float->isHidden());

  // Without any menu entry for others the more button stays away.
  UseTwo({"Audio", "Video"});
  auto bare = Row(*User(kOther));
  bare->mouseEntered(*event(NSEventType::kMouseEntered, {5, 5}));
  EXPECT_TRUE(bare->imgBtn_More->isHidden());
  EXPECT_FALSE(bare->imgView_Float->isHidden());
}

TEST_F(MemberRows, TheTablesShowWiredRowsAndARowFollowsItsUser) {
  UseRoom({Person(kLocal, "me"), Person(kOther, "other", {0})});
  panel->OnUserEnter(User(kLocal));
  NSRunLoop::advance(1000);
  panel->OnUserEnter(Change(kOther, [](RoomUserInfoObj& u) { Audio(u, 1); }));
  ASSERT_EQ(panel->tableData_AllUser().size(), 2u);
  auto cell = std::dynamic_pointer_cast<KQViewUserItem>(panel->table_AllUser->viewAtColumn(0, 1, true));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->userID(), int64_t(kOther));
  EXPECT_EQ(cell->imgBtn_AudioState->tag(), long(kOther));
  EXPECT_EQ(cell->imgBtn_AudioState->action(), "onUserAudioBtnAction:");
  EXPECT_EQ(cell->imgBtn_AudioState->target(), std::static_pointer_cast<NSResponder>(panel));
  EXPECT_EQ(cell->imgBtn_AudioState->int_State(), 2);
  panel->onActive(2, KQViewMeetingUserCtrl::kUserSwitchTag);
  auto request = std::dynamic_pointer_cast<KQViewReqUserItem>(panel->table_ReqUser->viewAtColumn(0, 0, true));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->imgBtn_ReqOpera->action(), "onUserRequestBtnAction:");
  EXPECT_EQ(request->imgBtn_ReqOpera->int_State(), 1);

  // Speech granted: the row in the all-users table shows it without a reload.
  panel->updateUserState(Change(kOther, [](RoomUserInfoObj& u) { Audio(u, 2); }));
  EXPECT_EQ(cell->imgBtn_AudioState->int_State(), 3);
  EXPECT_EQ(panel->tableData_ActiveUser(), (std::vector<uint64_t>{kOther}));
  // A user the manager does not know gets no row.
  EXPECT_FALSE(panel->tableViewViewForTableColumn(*panel->table_AllUser, panel->table_AllUser->tableColumns()[0], 7));
}

// A table hands a row's view out again on reload: the view must not keep the hover of
// the row it showed before (highlight and more button), in each of the three tables.
TEST_F(MemberRows, AReusedRowShowsNoHoverOfTheRowItWasBefore) {
  constexpr uint32_t kRequester = 3;
  UseRoom({Person(kLocal, "me"), Person(kOther, "other", {0}), Person(kRequester, "asks", {0})});
  panel->OnUserEnter(User(kLocal));
  NSRunLoop::advance(1000);
  panel->OnUserEnter(Change(kOther, [](RoomUserInfoObj& u) { Audio(u, 2); }));
  panel->OnUserEnter(Change(kRequester, [](RoomUserInfoObj& u) { Audio(u, 1); }));
  NSRunLoop::advance(1000);
  ASSERT_EQ(panel->tableData_AllUser().size(), 3u);
  ASSERT_EQ(panel->tableData_ActiveUser(), (std::vector<uint64_t>{kOther}));
  ASSERT_EQ(panel->tableData_ReqUser(), (std::vector<uint64_t>{kRequester}));
  auto entered = NSEvent::mouseEvent(NSEventType::kMouseEntered, {5, 5}, 0, 0, nullptr);
  const std::pair<const char*, std::shared_ptr<KQTableView>> tables[] = {
      {"all", panel->table_AllUser}, {"active", panel->table_ActiveUser}, {"request", panel->table_ReqUser}};
  for (const auto& [name, table] : tables) {
    SCOPED_TRACE(name);
    std::vector<std::shared_ptr<KQUserTableViewItem>> before;
    for (long row = 0; row < table->numberOfRows(); ++row) {
      auto item = std::dynamic_pointer_cast<KQUserTableViewItem>(table->viewAtColumn(0, row, true));
      ASSERT_TRUE(item) << row;
      item->mouseEntered(*entered);
      ASSERT_FALSE(item->imgView_Float->isHidden());
      before.push_back(item);
    }
    table->reloadData();
    for (long row = 0; row < table->numberOfRows(); ++row) {
      auto item = std::dynamic_pointer_cast<KQUserTableViewItem>(table->viewAtColumn(0, row, true));
      ASSERT_TRUE(item) << row;
      EXPECT_NE(std::find(before.begin(), before.end(), item), before.end()) << "the view was not reused";
      EXPECT_TRUE(item->imgView_Float->isHidden()) << row;
      if (auto full = std::dynamic_pointer_cast<KQViewUserItem>(item)) {
        EXPECT_TRUE(full->imgBtn_More->isHidden()) << row;
      }
    }
  }
}

}  // namespace
}  // namespace member_tests
