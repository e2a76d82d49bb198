// The member panel's three lists over the scripted room: the all-users order and what it
// leaves out, the throttled rebuild on the virtual clock, moves between the active and
// request lists, a user who left, the switches and the menus closed for a user.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSMenu.h"
#include "tests/uimeetingmembers/MemberPanelFixture.h"

namespace member_tests {
namespace {

// Builds the rooms these tests run on and checks the panel's id lists, count labels and rebuild
// counter against them. A test hands People to UseRoom, edits a participant's live state with
// Change, and then notifies the panel itself through calls such as OnUserEnter, updateUserState or
// OnUserLeave, because changing the state alone is not a notice. The active and request lists are
// read straight after the notice, while the all-users list is rebuilt under a throttle, so tests
// of it either call loadTableView or move the virtual clock.
std::vector<ScriptedParticipant> People(std::vector<uint32_t> ids) {
  std::vector<ScriptedParticipant> people;
  for (uint32_t id : ids) people.push_back(Person(id, "user" + std::to_string(id)));
  return people;
}

class MemberLists : public MemberPanelTest {};

TEST_F(MemberLists, OrderPutsTheLocalUserFirstAndThePresenterSecond) {
  struct Case {
    uint32_t local, presenter;
    std::vector<uint64_t> order;
  };
  // The presenter is not always second: in the first row 3 stands third. The rows match a build in
  // ascending id order where the presenter goes in at index 1 and the local user at index 0. For
  // local 4 and presenter 3 that gives 1, then 1 2, then 1 3 2, then 4 1 3 2.
  for (const Case& c : {Case{4, 3, {4, 1, 3, 2}}, Case{3, 1, {3, 1, 2, 4}}, Case{1, 4, {1, 4, 2, 3}}}) {
    // The local user heads the people given to the room, as in the other tests here; for local 3
    // the room gets 3, 1, 2, 4.
    std::vector<uint32_t> ids = {c.local};
    for (uint32_t id = 1; id <= 4; ++id)
      if (id != c.local) ids.push_back(id);
    auto people = People(ids);
    for (auto& person : people) person.dataState = person.id == c.presenter ? 2 : 0;
    UseRoom(people);
    // Called directly, so the order is checked without waiting for the throttle.
    panel->loadTableView();
    EXPECT_EQ(panel->tableData_AllUser(), c.order) << "local " << c.local << ", presenter " << c.presenter;
  }
}

TEST_F(MemberLists, TerminalTypesEndingInSixAndOfflineUsersAreNeverListedNorCounted) {
  auto people = People({1, 2, 3, 4, 5, 6, 7});
  // Indices are one below the ids. Users 2, 3 and 4 get 6, 16 and 26, which all leave 6 when
  // divided by 10; user 5's type 3 and user 6's -6 do not. With user 7 offline, 1, 5 and 6 remain.
  people[1].terminalType = 6;
  people[2].terminalType = 16;
  people[3].terminalType = 26;
  people[4].terminalType = 3;
  people[5].terminalType = -6;  // negative: the remainder keeps the sign, -6 is no 6
  UseRoom(people);
  Change(7, [](RoomUserInfoObj& u) { u.bUserState = 1; });
  for (uint32_t id = 2; id <= 7; ++id) panel->OnUserEnter(User(id));
  // The six entries came at one instant, so a full delay from now reaches the deferred rebuild,
  // and the list, the count, the label and the table's rows must then agree.
  NSRunLoop::advance(KQViewMeetingUserCtrl::kDeferredRebuildMs);
  EXPECT_EQ(panel->tableData_AllUser(), (std::vector<uint64_t>{1, 5, 6}));
  EXPECT_EQ(panel->participantsCount(), 3);
  EXPECT_EQ(CountText(panel->switch_item_AllUser), "3");
  EXPECT_EQ(panel->table_AllUser->numberOfRows(), 3);
}

TEST_F(MemberLists, ABurstOfEntriesRebuildsOnceAtOnceAndOnceMoreLater) {
  std::vector<uint32_t> ids;
  for (uint32_t id = 1; id <= 11; ++id) ids.push_back(id);
  UseRoom(People(ids));
  // Every second one speaks, every third one asks to.
  for (uint32_t id = 2; id <= 11; ++id)
    Change(id, [id](RoomUserInfoObj& u) { Audio(u, id % 2 == 0 ? 2 : id % 3 == 0 ? 1 : 0); });
  // UseRoom may have rebuilt already, so the counts below are relative to this one.
  const uint64_t before = panel->rebuildCount();
  size_t active = 0, requesting = 0;
  for (uint32_t id = 2; id <= 11; ++id) {
    panel->OnUserEnter(User(id));
    // The even test comes first, as in the states set above: 6 is divisible by 3 too but speaks.
    // That makes five active users (2, 4, 6, 8, 10) and two requesting (3, 9).
    if (id % 2 == 0) ++active;
    else if (id % 3 == 0) ++requesting;
    EXPECT_EQ(panel->tableData_ActiveUser().size(), active) << id;
    EXPECT_EQ(panel->tableData_ReqUser().size(), requesting) << id;
    // The first entry rebuilds the all-users list at once and the other nine must not, although
    // the two short lists already follow each of them.
    EXPECT_EQ(panel->rebuildCount(), before + 1) << "entry " << id;
    if (id < 11) NSRunLoop::advance(10);
  }
  // Still closed while a rebuild is pending. The later entries do not push that rebuild back.
  EXPECT_FALSE(panel->canReloadData());
  // The deferred rebuild comes 0.3 s after the second entry, which came 10 ms after the first.
  NSRunLoop::advance(10 + KQViewMeetingUserCtrl::kDeferredRebuildMs - 90 - 1);  // the entries took 90 ms
  EXPECT_EQ(panel->rebuildCount(), before + 1);
  // With a delay of 300 ms the step above is 10 + 300 - 90 - 1 = 219 ms and ends 309 ms after the
  // first entry. This millisecond reaches 310, when the rebuild is due.
  NSRunLoop::advance(1);
  EXPECT_EQ(panel->rebuildCount(), before + 2);
  EXPECT_TRUE(panel->canReloadData());
  EXPECT_EQ(panel->tableData_AllUser().size(), 11u);
  EXPECT_EQ(CountText(panel->switch_item_ActiveUser), std::to_string(active));
  EXPECT_EQ(CountText(panel->switch_item_RequestUser), std::to_string(requesting));
  // Nothing more is scheduled.
  NSRunLoop::advance(2000);
  EXPECT_EQ(panel->rebuildCount(), before + 2);
}

TEST_F(MemberLists, GrantedSpeechMovesFromTheRequestListToTheActiveList) {
  UseRoom(People({1, 2}));
  panel->OnUserEnter(Change(2, [](RoomUserInfoObj& u) { Audio(u, 1); }));
  ASSERT_EQ(panel->tableData_ReqUser(), (std::vector<uint64_t>{2}));
  EXPECT_EQ(CountText(panel->switch_item_RequestUser), "1");
  EXPECT_EQ(CountText(panel->switch_item_ActiveUser), "0");

  // The move happens inside this call, with no clock step: the user has to leave one list and join
  // the other, and both labels have to follow.
  panel->updateUserState(Change(2, [](RoomUserInfoObj& u) { Audio(u, 2); }));
  EXPECT_TRUE(panel->tableData_ReqUser().empty());
  EXPECT_EQ(panel->tableData_ActiveUser(), (std::vector<uint64_t>{2}));
  EXPECT_EQ(CountText(panel->switch_item_RequestUser), "0");
  EXPECT_EQ(CountText(panel->switch_item_ActiveUser), "1");

  // Through the room event's path as well: audio back to 0 leaves both lists.
  Change(2, [](RoomUserInfoObj& u) { Audio(u, 0); });
  panel->OnUserUpdateByUserID(2);
  EXPECT_TRUE(panel->tableData_ActiveUser().empty());
  EXPECT_TRUE(panel->tableData_ReqUser().empty());
}

TEST_F(MemberLists, AVideoRequestAloneLeavesWithAudioOffAndComesBackAtTheNextUpdate) {
  auto people = People({1, 2, 3});
  people[1].openCameras = {0};
  people[2].openCameras = {0};
  UseRoom(people);
  auto video = Change(2, [](RoomUserInfoObj& u) { Camera(u, 1); });
  // User 3 asks for video and to present: the presenter request keeps it.
  auto presenting = Change(3, [](RoomUserInfoObj& u) {
    Camera(u, 1);
    u.bDataState = 1;
  });
  // Audio is off for both users, so what puts them on the request list is the camera in state 1,
  // and for user 3 the data state 1 as well.
  panel->OnUserEnter(video);
  panel->OnUserEnter(presenting);
  ASSERT_EQ(panel->tableData_ReqUser(), (std::vector<uint64_t>{2, 3}));

  // User 2's camera still asks, yet this path drops a user whose audio is off unless a presenter
  // request is there too.
  panel->updateUserState(video);
  panel->updateUserState(presenting);
  EXPECT_EQ(panel->tableData_ReqUser(), (std::vector<uint64_t>{3}));

  // The same unchanged user comes back through this other path, and is appended: 3, 2 rather than
  // the earlier 2, 3.
  panel->UpdateUserInfo(video);
  EXPECT_EQ(panel->tableData_ReqUser(), (std::vector<uint64_t>{3, 2}));
}

TEST_F(MemberLists, AUserWhoLeftGoesFromEveryListAlsoWhenTheManagerForgotThem) {
  UseRoom(People({1, 2, 3}));
  for (uint32_t id : {2u, 3u}) panel->OnUserEnter(Change(id, [](RoomUserInfoObj& u) { Audio(u, 2); }));
  // Lets the rebuild deferred by the second entry run now, so that it cannot refresh the lists
  // behind the checks below.
  NSRunLoop::advance(1000);
  panel->loadTableView();
  ASSERT_EQ(panel->tableData_ActiveUser(), (std::vector<uint64_t>{2, 3}));

  panel->OnUserLeave(2);  // still known to the manager
  EXPECT_EQ(panel->tableData_AllUser(), (std::vector<uint64_t>{1, 3}));
  EXPECT_EQ(panel->tableData_ActiveUser(), (std::vector<uint64_t>{3}));

  // Removed from the manager first, so the panel can no longer look the user up and has to clear
  // its lists by the bare id.
  room->DataContainer()->userMgr->removeUser(3);
  panel->OnUserLeave(3);
  EXPECT_EQ(panel->tableData_AllUser(), (std::vector<uint64_t>{1}));
  EXPECT_TRUE(panel->tableData_ActiveUser().empty());
  EXPECT_EQ(CountText(panel->switch_item_ActiveUser), "0");
  EXPECT_EQ(panel->participantsCount(), 1);
}

TEST_F(MemberLists, TheListSwitchShowsOneTableAtATime) {
  UseRoom(People({1}));
  const std::shared_ptr<NSScrollView> scrolls[] = {panel->tableView_AllUser, panel->tableView_ActiveUser,
                                                   panel->tableView_ReqUser};
  // True when the given table is visible and the other two are hidden, so two tables shown at once
  // fail as well.
  auto shows = [&](long shown) {
    for (long i = 0; i < 3; ++i)
      if (scrolls[i]->isHidden() != (i != shown)) return false;
    return true;
  };
  EXPECT_TRUE(shows(0));
  // Starts at 2 because table 0 is already showing and a click on it would prove nothing. The
  // click goes through the switch's item, as a user's would.
  for (long index : {2L, 1L, 0L}) {
    panel->switch_User->items().at(size_t(index))->mouseDown(
        *NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {}, 0, 1, nullptr));
    EXPECT_TRUE(shows(index)) << index;
  }
  // Indices without a list, and another switch's tag, change nothing.
  panel->onActive(3, KQViewMeetingUserCtrl::kUserSwitchTag);
  panel->onActive(-1, KQViewMeetingUserCtrl::kUserSwitchTag);
  panel->onActive(2, 7);
  EXPECT_TRUE(shows(0));
}

TEST_F(MemberLists, TheDocumentsSwitchFollowsTheParticipantListPermission) {
  struct Case {
    bool viewParticipant;
    long index;
    bool documentsShown;
  };
  // The documents show when index 1 is chosen or the permission is missing, so without it index 0
  // cannot bring up the participants.
  for (const Case& c : {Case{false, 0, true}, Case{true, 0, false}, Case{true, 1, true}, Case{false, 1, true}}) {
    auto rights = AllRights();
    if (!c.viewParticipant) rights.erase("ViewParticipant");
    UseRoom(People({1}), rights);
    auto documents = services.documentsView;
    ASSERT_TRUE(documents && panel->documentsVC() == documents);
    // Emptied so that only this switch's reload is counted. The file list reloads for index 1
    // alone; the row without permission at index 0 shows the documents without one.
    services.log.clear();
    panel->onActive(c.index, KQViewMeetingUserCtrl::kDocSwitchTag);
    const std::string label = "permission " + std::to_string(c.viewParticipant) + " index " + std::to_string(c.index);
    EXPECT_EQ(documents->view()->isHidden(), !c.documentsShown) << label;
    EXPECT_EQ(panel->usersListView->isHidden(), c.documentsShown) << label;
    EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "Documents.reloadFileList()"), c.index == 1 ? 1 : 0)
        << label;
  }
}

TEST_F(MemberLists, HideMenuClosesTheMenuOnlyForItsUserOrTheLocalUser) {
  UseRoom(People({1, 2, 3}));
  panel->menuUserID = 2;
  // Each step is a task of the menu's loop while the menu stays open, and runs after
  // the loop once the menu closed.
  bool returned = false;
  std::vector<bool> inLoop;
  // Posted beforehand because popUpContextMenu does not return while the menu is open.
  NSRunLoop::post([&] {
    panel->hideMenu(3);
    NSRunLoop::post([&] {
      inLoop.push_back(!returned);
      panel->hideMenu(1);
      NSRunLoop::post([&] { inLoop.push_back(!returned); });
    });
  });
  NSMenu::popUpContextMenu(panel->menu_More, *NSEvent::mouseEvent(NSEventType::kRightMouseDown, {}, 0, 1, nullptr),
                           panel->view());
  returned = true;
  // Runs the last task, which the closed menu's loop left queued. The result reads: still open
  // after user 3, closed after local user 1.
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(inLoop, (std::vector<bool>{true, false}));
}

TEST_F(MemberLists, DestroyEmptiesTheListsAndDropsAPendingRebuild) {
  UseRoom(People({1, 2, 3}));
  panel->OnUserEnter(User(2));
  panel->OnUserEnter(User(3));  // schedules the deferred rebuild
  panel->menuUserID = 3;
  // Taken after the entries, so it already holds the immediate rebuild, and a deferred one that
  // survived destroy would raise it.
  const uint64_t rebuilds = panel->rebuildCount();
  panel->destroy();
  NSRunLoop::advance(1000);
  EXPECT_TRUE(panel->tableData_AllUser().empty());
  EXPECT_EQ(panel->rebuildCount(), rebuilds);
  EXPECT_EQ(panel->menuUserID, 0);
}

}  // namespace
}  // namespace member_tests
