// The group window with its two contact pickers: enabling OK, the name checks, what is
// sent to the front server, and the window's fate after the reply.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/foundation/NSNotificationCenter.h"
#include "tests/homecontacts/ContactsFixture.h"
#include "ui/foundation/support/BLDataSingleton.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLSelecteButton.h"
#include "ui/foundation/widgets/BLLoadingView.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/app/cache/KQDBManager.h"
#include "ui/home/contacts/BLAddGroupViewController.h"
#include "ui/home/contacts/BLSelecteContactsCell.h"

namespace contactstest {
namespace {

// Drives the group window as a user would: Open() shows it and waits for the contacts, Click()
// toggles a contact in the left picker, Type() edits the name, and okBtnAction() submits. The
// tests then compare the two pickers, the requests that reached the server, the alerts, and
// whether the window became disposable. The selection appears on both sides, so many checks read
// the left list, the right list and the drawn check boxes together.
class GroupWindow : public ContactsTest {
 protected:
  void SetUp() override {
    ContactsTest::SetUp();
    WriteNamed({{1, "Ann", "ann"}, {2, "Bob", "bob"}, {3, "Cid", "cid"}});
  }
  void TearDown() override {
    // A test that never opened a window leaves this null. An open one is exited before the last
    // reference held here is dropped.
    if (window) window->windowExited();
    window.reset();
    // The loading view is shared by all windows, so an overlay left up by one test would still be
    // there in the next.
    BLLoadingView::remove();
    ContactsTest::TearDown();
  }
  void Open() {
    window = BLAddGroupViewController::initGroupWindow();
    window->view();
    window->viewDidAppear();
    // The 3 matches the contacts written in SetUp(). A test with another number of contacts has to
    // do its own opening and waiting, as the scale test at the end does.
    ASSERT_TRUE(WaitFor([&] { return Left()->tableBoxView()->dataSources()->count() == 3; }));
  }
  std::shared_ptr<BLSelectContactsViewController> Left() { return window->selectContactsVC(); }
  std::shared_ptr<BLSelectContactsViewController> Right() { return window->selectedContactsVC(); }
  // Finds the row by contact id, so that tests do not depend on how the picker sorts. Returns -1
  // when the contact is not listed, which Click() turns into a failure.
  long RowOf(int64_t id) {
    auto rows = Left()->tableBoxView()->dataSources();
    for (size_t i = 0; i < rows->count(); ++i)
      if (auto contact = ns_cast<TagOnlineUserInfoObj>(rows->objectAtIndex(i)); contact && contact->userID == id)
        return long(i);
    return -1;
  }
  // A click on the contact's row of the left picker.
  void Click(int64_t id) {
    const long row = RowOf(id);
    ASSERT_GE(row, 0);
    auto table = Left()->tableBoxView()->tableView();
    table->viewAtColumn(0, row, true);
    table->selectRow(row);
    // Lets the work queued by the selection finish, so the caller can check both pickers straight
    // after the click.
    NSRunLoop::runUntilIdle();
  }
  void Type(const std::string& name) {
    auto field = window->nameField();
    field->setStringValue(name);
    // As in AppKit, setting the text from code is not the same as typing, so the change
    // notification is handed to the field directly. OK is re-evaluated from it.
    field->textDidChange(NSNotification("NSTextDidChangeNotification", field, nullptr));
  }
  bool OkEnabled() { return window->okBtn()->bl_enable(); }
  std::vector<int64_t> RightIds() {
    std::vector<int64_t> ids;
    for (const auto& contact : window->rightSelectedUser()) ids.push_back(contact->userID);
    return ids;
  }
  std::shared_ptr<BLAddGroupViewController> window;
};

TEST_F(GroupWindow, OkWaitsForANameAndAMarkedContact) {
  Open();
  EXPECT_FALSE(OkEnabled());
  Click(2);
  EXPECT_FALSE(OkEnabled()) << "no name yet";
  Type("Team");
  EXPECT_TRUE(OkEnabled());
  // A click on a marked row unmarks it. The name is still "Team", so only the missing contact can
  // disable OK here.
  Click(2);
  EXPECT_FALSE(OkEnabled()) << "the last contact unmarked";
  Click(1);
  EXPECT_TRUE(OkEnabled());
  // Contact 1 stays marked, so this time the empty name alone disables OK.
  Type("");
  EXPECT_FALSE(OkEnabled());
}

TEST_F(GroupWindow, ClicksMarkTheLatestFirstAndTheRightPickerFollows) {
  Open();
  Click(1);
  Click(3);
  // A new mark goes to the front: clicking 1 and then 3 gives 3, 1.
  EXPECT_EQ(RightIds(), (std::vector<int64_t>{3, 1}));
  auto cell = std::dynamic_pointer_cast<BLSelecteContactsCell>(
      Left()->tableBoxView()->tableView()->viewAtColumn(0, RowOf(3), true));
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->selecteBtn()->isSelected());
  EXPECT_TRUE(cell->userInfoModel()->isSelected);
  Click(3);
  EXPECT_EQ(RightIds(), (std::vector<int64_t>{1}));
  // This is the cell fetched before the second click, so the unmarking has to reach a row already
  // on screen, not just rows made later.
  EXPECT_FALSE(cell->selecteBtn()->isSelected());
}

TEST_F(GroupWindow, DeletingInTheRightPickerRetitlesPostsAndUnmarksOnTheLeft) {
  Open();
  Click(1);
  Click(2);
  Click(3);
  Right()->updateTitle();
  // The title counts marked contacts out of all contacts, here 3 of 3. After the removal below it
  // must read (2/3) without another updateTitle() call.
  EXPECT_EQ(Right()->titleLab()->stringValue(), Text("contacts_groupSelectedUser") + "(3/3)");
  datatest::PostCounter cancelled(kCancelSelectedUser);
  auto cell = std::dynamic_pointer_cast<BLSelecteContactsCell>(
      Right()->tableBoxView()->tableView()->viewAtColumn(0, 0, true));
  ASSERT_TRUE(cell);
  // Contact 3 was clicked last and so heads the right picker; its hover button removes it.
  ASSERT_EQ(cell->userInfoModel()->userID, 3);
  cell->hoverBtn1()->btnAction();
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(cancelled.count, 1);
  EXPECT_EQ(Right()->titleLab()->stringValue(), Text("contacts_groupSelectedUser") + "(2/3)");
  std::vector<int64_t> left;
  for (const auto& contact : window->leftSelectedUser()) left.push_back(contact->userID);
  // Taking 3 out of 3, 2, 1 keeps the order of the rest.
  EXPECT_EQ(left, (std::vector<int64_t>{2, 1}));
  auto mark = std::dynamic_pointer_cast<BLSelecteContactsCell>(
      Left()->tableBoxView()->tableView()->viewAtColumn(0, RowOf(3), true));
  ASSERT_TRUE(mark);
  EXPECT_FALSE(mark->userInfoModel()->isSelected);
  EXPECT_FALSE(mark->selecteBtn()->isSelected());
}

TEST_F(GroupWindow, CreatingSendsTheNameAndTheIdsInSelectionOrderThenCloses) {
  route.groups = {{7, "Design", 4}};
  Open();
  Click(3);
  Click(1);
  Type("design");
  const size_t before = Sent("POST").size();
  datatest::PostCounter changed(kBLNetGroupChangeNotifi);
  window->okBtnAction(nullptr);
  // The notification marks the end of the whole exchange, so the requests can be counted without
  // settling first.
  ASSERT_TRUE(WaitFor([&] { return changed.count == 1; }));
  const auto posts = Sent("POST");
  ASSERT_EQ(posts.size() - before, 1u) << "a name in other letter case is no duplicate";
  // Selection order is latest first: clicks on 3 and then 1 send [1,3].
  EXPECT_NE(posts.back().body.find("\"userIds\":[1,3]"), std::string::npos) << posts.back().body;
  EXPECT_NE(posts.back().body.find("\"name\":\"design\""), std::string::npos) << posts.back().body;
  EXPECT_NE(posts.back().body.find("\"type\":\"Group\""), std::string::npos) << posts.back().body;
  EXPECT_TRUE(isDisposable(*window)) << "success closes the window";
}

TEST_F(GroupWindow, ANameAnExistingGroupHasIsRefusedAndTheOverlayGoesWithIt) {
  route.groups = {{7, "Design", 4}};
  // Holds back the list that the name check needs, so the overlay can be observed before the check
  // is answered.
  route.listDelayMs = 400;
  Open();
  Click(2);
  Type("Design");
  const size_t before = Sent("POST").size();
  window->okBtnAction(nullptr);
  // The list reply takes longer than a second: the overlay is up meanwhile.
  NSRunLoop::advance(1100);
  EXPECT_TRUE(BLLoadingView::shared()->isLoading());
  // The match is exact: "Design" equals the existing name, whereas "design" in the test above was
  // let through.
  ASSERT_TRUE(WaitFor([&] { return AlertsWithText(Text("contacts_groupExist")) == 1; }));
  Settle();
  EXPECT_EQ(Sent("POST").size(), before);
  EXPECT_FALSE(BLLoadingView::shared()->isLoading());
  // The overlay must be detached from its parent view as well as stopped; one that is only stopped
  // could still cover the window.
  EXPECT_FALSE(BLLoadingView::shared()->superview());
  EXPECT_FALSE(isDisposable(*window));
  EXPECT_EQ(window->nameField()->stringValue(), "Design");
}

TEST_F(GroupWindow, AFailedNameCheckTakesTheOverlayDownAndSendsNothing) {
  // The list request made on OK is the name check itself. When it is refused, the name cannot be
  // compared, so no create request may follow.
  route.listCode = 5;
  route.listDelayMs = 400;
  Open();
  Click(2);
  Type("Design");
  const size_t before = Sent("POST").size();
  window->okBtnAction(nullptr);
  NSRunLoop::advance(1100);
  EXPECT_TRUE(BLLoadingView::shared()->isLoading());
  ASSERT_TRUE(WaitFor([&] { return AlertsWithText("list refused") == 1; }));
  Settle();
  EXPECT_EQ(Sent("POST").size(), before);
  EXPECT_FALSE(BLLoadingView::shared()->isLoading()) << "the overlay stays over the window";
  EXPECT_FALSE(BLLoadingView::shared()->superview());
  EXPECT_FALSE(isDisposable(*window));
  EXPECT_EQ(window->nameField()->stringValue(), "Design");
}

TEST_F(GroupWindow, ANameWithAnEmojiIsRefusedBeforeAnythingIsSent) {
  Open();
  Click(2);
  Type("Team \xF0\x9F\x98\x80");
  // Counts every request to the groups interface, not only POSTs, so the list request of the name
  // check must not go out either.
  const size_t before = datatest::RequestsTo("INTERFACE_GROUPS");
  window->okBtnAction(nullptr);
  Settle();
  EXPECT_EQ(AlertsWithText(Text("contacts_groupName") + Text("errStrTips")), 1u);
  EXPECT_EQ(datatest::RequestsTo("INTERFACE_GROUPS"), before);
}

// A group name holds letters, digits, underscores and CJK ideographs only.
TEST_F(GroupWindow, TheNameCheckRefusesEmojiSpacesAndSignsAndSendsTheRest) {
  struct Case {
    const char* name;
    // Whether the name passes the check and a POST is expected.
    bool sent;
  } cases[] = {
      {"Team\xF0\x9F\x98\x80", false}, {"Team\xE2\x9C\x88", false}, {"Team A", false}, {"a-b", false},
      {"(null)", false},                 {"\xE5\x9B\xA2\xE9\x98\x9F_1", true}, {"Team1", true},
  };
  Open();
  Click(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Alerts pile up in a shared list; clearing it makes the expected count of 1 hold for each
    // case separately.
    BLDataSingleton::shared().allAlert().clear();
    Type(c.name);
    const size_t before = Sent("POST").size();
    window->okBtnAction(nullptr);
    if (c.sent) {
      ASSERT_TRUE(WaitFor([&] { return Sent("POST").size() == before + 1; }));
      EXPECT_EQ(AlertsWithText(Text("contacts_groupName") + Text("errStrTips")), 0u);
      // Success closed this one: the next case gets a new window.
      window->windowExited();
      Open();
      Click(2);
    } else {
      Settle();
      EXPECT_EQ(AlertsWithText(Text("contacts_groupName") + Text("errStrTips")), 1u);
      // The refused name leaves the same window open, so the next case types over it with contact
      // 2 still marked.
      EXPECT_EQ(Sent("POST").size(), before);
      AnswerAlerts(0);
    }
  }
}

TEST_F(GroupWindow, ARefusedCreateLeavesTheWindowOpenWithItsInput) {
  route.createCode = 7;
  Open();
  Click(2);
  Type("New");
  const size_t before = Sent("POST").size();
  window->okBtnAction(nullptr);
  ASSERT_TRUE(WaitFor([&] { return AlertsWithText("taken") == 1; }));
  // The name check passed and the create request did go out; the refusal comes from the server's
  // reply to it.
  EXPECT_EQ(Sent("POST").size() - before, 1u);
  EXPECT_FALSE(isDisposable(*window));
  EXPECT_EQ(window->nameField()->stringValue(), "New");
  // The selection survives along with the name, so the user can correct the name and press OK
  // again.
  EXPECT_EQ(RightIds(), (std::vector<int64_t>{2}));
}

TEST_F(GroupWindow, ARenameIsSentWithoutTheCheckAsAPutOfTheGroup) {
  route.groups = {{7, "Design", 2}, {9, "Ops", 1}};
  route.members = {1, 3};
  Open();
  auto group = std::make_shared<TagGroupInfoObj>();
  group->groupID = 9;
  group->name->setString("Ops");
  window->setEditGroupModel(group);
  // Title and name are set at once from the given group, while the members come from the server
  // and have to be waited for.
  EXPECT_EQ(bl_window(*window)->titleKey(), "contacts_groupEdit");
  EXPECT_EQ(window->nameField()->stringValue(), "Ops");
  ASSERT_TRUE(WaitFor([&] { return RightIds().size() == 2; }));
  // Group 7 already has this name. Creating a group with it would be refused, so a PUT going out
  // shows that a rename skips the check.
  Type("Design");
  // Taken after the members have arrived, so the requests of opening the editor are not counted.
  // The one extra request allowed below is the PUT itself.
  const size_t lists = datatest::RequestsOf("INTERFACE_GROUPS").size();
  const size_t before = Sent("PUT").size();
  window->okBtnAction(nullptr);
  ASSERT_TRUE(WaitFor([&] { return Sent("PUT").size() == before + 1; }));
  const auto put = Sent("PUT").back();
  EXPECT_NE(put.path.find("/9"), std::string::npos) << put.path;
  EXPECT_NE(put.body.find("Design"), std::string::npos) << put.body;
  EXPECT_EQ(datatest::RequestsOf("INTERFACE_GROUPS").size(), lists + 1) << "no list request before the change";
}

// The panes over a cache the sqlite3 program wrote.
class GroupPanes : public GroupWindow {
 protected:
  void SetUp() override {
    GroupWindow::SetUp();
    // Replaces the contacts written by the base SetUp() with three of the same ids, so Open()
    // still finds the 3 rows it waits for.
    Seed("values (1, 1, 'Ann', 'ann', 2), (2, 2, 'Bob', 'bob', 2), (3, 3, 'Cid', 'cid', 2)");
  }
  // Replaces the cached contacts with the rows of `rows` (userID, sortID, nickname, name, status).
  static void Seed(const std::string& rows) {
    const std::string table = KQDBManager::contactsTableName();
    // The table must exist before the delete below can run on it.
    KQDBManager::store().createTable(table, TagOnlineUserInfoObj());
    // Any output of the program counts as a failure; a successful run prints nothing.
    ASSERT_EQ(Sqlite("delete from " + table + "; insert into " + table + " (userID, sortID, nickname, name, status) " + rows + ";"),
              "");
    // The rows were changed without going through KQDBManager, so its data is cleared before the
    // next read.
    KQDBManager::clearData();
  }
  std::shared_ptr<TagGroupInfoObj> Group(int64_t id, const std::string& name) {
    auto group = std::make_shared<TagGroupInfoObj>();
    group->groupID = id;
    group->name->setString(name);
    return group;
  }
  static std::vector<int64_t> Ids(const ContactList& contacts) {
    std::vector<int64_t> ids;
    for (const auto& contact : contacts) ids.push_back(contact->userID);
    return ids;
  }
  // Reads the flags on the records, not the selection list, so the ids come in the order of the
  // contacts: members 3, 2 are reported as 2, 3.
  std::vector<int64_t> MarkedOnTheLeft() {
    std::vector<int64_t> ids;
    for (const auto& contact : Left()->allUser())
      if (contact->isSelected) ids.push_back(contact->userID);
    return ids;
  }
  // Looks at the drawn check box, which could differ from the record's flag if the row were not
  // refreshed.
  bool LeftBoxShows(int64_t id) {
    auto cell = std::dynamic_pointer_cast<BLSelecteContactsCell>(
        Left()->tableBoxView()->tableView()->viewAtColumn(0, RowOf(id), true));
    return cell && cell->selecteBtn()->isSelected();
  }
  // Builds members that carry only an id, so the window has to match them to its own contact
  // records by that id.
  static ContactList Members(const std::vector<int64_t>& ids) {
    ContactList members;
    for (int64_t id : ids) {
      auto member = std::make_shared<TagOnlineUserInfoObj>();
      member->userID = id;
      members.push_back(member);
    }
    return members;
  }
};

TEST_F(GroupPanes, AnEditedGroupWithAMemberGoneShowsTheOtherTwoOnBothSides) {
  route.groups = {{9, "Ops", 3}};
  route.members = {1, 44, 3};  // 44 is no longer among the cached contacts
  Open();
  window->setEditGroupModel(Group(9, "Ops"));
  EXPECT_EQ(bl_window(*window)->titleKey(), "contacts_groupEdit");
  EXPECT_EQ(window->nameField()->stringValue(), "Ops");
  // Two, not three: member 44 has no contact record and is left out of the selection.
  ASSERT_TRUE(WaitFor([&] { return window->rightSelectedUser().size() == 2; }));
  EXPECT_EQ(Ids(window->leftSelectedUser()), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(RightIds(), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(MarkedOnTheLeft(), (std::vector<int64_t>{1, 3}));
  for (int64_t id : {1, 3}) EXPECT_TRUE(LeftBoxShows(id)) << id;
  EXPECT_FALSE(LeftBoxShows(2));
  // The right pane's rows are the left pane's records themselves.
  EXPECT_EQ(window->rightSelectedUser().front().get(), window->leftSelectedUser().front().get());
  // The group's name and its members meet both conditions for OK without any typing or clicking.
  EXPECT_TRUE(OkEnabled());
}

// The marks and both lists change in one step on the main thread: between the members'
// arrival and the next turn of the main loop, a pane drawn sees them agree.
TEST_F(GroupPanes, MembersAreMarkedTogetherWithBothListsBeforeTheMainLoopTurns) {
  Open();
  window->setSelectedUsers(Members({3, 2}));
  // The run loop is deliberately not turned between the call and these checks; doing so would hide
  // a list or mark that is updated a step late.
  EXPECT_EQ(MarkedOnTheLeft(), (std::vector<int64_t>{2, 3}));
  EXPECT_EQ(Ids(window->leftSelectedUser()), (std::vector<int64_t>{3, 2})) << "in the members' order";
  EXPECT_EQ(RightIds(), (std::vector<int64_t>{3, 2}));
  // Members of another edit replace them: no mark of the first stays behind.
  window->setSelectedUsers(Members({1, 1}));
  EXPECT_EQ(MarkedOnTheLeft(), std::vector<int64_t>{1});
  EXPECT_EQ(RightIds(), std::vector<int64_t>{1}) << "a member listed twice is picked once";
}

TEST_F(GroupPanes, UncheckingOnTheLeftAndRemovingOnTheRightKeepTheOneList) {
  route.groups = {{9, "Ops", 3}};
  route.members = {1, 2, 3};
  Open();
  window->setEditGroupModel(Group(9, "Ops"));
  ASSERT_TRUE(WaitFor([&] { return window->rightSelectedUser().size() == 3; }));
  Click(2);
  EXPECT_EQ(RightIds(), (std::vector<int64_t>{1, 3}));
  EXPECT_FALSE(LeftBoxShows(2));
  auto cell = std::dynamic_pointer_cast<BLSelecteContactsCell>(Right()->tableBoxView()->tableView()->viewAtColumn(0, 0, true));
  ASSERT_TRUE(cell);
  // Members keep the order they were given in, so after 2 is unchecked the first row on the right
  // is contact 1.
  ASSERT_EQ(cell->userInfoModel()->userID, 1);
  cell->hoverBtn1()->btnAction();
  NSRunLoop::runUntilIdle();
  // Starting from 1, 2, 3, the left click removed 2 and the right button removed 1, so both panes
  // must be left with 3 alone.
  EXPECT_EQ(Ids(window->leftSelectedUser()), std::vector<int64_t>{3});
  EXPECT_EQ(RightIds(), std::vector<int64_t>{3});
  EXPECT_FALSE(LeftBoxShows(1));
  EXPECT_EQ(MarkedOnTheLeft(), std::vector<int64_t>{3});
}

TEST_F(GroupPanes, ThePanesAreChildrenOfTheWindowsController) {
  Open();
  const auto& children = window->childViewControllers();
  ASSERT_EQ(children.size(), 2u);
  // The order of the children matters here: the left picker is first, the right one second.
  EXPECT_EQ(children[0].get(), Left().get());
  EXPECT_EQ(children[1].get(), Right().get());
  EXPECT_EQ(Left()->parentViewController().get(), window.get());
  // Frames are final only after layout, so it is forced before they are read.
  window->view()->layoutSubtreeIfNeeded();
  const NSRect left = Left()->view()->frame(), right = Right()->view()->frame();
  EXPECT_DOUBLE_EQ(left.size.width, 270);
  // The right pane starts 20 after the left one ends, which is 290 from the left pane's own
  // origin.
  EXPECT_DOUBLE_EQ(right.origin.x, left.maxX() + 20);
  EXPECT_EQ(right.size, left.size);
}

// Gives the large test a suite name of its own, so a gtest filter can select it or leave it out.
class GroupPanesScale : public GroupPanes {};

// The last 10,000 of 50,000 cached contacts as members: a scan of the cache per member
// (or of the members per contact) is about 4.5e8 steps; the look-up by id is one pass.
TEST_F(GroupPanesScale, MarkingTenThousandAmongFiftyThousandTakesOnePass) {
  constexpr int kContacts = 50000, kMembers = 10000;
  // The recursive query produces the ids 1 to 50,000 inside a single insert, each with its own
  // name.
  Seed("with recursive n(i) as (select 1 union all select i + 1 from n where i < " + std::to_string(kContacts) +
       ") select i, i, 'user' || i, 'user' || i, 2 from n");
  // Open() is not used because it waits for exactly 3 rows; this load also gets the longer time
  // limit.
  window = BLAddGroupViewController::initGroupWindow();
  window->view();
  window->viewDidAppear();
  ASSERT_TRUE(WaitFor([&] { return Left()->tableBoxView()->dataSources()->count() == size_t(kContacts); }, datatest::kLongWaitMs));
  std::vector<int64_t> ids;
  // Ids run from 50,000 down to 40,001, the far end of the cache. A search from the front would
  // pass about 45,000 contacts per member on average, and 10,000 such searches make the 4.5e8
  // steps.
  for (int i = 0; i < kMembers; ++i) ids.push_back(kContacts - i);
  const auto members = Members(ids);
  // The member records are built before the clock starts, so only the marking is timed.
  const auto start = std::chrono::steady_clock::now();
  window->setSelectedUsers(members);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(150)) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  // The sizes show that the work was finished when the call returned and not put off to a later
  // turn of the run loop.
  EXPECT_EQ(window->rightSelectedUser().size(), size_t(kMembers));
  EXPECT_EQ(MarkedOnTheLeft().size(), size_t(kMembers));
}

}  // namespace
}  // namespace contactstest
