// The contacts invitation page and the invitation window: ticking up to a hundred
// online people, ticks across departments, the nickname filter, the chosen list, the
// sending with its alert, and the window's buttons per login kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/invite/InviteFixture.h"
#include "tests/support/FakeMeetingWindow.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/BLDataSingleton.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/windows/NSAlertAdditions.h"
#include "ui/foundation/windows/TitleBarWindows.h"
#include "ui/home/contacts/KQContactsInvitation.h"
#include "ui/home/contacts/KQContactsOutlineView.h"
#include "ui/home/contacts/KQInvitationCellView.h"
#include "ui/home/invite/KQInvitationController.h"
#include "ui/home/invite/KQMeetingInfoController.h"
#include "ui/home/invite/KQInvitationResultCellView.h"

namespace invitetest {
namespace {

// Drives the page on its own, without its window. SetUp leaves page empty: a test first sets the
// department answer and the cached contacts, then calls Open(), which makes the page and waits for
// the list. Clicks go through the tables' selectRow, so the page's own selection handling runs.
class Invitation : public InviteTest {
 protected:
  void SetUp() override {
    InviteTest::SetUp();
    // The alert list is shared by the whole process. Emptied here, its first entry in a test is
    // one that the test itself raised.
    BLDataSingleton::shared().allAlert().clear();
  }
  void TearDown() override {
    // Walks a copy of the list, so a button press that takes its alert out of allAlert() cannot
    // upset the loop.
    for (const auto& alert : std::vector<NSAlertRef>(BLDataSingleton::shared().allAlert()))
      if (!alert->buttons().empty()) alert->buttons()[0]->performClick();
    BLDataSingleton::shared().allAlert().clear();
    // The page is told that it disappears and is released before the base fixture takes down the
    // server it talks to.
    if (page) page->viewWillDisappear();
    page.reset();
    InviteTest::TearDown();
  }
  // The page shown, with the company's people listed.
  void Open(size_t people) {
    page = BLViewController::create<KQContactsInvitation>();
    page->view();
    page->viewWillAppear();
    // The list is filled after viewWillAppear returns, hence the wait for the exact number of
    // people. A failed ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_TRUE(WaitFor([&] { return page->deptUserList.size() == people; })) << page->deptUserList.size();
  }
  // Searches the filtered list, which is what the table shows, so a person hidden by the filter
  // gives -1. Of two equal nicknames the first row is returned.
  long RowOf(const std::string& nickname) {
    for (size_t i = 0; i < page->searchedDeptUserList.size(); ++i)
      if (page->searchedDeptUserList[i]->nickname->utf8() == nickname) return long(i);
    return -1;
  }
  // The last argument asks the table to make the cell if that row has none yet. The result is null
  // when the row's view is of another type.
  std::shared_ptr<KQInvitationCellView> Cell(long row) {
    return std::dynamic_pointer_cast<KQInvitationCellView>(page->deptTableView->viewAtColumn(0, row, true));
  }
  // A click on the person's row of the member list.
  void Click(const std::string& nickname) {
    const long row = RowOf(nickname);
    ASSERT_GE(row, 0) << nickname;
    page->deptTableView->selectRow(row);
  }
  // The order matters to the tests: it is the order of the ticks until a delivered list moves
  // people to the end.
  std::vector<std::string> Chosen() {
    std::vector<std::string> out;
    for (const auto& contact : page->selectedUserList) out.push_back(contact->nickname->utf8());
    return out;
  }
  void ChooseDepartment(const std::string& name) {
    auto& outline = *page->contactsTreeView->outlineView();
    // numberOfRows() is read again on each pass because expanding a node adds its children right
    // below it. With Corp over Sales over North, opening Corp puts Sales in row 1, opening Sales
    // puts North in row 2, and the walk then reaches North. The department found is selected but
    // not expanded.
    for (long row = 0; row < outline.numberOfRows(); ++row) {
      auto node = ns_cast<BLTreeNodeModel>(outline.itemAtRow(row));
      if (node->name->utf8() == name) {
        outline.selectRow(row);
        return;
      }
      if (node->nextNodes->count()) outline.expandItem(node);
    }
    FAIL() << name;
  }

  std::shared_ptr<KQContactsInvitation> page;
};

TEST_F(Invitation, TheHundredAndFirstCannotBeTickedAndOnlyOnlinePeopleCanBe) {
  AnswerTree({1, "Corp", {}});
  std::vector<Person> people;
  // Ids 100 to 200 with the default status 2, so 101 people can be ticked and user200 is the one
  // beyond the limit.
  for (int i = 0; i < 101; ++i) people.push_back({100 + i, 1, "user" + std::to_string(100 + i)});
  people.push_back({300, 1, "away", 0});
  people.push_back({301, 1, "busy", 1});
  WriteContacts(people);
  Open(people.size());
  for (const char* name : {"away", "busy"}) {
    SCOPED_TRACE(name);
    // Nobody is chosen yet, so it is the status alone, 0 or 1, that closes these two boxes.
    EXPECT_FALSE(Cell(RowOf(name))->isTickEnabled());
    Click(name);
    EXPECT_TRUE(Chosen().empty());
  }
  // Ticks user100 to user199, which fills the list exactly.
  for (int i = 0; i < 100; ++i) Click("user" + std::to_string(100 + i));
  ASSERT_EQ(page->selectedUserList.size(), 100u);
  EXPECT_NE(page->selectedUserLab->stringValue().find("(100/100)"), std::string::npos) << page->selectedUserLab->stringValue();
  // This cell is kept through the clicks that follow. The later checks on it therefore show that a
  // change of the count reaches a cell already on screen, not just one fetched afterwards.
  auto last = Cell(RowOf("user200"));
  EXPECT_FALSE(last->isTickEnabled());
  EXPECT_TRUE(Cell(RowOf("user100"))->isTickEnabled()) << "a chosen one can still be unticked";
  Click("user200");
  EXPECT_EQ(page->selectedUserList.size(), 100u);
  EXPECT_FALSE(last->isTicked());
  Click("user150");
  EXPECT_EQ(page->selectedUserList.size(), 99u);
  EXPECT_TRUE(last->isTickEnabled()) << "unticking one frees the boxes";
  Click("user200");
  EXPECT_EQ(page->selectedUserList.size(), 100u);
  // A new pick goes to the end of the list, not into the place user150 left.
  EXPECT_EQ(Chosen().back(), "user200");
  EXPECT_FALSE(page->confirmBtn->isDisable());
}

// The status dot per status; a status without a dot of its own keeps the dot shown.
TEST_F(Invitation, TheDotFollowsTheStatusAndAnUnexpectedStatusKeepsTheDotItHad) {
  auto cell = BLTableCellView::create<KQInvitationCellView>();
  // Gives an empty string when there is no image, so a missing dot fails the comparison instead of
  // crashing.
  auto dot = [&] { return cell->statusView()->image() ? cell->statusView()->image()->name() : std::string(); };
  EXPECT_EQ(dot(), "contacts_state_offline") << "before any contact";
  // One cell takes all the steps in turn, so their order is part of the test. uint64_t(-1) comes
  // right after status 1: a kept dot is then the meeting one, which differs from the offline dot
  // that a new cell starts with.
  struct Step {
    uint64_t status;
    const char* dot;
  } steps[] = {{2, "contacts_state_online"},  {7, "contacts_state_online"},  {1, "contacts_state_meeting"},
               {uint64_t(-1), "contacts_state_meeting"}, {0, "contacts_state_offline"}, {3, "contacts_state_offline"},
               {2, "contacts_state_online"}};
  for (const auto& step : steps) {
    auto contact = std::make_shared<TagOnlineUserInfoObj>();
    contact->status = step.status;
    contact->nickname->setString("n");
    cell->setUserInfoModel(contact);
    EXPECT_EQ(dot(), step.dot) << "status " << step.status;
  }
}

// The window hands the count to every row it shows: 99 chosen leave every online row
// open; the hundredth closes the unchosen ones; taking one back opens the online ones
// again. Offline and in-meeting rows stay closed throughout.
TEST_F(Invitation, TheHundredthPickClosesEveryUnpickedRowAndTakingOneBackReopensTheOnlineOnes) {
  AnswerTree({1, "Corp", {}});
  std::vector<Person> people;
  // Ids 100 to 201, two more than the limit, so that two online rows are still unchosen when the
  // hundredth is picked.
  for (int i = 0; i < 102; ++i) people.push_back({100 + i, 1, "user" + std::to_string(100 + i)});
  people.push_back({300, 1, "away", 0});
  people.push_back({301, 1, "busy", 1});
  WriteContacts(people);
  Open(people.size());
  // Ticks user100 to user198. One place is left, and user199 takes it further down.
  for (int i = 0; i < 99; ++i) Click("user" + std::to_string(100 + i));
  // Every row's box, drawn now, in a table tall enough for a few only: ask each.
  auto enabled = [&](const std::string& name) { return Cell(RowOf(name))->isTickEnabled(); };
  // The flags are the expected state of the box with 99 chosen, with 100, and with 99 again. For
  // user200 they read true, false, true: the status stays online and only the count changes. For
  // away they are false throughout, because free places do not open an offline row.
  struct Row {
    const char* name;
    bool at99, at100, afterUnpick;
  } rows[] = {
      {"user100", true, true, true},   // chosen, then taken back
      {"user198", true, true, true},   // chosen throughout
      {"user199", true, true, true},   // the hundredth
      {"user200", true, false, true},  // unchosen online
      {"user201", true, false, true},
      {"away", false, false, false},
      {"busy", false, false, false},
  };
  for (const auto& row : rows) EXPECT_EQ(enabled(row.name), row.at99) << row.name << " at 99";
  Click("user199");
  ASSERT_EQ(page->selectedUserList.size(), 100u);
  for (const auto& row : rows) EXPECT_EQ(enabled(row.name), row.at100) << row.name << " at 100";
  // Takes back the first pick, not the latest. user100 stays open although it is no longer chosen,
  // since it is online and 99 is below the limit.
  Click("user100");
  ASSERT_EQ(page->selectedUserList.size(), 99u);
  for (const auto& row : rows) EXPECT_EQ(enabled(row.name), row.afterUnpick) << row.name << " after taking one back";
}

// A click on a closed row: no tick, no handler, no change of the chosen list.
TEST_F(Invitation, AClickOnAClosedRowChangesNothing) {
  AnswerTree({1, "Corp", {}});
  WriteContacts({{11, 1, "Ann"}, {12, 1, "Bob", 0}, {13, 1, "Cat", 1}});
  Open(3);
  Click("Ann");
  // Created after Ann's click, so that the posts her tick causes are not counted.
  datatest::PostCounter counts(kNotificationInvitationResultCount);
  for (const char* name : {"Bob", "Cat"}) {
    SCOPED_TRACE(name);
    auto cell = Cell(RowOf(name));
    int handled = 0;
    cell->setSelecteUserHandle([&](const std::shared_ptr<TagOnlineUserInfoObj>&) { ++handled; });
    // Tells the cell of the selection directly, bypassing the table, so the refusal has to come
    // from the cell itself.
    cell->selectionDidChange();
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(cell->isTicked());
    EXPECT_FALSE(cell->userInfoModel()->isSelected);
  }
  EXPECT_EQ(Chosen(), std::vector<std::string>{"Ann"});
  EXPECT_EQ(counts.count, 0);
}

// A chosen person who goes offline keeps an open box, so the choice can be taken back
// in the member list as well as in the chosen list.
TEST_F(Invitation, AChosenContactThatGoesOfflineCanBeUnpickedInTheList) {
  AnswerTree({1, "Corp", {}});
  WriteContacts({{11, 1, "Ann"}, {12, 1, "Bob"}});
  Open(2);
  Click("Ann");
  Click("Bob");
  ASSERT_EQ(Chosen(), (std::vector<std::string>{"Ann", "Bob"}));
  // No filter is set here, so the row found in the filtered list also serves as the index into
  // deptUserList. The status is changed in the page's own contact object, and the reload below
  // makes the cell show it.
  page->deptUserList[size_t(RowOf("Ann"))]->status = 0;
  page->deptTableView->reloadData();
  auto ann = Cell(RowOf("Ann"));
  EXPECT_EQ(ann->statusView()->image()->name(), "contacts_state_offline");
  EXPECT_TRUE(ann->isTickEnabled());
  Click("Ann");
  EXPECT_EQ(Chosen(), std::vector<std::string>{"Bob"});
  // Fetched again after the click. Ann's box is now closed because neither reason for an open one
  // holds: she is not online and she is no longer chosen.
  ann = Cell(RowOf("Ann"));
  EXPECT_FALSE(ann->isTicked());
  EXPECT_FALSE(ann->isTickEnabled()) << "once unpicked, an offline contact cannot be picked again";
  Click("Ann");
  EXPECT_EQ(Chosen(), std::vector<std::string>{"Bob"});
}

TEST_F(Invitation, TicksSurviveADepartmentChangeAndAPersonFoundAgainMovesToTheEnd) {
  AnswerTree({1, "Corp", {{2, "Sales", {{4, "North", {}}}}, {3, "Labs", {}}}});
  // A department lists its own people and those of the departments below it: Corp all four, Sales
  // Ann and Bob, North only Ann.
  WriteContacts({{11, 4, "Ann"}, {12, 2, "Bob"}, {13, 3, "Cat"}, {14, 1, "Dan"}});
  Open(4);
  Click("Ann");
  Click("Bob");
  Click("Cat");
  ASSERT_EQ(Chosen(), (std::vector<std::string>{"Ann", "Bob", "Cat"}));
  ChooseDepartment("North");
  // The size works as the sign of a delivery because it differs at each step: 4 for Corp, 1 for
  // North, 2 for Sales.
  ASSERT_TRUE(WaitFor([&] { return page->deptUserList.size() == 1; }));
  EXPECT_EQ(page->treeNodeModel->name->utf8(), "North");
  // A chosen person found in the delivered list is taken out and added again at the end. North
  // delivers Ann, so Ann, Bob, Cat becomes Bob, Cat, Ann.
  EXPECT_EQ(Chosen(), (std::vector<std::string>{"Bob", "Cat", "Ann"}));
  EXPECT_TRUE(Cell(0)->isTicked()) << "Ann shows ticked in North";
  ChooseDepartment("Sales");
  ASSERT_TRUE(WaitFor([&] { return page->deptUserList.size() == 2; }));
  // Both Ann and Bob are delivered now, so both move behind Cat. Their order is read from the page
  // because the test does not fix how the cache sorts them.
  const std::vector<std::string> delivered = {page->deptUserList[0]->nickname->utf8(), page->deptUserList[1]->nickname->utf8()};
  EXPECT_EQ(Chosen(), (std::vector<std::string>{"Cat", delivered[0], delivered[1]})) << "in the order of the delivery";
  EXPECT_EQ(page->selectedUserList.size(), 3u);
}

// filterContacts is static and works on the list it is given, so this test needs no page, no cache
// and no department answer.
TEST_F(Invitation, TheNicknameFilterIgnoresCaseAndMatchesWholeSubstringsOnly) {
  ContactList people;
  for (const char* name : {"Alice Smith", "ALICE", "alICe", "Alcie", "ali ce", "Bob", "张三丰"}) {
    auto contact = std::make_shared<TagOnlineUserInfoObj>();
    contact->nickname->setString(name);
    people.push_back(contact);
  }
  // Empty text keeps everyone. "alice" passes over "Alcie", whose letters are swapped, and "ali
  // ce", where a space breaks the run; "e s" matches across the space in "Alice Smith". The
  // comparison of whole vectors also requires that the people found keep their order.
  struct Case {
    const char* text;
    std::vector<std::string> found;
  } cases[] = {
      {"", {"Alice Smith", "ALICE", "alICe", "Alcie", "ali ce", "Bob", "张三丰"}},
      {"alice", {"Alice Smith", "ALICE", "alICe"}},
      {"ICE", {"Alice Smith", "ALICE", "alICe"}},
      {"e s", {"Alice Smith"}},
      {"lci", {"Alcie"}},
      {"三", {"张三丰"}},
      {"ecila", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> found;
    for (const auto& contact : KQContactsInvitation::filterContacts(people, c.text)) found.push_back(contact->nickname->utf8());
    EXPECT_EQ(found, c.found);
  }
}

TEST_F(Invitation, TypingFiltersTheMemberListAndATickEmptiesTheField) {
  AnswerTree({1, "Corp", {}});
  WriteContacts({{11, 1, "Ann"}, {12, 1, "Bob"}, {13, 1, "bobby"}});
  Open(3);
  // Typed: the field editor tells the field of each change.
  page->searchField->setStringValue("BOB");
  page->searchField->textDidChange(NSNotification("NSTextDidChangeNotification", nullptr, nullptr));
  // "BOB" finds Bob and bobby, and Ann drops out. The table counts its rows from the filtered
  // list, so it shows 2 while deptUserList still holds 3.
  ASSERT_EQ(page->searchedDeptUserList.size(), 2u);
  EXPECT_EQ(page->deptTableView->numberOfRows(), 2);
  // Clearing the field after the tick does not run the filter again. RowOf("Ann") would still give
  // -1 at this point, although the field is empty.
  Click("bobby");
  EXPECT_EQ(page->searchField->stringValue(), "");
  EXPECT_EQ(page->searchedDeptUserList.size(), 2u) << "the filter stays until the text is edited";
}

TEST_F(Invitation, AClickInTheChosenListUnticksTheRowAndLeavesTheCallRecordsAlone) {
  AnswerTree({1, "Corp", {}});
  WriteContacts({{11, 1, "Ann"}, {12, 1, "Bob"}});
  Open(2);
  Click("Ann");
  Click("Bob");
  auto ann = Cell(RowOf("Ann"));
  ASSERT_TRUE(ann->isTicked());
  // Both counters and the request count start after the two ticks, so they measure the click in
  // the chosen list alone.
  datatest::PostCounter callRecords(kNotificationRefreshCallRecord);
  datatest::PostCounter counts(kNotificationInvitationResultCount);
  const size_t requests = server->Rest().Requests().size();
  // Row 0 is Ann, who was ticked first.
  page->resultTableView->selectRow(0);
  Settle();
  EXPECT_EQ(Chosen(), std::vector<std::string>{"Bob"});
  EXPECT_FALSE(ann->isTicked()) << "the member's box follows its contact";
  EXPECT_TRUE(ann->isTickEnabled());
  EXPECT_EQ(callRecords.count, 0);
  // Only a lower bound: the list has to announce its new count, but the number of posts it uses is
  // left open.
  EXPECT_GE(counts.count, 1);
  EXPECT_EQ(server->Rest().Requests().size(), requests) << "no list asked the server again";
}

TEST_F(Invitation, ARefusedInvitationShowsTheAlertAndKeepsTheChoice) {
  AnswerTree({1, "Corp", {}});
  WriteContacts({{11, 1, "Ann"}});
  // A running meeting to invite into: an invite code and a room with its id. The callback is not
  // needed here and does nothing.
  testsupport::FakeMeetingWindow meeting([](const std::string&) {});
  meeting.runningInviteCode = 4242;
  meeting.runningRoom = std::make_shared<RoomInfoObj>();
  meeting.runningRoom->dwRealRoomID = 77;
  // The replies in these tests use resCode 1 for success, so 5 stands for a refusal. The alert is
  // expected to carry the reply's resMessage word for word.
  server->OnRoute("INTERFACE_ADD_INSTANT_MEETING_USER", datatest::Json("{\"resCode\":5,\"resMessage\":\"the room is closed\"}"));
  Open(1);
  Click("Ann");
  page->confirmBtnAction();
  ASSERT_TRUE(WaitFor([&] { return !BLDataSingleton::shared().allAlert().empty(); }));
  EXPECT_EQ(BLDataSingleton::shared().allAlert()[0]->informativeText(), "the room is closed");
  EXPECT_TRUE(presence->invitations.empty()) << "nobody is invited to a room that refused them";
  EXPECT_EQ(Chosen(), std::vector<std::string>{"Ann"});
}

TEST_F(Invitation, ASecondOkWhileTheFirstRunsAddsAndInvitesNobodyAgain) {
  AnswerTree({1, "Corp", {}});
  WriteContacts({{11, 1, "Ann"}});
  testsupport::FakeMeetingWindow meeting([](const std::string&) {});
  meeting.runningInviteCode = 4242;
  meeting.runningRoom = std::make_shared<RoomInfoObj>();
  meeting.runningRoom->dwRealRoomID = 77;
  server->OnRoute("INTERFACE_ADD_INSTANT_MEETING_USER", datatest::Json("{\"resCode\":1,\"resMessage\":\"ok\"}"));
  Open(1);
  Click("Ann");
  // Open() has already sent requests of its own. Counting from this index leaves them out.
  const size_t before = server->Rest().Requests().size();
  // A double click on OK: the second press comes before the front answered the first.
  page->confirmBtnAction();
  page->confirmBtnAction();
  // The first invitation ends this wait, and Settle() then leaves time for a second one. Without
  // it the counts of one could be read too early and pass.
  ASSERT_TRUE(WaitFor([&] { return !presence->invitations.empty(); }));
  Settle();
  size_t adds = 0;
  const auto requests = server->Rest().Requests();
  for (size_t i = before; i < requests.size(); ++i)
    if (requests[i].path.find("INTERFACE_ADD_INSTANT_MEETING_USER") != std::string::npos) ++adds;
  EXPECT_EQ(adds, 1u);
  EXPECT_EQ(presence->invitations.size(), 1u) << "Ann is invited once";
  // After a success the choice is cleared, whereas a refusal keeps it.
  EXPECT_TRUE(Chosen().empty());
}

TEST_F(Invitation, AChosenNicknameThatIsATextKeyShowsAsStored) {
  auto cell = BLTableCellView::create<KQInvitationResultCellView>();
  auto contact = std::make_shared<TagOnlineUserInfoObj>();
  contact->nickname->setString("MainTitle");
  cell->setUserInfoModel(contact);
  EXPECT_EQ(cell->nickNameLab()->stringValue(), "MainTitle");
  // Shows that the key has a text different from itself. Were they equal, the checks on the label
  // could not tell a translated nickname from a stored one.
  EXPECT_NE(KQCommonString::getCommonStringByKey("MainTitle")->utf8(), "MainTitle");
  // A language change is the other moment at which the label could be filled again, so the
  // nickname is checked once more after it.
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  EXPECT_EQ(cell->nickNameLab()->stringValue(), "MainTitle");
}

TEST_F(Invitation, DisappearingClearsTheChoiceYetTheCountLineFollowsTheLanguage) {
  AnswerTree({1, "Corp", {}});
  WriteContacts({{11, 1, "Ann"}});
  Open(1);
  Click("Ann");
  page->viewWillDisappear();
  EXPECT_TRUE(Chosen().empty());
  // The strings are switched before the post, because whoever hears the post reads its text from
  // them.
  KQCommonString::instance().onLanguage("zh-Hans");
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  // The Chinese line is kept in a variable and English restored before the checks, since the
  // string table is shared with the tests that follow.
  const std::string line = page->selectedUserLab->stringValue();
  KQCommonString::instance().onLanguage("en");
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  EXPECT_EQ(line, "已选 (0/100)") << "the page still hears the language after it disappeared";
  EXPECT_EQ(page->selectedUserLab->stringValue(), "Selected (0/100)");
  // TearDown calls viewWillDisappear again. Appearing here first keeps the two calls paired.
  page->viewWillAppear();
}

// The window per login kind: public cloud or private servers, account or not, presence.
class InvitationWindow : public InviteTest {
 protected:
  void SetUp() override {
    InviteTest::SetUp();
    // The login controller is a singleton. Resetting it and giving it new parameters keeps an
    // earlier test's login kind out of this one.
    KQWndLoginCtrl::resetInstance();
    login = KQWndLoginCtrl::instance();
    login->loginParam = std::make_shared<LoginParamObj>();
  }
  void TearDown() override {
    // The window goes first, while the login object still exists. The stored login type is then
    // put back to 0, since user defaults outlive the fixture, and the run loop is emptied before
    // the base fixture ends.
    if (controller) controller->close();
    controller.reset();
    KQWndLoginCtrl::resetInstance();
    login.reset();
    NSUserDefaults::standardUserDefaults().setInteger(0, MeetingFrontService::kLoginTypeKey);
    NSRunLoop::runUntilIdle();
    InviteTest::TearDown();
  }
  std::shared_ptr<KQWndLoginCtrl> login;
  std::shared_ptr<KQInvitationController> controller;
};

TEST_F(InvitationWindow, TheTabButtonsFollowTheLoginKind) {
  AnswerTree({1, "Corp", {}});
  // A height of 50 means the button shows and 0 that it takes no room. The identifier names the
  // tab that is open when the window appears.
  struct Case {
    const char* kind;
    int loginType;
    bool unregistered;
    bool presence;
    double infoHeight, contactsHeight;
    const char* shown;
  } cases[] = {
      {"public cloud, account, presence", 0, false, true, 50, 50, KQInvitationController::kMeetingInfoIdentifier},
      {"private servers, presence", 1, false, true, 0, 50, KQInvitationController::kContactsIdentifier},
      {"public cloud without an account", 0, true, true, 50, 0, KQInvitationController::kMeetingInfoIdentifier},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Login type, account flag and presence are all in place before the window is made, so that
    // its buttons can be laid out from them.
    NSUserDefaults::standardUserDefaults().setInteger(c.loginType, MeetingFrontService::kLoginTypeKey);
    login->loginParam->bLoginWithUnRegister = c.unregistered ? 1 : 0;
    front->supportOnline = c.presence;
    controller = KQInvitationController::make();
    controller->showKQWindow();
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(controller->meetingInfoBtn->frame().size.height, c.infoHeight);
    EXPECT_EQ(controller->contactsBtn->frame().size.height, c.contactsHeight);
    EXPECT_EQ(controller->tabView->selectedTabViewItem()->identifier, c.shown);
    // The information tab opens first wherever its button shows. Only the private servers case
    // opens on the contacts.
    const bool infoFirst = c.infoHeight > 0;
    EXPECT_EQ(controller->meetingInfoBtn->isSelected(), infoFirst);
    EXPECT_EQ(controller->contactsBtn->isSelected(), !infoFirst);
    // A larger y lies higher up in the window. The order is checked only when both buttons have a
    // height.
    if (infoFirst && c.contactsHeight > 0) {
      EXPECT_GT(controller->meetingInfoBtn->frame().origin.y, controller->contactsBtn->frame().origin.y)
          << "information first, the contacts below";
    }
    // The tab count does not follow the contacts button: without an account that button has height
    // 0, yet the tab view still holds two items.
    EXPECT_EQ(controller->tabView->tabViewItems().size(), infoFirst ? 2u : 1u);
    if (c.infoHeight > 0 && c.contactsHeight > 0) {
      controller->contactsBtnAction();
      EXPECT_EQ(controller->tabView->selectedTabViewItem()->identifier, KQInvitationController::kContactsIdentifier);
      EXPECT_TRUE(controller->contactsBtn->isSelected());
      EXPECT_FALSE(controller->meetingInfoBtn->isSelected());
      // A second press on the selected button must leave it selected, not toggle it off.
      controller->contactsBtnAction();
      EXPECT_TRUE(controller->contactsBtn->isSelected());
    }
    // Closed within the loop because TearDown sees only the last controller.
    controller->close();
    controller.reset();
  }
}

// The meeting information page's handler holds its controller: closing the window lets
// go of both, so a page message after the close reaches no one.
TEST_F(InvitationWindow, ClosingTheWindowLetsGoOfTheMeetingInformationPage) {
  AnswerTree({1, "Corp", {}});
  NSUserDefaults::standardUserDefaults().setInteger(0, MeetingFrontService::kLoginTypeKey);
  controller = KQInvitationController::make();
  controller->showKQWindow();
  NSRunLoop::runUntilIdle();
  ASSERT_TRUE(controller->meetingInfoVC);
  // The test keeps its own reference to the handler registry, so it can still be read after the
  // window has closed.
  auto contents = controller->meetingInfoVC->webView()->configuration().userContentController;
  ASSERT_EQ(contents->handlerNames(), std::vector<std::string>{KQWebViewController::kMessageHandlerName});
  // A weak reference, so that the test itself does not keep the page alive.
  std::weak_ptr<KQMeetingInfoController> page = controller->meetingInfoVC;
  controller->window()->close();
  // The fixture still holds the controller here, so it is the close, not the controller's
  // destruction, that removes the handler and breaks the cycle.
  EXPECT_TRUE(contents->handlerNames().empty());
  controller.reset();
  // Work still queued may hold a last reference to the page, so the run loop is emptied before the
  // check.
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(page.expired()) << "nothing holds the closed page";
}

TEST_F(InvitationWindow, APressOnADepartmentRowChoosesItAndLeavesTheWindowInPlace) {
  AnswerTree({1, "Corp", {{2, "Sales", {}}, {3, "Labs", {}}}});
  WriteContacts({{11, 2, "Ann"}, {12, 3, "Bob"}});
  // Login type 1 makes the window open on the contacts tab, where the press has to land.
  NSUserDefaults::standardUserDefaults().setInteger(1, MeetingFrontService::kLoginTypeKey);
  front->supportOnline = true;
  controller = KQInvitationController::make();
  controller->showKQWindow();
  NSRunLoop::runUntilIdle();
  auto page = controller->contactsVC;
  ASSERT_TRUE(WaitFor([&] { return page->deptUserList.size() == 2; }));
  auto window = controller->window();
  ASSERT_TRUE(window->isMovableByWindowBackground()) << "the press must not be taken for a drag of the window";
  // Drawn before any coordinates are taken, so that the rows are laid out when rectOfRow is asked.
  window->displayIfNeeded();
  auto outline = page->contactsTreeView->outlineView();
  // Rows 0 to 2 are Corp, Sales and Labs: the tree is shown with Corp already open.
  ASSERT_EQ(ns_cast<BLTreeNodeModel>(outline->itemAtRow(2))->name->utf8(), "Labs");
  const NSRect row = outline->rectOfRow(2);
  // On the department's name, as a person clicks it.
  const NSPoint at = outline->convertPointToView({row.origin.x + 120, row.origin.y + row.size.height / 2}, nullptr);
  const NSRect before = window->frame();
  // Press and release pass through the window, unlike selectRow, so the window gets its chance to
  // take the press for a drag.
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, at, 0, 1, window));
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, at, 0, 1, window));
  EXPECT_EQ(outline->selectedRow(), 2);
  ASSERT_TRUE(page->treeNodeModel);
  EXPECT_EQ(page->treeNodeModel->name->utf8(), "Labs");
  // The whole company was 2 people and Labs has 1, so the size tells that the new list has
  // arrived.
  ASSERT_TRUE(WaitFor([&] { return page->deptUserList.size() == 1; }));
  EXPECT_EQ(page->deptUserList[0]->nickname->utf8(), "Bob");
  EXPECT_EQ(window->frame().origin.x, before.origin.x);
  EXPECT_EQ(window->frame().origin.y, before.origin.y);
}

TEST_F(InvitationWindow, ALanguageSwitchRetitlesTheWindow) {
  AnswerTree({1, "Corp", {}});
  NSUserDefaults::standardUserDefaults().setInteger(1, MeetingFrontService::kLoginTypeKey);
  front->supportOnline = true;
  controller = KQInvitationController::make();
  controller->showKQWindow();
  auto window = std::dynamic_pointer_cast<KQWndColorTitlebarBase>(controller->window());
  ASSERT_TRUE(window);
  EXPECT_EQ(window->titlebarView()->titleText(), "Corvalink Meeting");
  KQCommonString::instance().onLanguage("zh-Hans");
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  EXPECT_EQ(window->titlebarView()->titleText(), KQCommonString::getCommonStringByKey("MainTitle")->utf8());
  // Makes sure that the text really changed. The comparison above would also hold if both
  // languages had the same title.
  EXPECT_NE(window->titlebarView()->titleText(), "Corvalink Meeting");
  // English is put back because the string table outlives this test.
  KQCommonString::instance().onLanguage("en");
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
}

}  // namespace
}  // namespace invitetest
