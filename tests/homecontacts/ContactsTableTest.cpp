// The contacts user table and its rows over the web data layer, the front-server
// stand-in and a cache seeded with the sqlite3 program: checks across searches,
// departments, view types and refresh; select-all; Invite with its gate, its request and
// its right; the literal search; and the row's own-user, badge and favourite rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "tests/homecontacts/ContactsFixture.h"
#include "tests/support/FakeAppWindows.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/models/UserObjects.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/windows/BLNilDetailViewController.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLSelecteButton.h"
#include "ui/home/contacts/BLContactsRightViewCell.h"
#include "ui/home/contacts/BLContactsRightViewController.h"

namespace contactstest {
namespace {

// One cached contact. The default status, 2, is shown as online, and the nickname is used for the
// name column as well.
struct Row {
  int64_t id;
  int64_t dept;
  std::string nickname;
  uint64_t status = 2;
  int isCollection = 0;
};

// Makes an SQL text literal by doubling the quotes inside it: O'Brien becomes 'O''Brien'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// Opens the table alone, without a split view, over a seeded cache. The usual order is Seed, Open,
// then ShowDept, after which the helpers act on the rows that are shown.
class ContactsTable : public ContactsTest {
 protected:
  void SetUp() override {
    ContactsTest::SetUp();
    BLContactsRightViewController::setContactsTabShown([] { return false; });
    // Sets the online call right before a test opens the table, so Invite depends on the checks
    // alone unless a test changes the right.
    Allow(true);
  }
  void TearDown() override {
    // The table goes before the user functions and the tab callback it may consult.
    table.reset();
    KQDataManager::shared().setMyUserFunctionObj(nullptr);
    BLContactsRightViewController::setContactsTabShown(nullptr);
    ContactsTest::TearDown();
  }
  // The signed-in user's functions, with or without the online call.
  static void Allow(bool onlineCall) {
    auto functions = std::make_shared<TagUserFunctionObj>();
    // Without the online call the list still contains another function, so the test covers a user
    // who has rights but lacks this one.
    functions->userFunction->addObject(NSString::from(onlineCall ? "online_call" : "meeting_now"));
    KQDataManager::shared().setMyUserFunctionObj(functions);
  }
  // The cached contacts, written by the sqlite3 program into the cache's own table.
  static void Seed(const std::vector<Row>& rows) {
    const std::string name = KQDBManager::contactsTableName();
    KQDBManager::store().createTable(name, TagOnlineUserInfoObj());
    // Earlier tests may have left rows in the same table, so the old ones are deleted in the same
    // run.
    std::string sql = "delete from " + name + ";";
    // The id serves as the sort key too, so the tests can rely on rows in ascending order of id.
    for (const auto& row : rows)
      sql += "insert into " + name + " (userID, deptID, sortID, nickname, name, status, isCollection) values (" +
             std::to_string(row.id) + "," + std::to_string(row.dept) + "," + std::to_string(row.id) + "," +
             Quoted(row.nickname) + "," + Quoted(row.nickname) + "," + std::to_string(row.status) + "," +
             std::to_string(row.isCollection) + ");";
    // These statements print nothing when they succeed, so output of any kind is a failure.
    ASSERT_EQ(Sqlite(sql), "");
    // The rows were written behind the cache manager's back; whatever it had read before must be
    // dropped.
    KQDBManager::clearData();
  }
  void Open() {
    table = BLViewController::create<BLContactsRightViewController>();
    table->view()->setFrame(NSMakeRect(0, 0, 900, 700));
    table->view()->layoutSubtreeIfNeeded();
    table->viewWillAppear();
  }
  // Shows a department (type 1 when `type`) and waits for its rows.
  void ShowDept(int64_t dept, size_t rows, bool type = true) {
    // Setting the view type can itself clear the checks. Tests about keeping or clearing them pass
    // false, so that the change of department is the only thing they exercise.
    if (type) table->setRightViewType(1);
    table->setTreeNodeModel(invitetest::MakeTree({dept, "D" + std::to_string(dept), {}}));
    auto shown = [&] {
      // The count alone could be met by the previous list: two departments with two people each
      // look alike. The department of each row is therefore compared too, and a refresh still
      // pending counts as not shown.
      if (Rows().size() != rows || table->needsRefresh()) return false;
      for (const auto& contact : Rows())
        if (contact->deptID != dept) return false;
      return true;
    };
    ASSERT_TRUE(WaitFor(shown)) << Rows().size();
    NSRunLoop::runUntilIdle();
  }
  std::vector<std::shared_ptr<TagOnlineUserInfoObj>> Rows() {
    std::vector<std::shared_ptr<TagOnlineUserInfoObj>> out;
    for (const Id& item : table->tableBoxView()->dataSources()->items())
      if (auto contact = ns_cast<TagOnlineUserInfoObj>(item)) out.push_back(contact);
    return out;
  }
  std::shared_ptr<BLContactsRightViewCell> Cell(long row) {
    // Lays the table out first, so the row asked for can be built after the data has changed.
    table->view()->layoutSubtreeIfNeeded();
    return std::dynamic_pointer_cast<BLContactsRightViewCell>(
        table->tableBoxView()->tableView()->viewAtColumn(0, row, true));
  }
  long RowOf(int64_t id) {
    const auto rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i]->userID == id) return long(i);
    // Callers pass the result on to Cell, so a missing id shows up as a missing cell in Check.
    return -1;
  }
  // Toggles the row: a second call for the same id unchecks it. The button's action is sent with
  // the button as its sender, as a press would do.
  void Check(int64_t id) {
    auto cell = Cell(RowOf(id));
    ASSERT_TRUE(cell) << id;
    cell->selecteBtn()->performAction("selecteBtnAction:", cell->selecteBtn());
    NSRunLoop::runUntilIdle();
  }
  void Search(const std::string& text) {
    table->searchFd()->setStringValue(text);
    table->searchIng();
    // The condition is never true, so this simply runs the loop for 50 ms and gives the search
    // time to take effect.
    NSRunLoop::runUntil([] { return false; }, 50);
    NSRunLoop::runUntilIdle();
  }
  // Reads the table's own store of checked ids, which also covers people who aren't in the current
  // list. CheckedRows reads the mark on the shown records instead. Comparing the two shows whether
  // store and rows agree. Both are sorted, so the order of the presses doesn't matter.
  std::vector<int64_t> CheckedIds() {
    std::vector<int64_t> ids;
    for (const Id& item : table->tableBoxView()->selectedDatas()->mutableArray()->items())
      if (auto number = ns_cast<NSNumber>(item)) ids.push_back(number->integerValue());
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  std::vector<int64_t> CheckedRows() {
    std::vector<int64_t> ids;
    for (const auto& contact : Rows())
      if (contact->isSelected) ids.push_back(contact->userID);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  std::vector<std::string> Nicknames() {
    std::vector<std::string> names;
    for (const auto& contact : Rows()) names.push_back(contact->nickname->utf8());
    return names;
  }
  std::shared_ptr<BLSelecteButton> SelectAll() { return table->cellTitleView()->selectedBtn(); }
  // The tool tip shown, as the key whose text it is.
  static std::string Tip(const std::shared_ptr<BLButton>& button) {
    // Turns the shown text back into its key, so the expectations don't depend on the language. A
    // text that matches none of the keys is returned as it is and appears in the failure message.
    NSRunLoop::runUntilIdle();
    for (const char* key : {"invite", "NotAuthorizedInviteContacts", "contacts_collectioned", "contacts_noCollection"})
      if (button->toolTip() == Text(key)) return key;
    return button->toolTip();
  }
  // The instant meetings created, as the stand-in received them.
  static std::vector<testsupport::HttpRecordedRequest> Creations() {
    std::vector<testsupport::HttpRecordedRequest> out;
    // The same route also answers requests that read the list of calls, so the method is what
    // marks a creation.
    for (const auto& request : datatest::RequestsOf("INTERFACE_INSTANT_MEETING"))
      if (request.method == "POST") out.push_back(request);
    return out;
  }
  void AnswerCreations(const std::string& inviteCode) {
    // The invite code is sent as a string, while the invitation made from it carries a number.
    server->OnRoute("INTERFACE_INSTANT_MEETING",
                    datatest::Json(R"({"resCode":1,"resMessage":"ok","result":{"meetingName":"M","creatorId":1234,)"
                                   R"("verifyMode":1,"maxUserCount":10,"meetingTemplate":3,"roomId":5,"userInfos":[],)"
                                   R"("createTime":"2026-05-01 09:30:00","inviteCode":")" +
                                   inviteCode + R"("}})"));
  }

  std::shared_ptr<BLContactsRightViewController> table;
};

const std::vector<Row> kFive = {{1, 10, "Ann"}, {2, 10, "Bob"}, {3, 10, "Cid"}, {4, 10, "Dan"}, {5, 10, "Eve"}};

TEST_F(ContactsTable, ThreeChecksSurviveASearchAndItsClearing) {
  Seed(kFive);
  Open();
  ShowDept(10, 5);
  // Checks alternate rows, so a mix-up between row positions and ids would show after the search.
  for (int64_t id : {1, 3, 5}) Check(id);
  EXPECT_EQ(CheckedIds(), (std::vector<int64_t>{1, 3, 5}));
  Search("Cid");
  EXPECT_EQ(Nicknames(), std::vector<std::string>{"Cid"});
  // The record found sits in row 0 now, although it was row 2 when it was checked.
  EXPECT_TRUE(Cell(0)->selecteBtn()->isSelected());
  Search("");
  ASSERT_EQ(Rows().size(), 5u);
  // The full list is built anew when the search is cleared, and the marks must be put back on its
  // records.
  EXPECT_EQ(CheckedRows(), (std::vector<int64_t>{1, 3, 5}));
  EXPECT_EQ(CheckedIds(), (std::vector<int64_t>{1, 3, 5}));
  EXPECT_TRUE(Cell(RowOf(3))->selecteBtn()->isSelected());
  EXPECT_FALSE(Cell(RowOf(2))->selecteBtn()->isSelected());
}

TEST_F(ContactsTable, AnotherDepartmentKeepsTheChecksAndInviteSendsEveryCheckedId) {
  Seed({{1, 10, "Ann"}, {2, 10, "Bob"}, {3, 20, "Cid"}, {4, 20, "Dan"}});
  AnswerCreations("88001");
  std::vector<std::string> calls;
  testsupport::FakeStartupRoomWindow startup(&calls);
  Open();
  ShowDept(10, 2);
  Check(1);
  Check(2);
  // Leaves the view type alone, since setting it would be a reason of its own to clear the checks.
  ShowDept(20, 2, false);
  Check(4);
  EXPECT_EQ(CheckedIds(), (std::vector<int64_t>{1, 2, 4}));
  EXPECT_TRUE(table->invitationBtn()->bl_enable());
  presence->invitations.clear();
  // Requests are recorded from the start, so only the difference counts.
  const size_t before = Creations().size();
  table->invitationBtn()->performClick();
  ASSERT_TRUE(WaitFor([&] { return !presence->invitations.empty(); }));
  ASSERT_EQ(Creations().size(), before + 1);
  // Ids 1 and 2 belong to the department no longer shown, so they must come from the stored checks
  // and not from the visible rows.
  EXPECT_EQ(presence->invitations.back().userIds, (std::vector<uint32_t>{1, 2, 4}));
  EXPECT_EQ(presence->invitations.back().data.inviteCode, 88001u);
  // Every check is gone at once, shown or not.
  EXPECT_TRUE(CheckedIds().empty());
  EXPECT_TRUE(CheckedRows().empty());
  EXPECT_FALSE(SelectAll()->isSelected());
}

// A change that is expected to clear the checks; the name becomes the last part of the test's
// name.
struct ClearCase {
  const char* name;
  std::function<void(BLContactsRightViewController&)> change;
};

class ContactsTableClears : public ContactsTable, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ContactsTableClears, TheChecksWithTheNextListShown) {
  Seed(kFive);
  Open();
  ShowDept(10, 5);
  Check(1);
  Check(2);
  GetParam().change(*table);
  // The change only marks the checks for clearing. They remain until a new list is shown, which
  // the next call brings about.
  EXPECT_EQ(CheckedIds(), (std::vector<int64_t>{1, 2})) << "nothing is cleared before the next list";
  ShowDept(10, 5, false);
  EXPECT_TRUE(CheckedIds().empty());
  EXPECT_TRUE(CheckedRows().empty());
  EXPECT_FALSE(table->invitationBtn()->bl_enable());
}

INSTANTIATE_TEST_SUITE_P(Changes, ContactsTableClears,
                         ::testing::Values(ClearCase{"AnotherViewType",
                                                     [](BLContactsRightViewController& right) {
                                                       // Goes to another type and back again, so the list
                                                       // shown next is the same as before and the detour
                                                       // itself must be what clears the checks.
                                                       right.setRightViewType(2);
                                                       right.setRightViewType(1);
                                                     }},
                                           ClearCase{"Refresh",
                                                     [](BLContactsRightViewController& right) {
                                                       right.refreshBtnAction();
                                                     }}),
                         [](const ::testing::TestParamInfo<ClearCase>& param) { return std::string(param.param.name); });

TEST_F(ContactsTable, SelectAllIsOffWithoutRowsAndFollowsTheChecksMadeByHand) {
  Seed(kFive);
  Open();
  // Nobody is seeded in department 99, so the list is loaded but has no rows.
  ShowDept(99, 0);
  EXPECT_FALSE(SelectAll()->bl_enable());
  ShowDept(10, 5);
  EXPECT_TRUE(SelectAll()->bl_enable());
  for (int64_t id : {1, 2, 3, 4}) Check(id);
  EXPECT_FALSE(SelectAll()->isSelected());
  // With the fifth of five rows checked by hand, select-all turns itself on.
  Check(5);
  EXPECT_TRUE(SelectAll()->isSelected());
  Check(3);  // unchecks
  EXPECT_FALSE(SelectAll()->isSelected());
  EXPECT_EQ(CheckedIds(), (std::vector<int64_t>{1, 2, 4, 5}));

  // Pressed with four of five checked, it completes the set and does not clear it.
  SelectAll()->performAction("selecteBtnAction:", SelectAll());
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(CheckedIds(), (std::vector<int64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(CheckedRows(), (std::vector<int64_t>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(SelectAll()->isSelected());
  EXPECT_TRUE(Cell(RowOf(3))->selecteBtn()->isSelected());
  Check(2);
  EXPECT_EQ(CheckedIds(), (std::vector<int64_t>{1, 3, 4, 5}));
  EXPECT_FALSE(SelectAll()->isSelected());
  // Row 2 is unchecked at this point. The first press therefore fills the set up to five, and the
  // second, with everything checked, empties it.
  SelectAll()->performAction("selecteBtnAction:", SelectAll());
  SelectAll()->performAction("selecteBtnAction:", SelectAll());
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(CheckedIds().empty());
  EXPECT_TRUE(CheckedRows().empty());
}

TEST_F(ContactsTable, TwoInvitesWithinHalfASecondMakeOneRequestWithTheInstantMeetingsSettings) {
  Seed(kFive);
  AnswerCreations("88002");
  std::vector<std::string> calls;
  testsupport::FakeStartupRoomWindow startup(&calls);
  Open();
  ShowDept(10, 5);
  Check(2);
  Check(3);
  presence->invitations.clear();
  const size_t before = Creations().size();
  // Two direct calls with nothing between them, so the second meets the closed gate before the
  // first has had a reply.
  table->invitationBtnAction();
  table->invitationBtnAction();
  ASSERT_TRUE(WaitFor([&] { return !presence->invitations.empty(); }));
  // Leaves time for a second request to reach the server, which would otherwise be missed by the
  // count.
  Settle(200);
  const auto sent = Creations();
  ASSERT_EQ(sent.size(), before + 1);
  const std::string& body = sent.back().body;
  for (const char* field : {R"("meetingType":1)", R"("verifyMode":1)", R"("meetingTemplate":3)"})
    EXPECT_NE(body.find(field), std::string::npos) << field << " in " << body;
  // The two checked ids are in the creation request as well as in the invitation that follows it.
  EXPECT_NE(body.find("2,3"), std::string::npos) << body;
  EXPECT_EQ(presence->invitations.back().data.calloutType, 1u);
  EXPECT_EQ(presence->invitations.back().userIds, (std::vector<uint32_t>{2, 3}));
  // Moves the run loop's time forward by the length of the gate, converted from seconds to
  // milliseconds, after which inviting is possible again.
  NSRunLoop::advance(uint32_t(BLContactsRightViewController::kInviteGateSeconds * 1000));
  EXPECT_TRUE(table->isCanInvite());
}

struct RightCase {
  bool onlineCall;
  bool enabled;
  const char* tip;
};

class ContactsTableRight : public ContactsTable, public ::testing::WithParamInterface<RightCase> {};

TEST_P(ContactsTableRight, InviteFollowsTheOnlineCallRightOnceARowIsChecked) {
  Allow(GetParam().onlineCall);
  Seed(kFive);
  Open();
  ShowDept(10, 5);
  // With nothing checked the button is off in both cases and has the plain tip. The tip about the
  // missing right appears only once a row is checked.
  EXPECT_FALSE(table->invitationBtn()->bl_enable());
  EXPECT_EQ(Tip(table->invitationBtn()), "invite");
  Check(1);
  EXPECT_EQ(table->invitationBtn()->bl_enable(), GetParam().enabled);
  EXPECT_EQ(Tip(table->invitationBtn()), GetParam().tip);
  // The invite button in the row follows the same right and shows the same tip as the one above
  // the table.
  EXPECT_EQ(Cell(0)->inviteBtn()->bl_enable(), GetParam().enabled);
  EXPECT_EQ(Tip(Cell(0)->inviteBtn()), GetParam().tip);
}

INSTANTIATE_TEST_SUITE_P(Rights, ContactsTableRight,
                         ::testing::Values(RightCase{true, true, "invite"},
                                           RightCase{false, false, "NotAuthorizedInviteContacts"}));

TEST_F(ContactsTable, AnEmptyDepartmentOnTheContactsTabShowsThePlaceholder) {
  // Replaces the callback from SetUp, since the placeholder is used only while the tab is shown.
  // TearDown clears it again.
  BLContactsRightViewController::setContactsTabShown([] { return true; });
  Seed(kFive);
  auto split = BLSplitViewController::create<BLSplitViewController>();
  split->view()->setFrame(NSMakeRect(0, 0, 1000, 700));
  Open();
  // Without the split view the table would have no detail pane to put the placeholder into.
  table->setSplitVC(split);
  ShowDept(99, 0);
  auto item = split->detailItem();
  ASSERT_TRUE(item);
  auto empty = std::dynamic_pointer_cast<BLNilDetailViewController>(item->viewController());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->tipsBtn()->titleLab()->stringValue(), Text("contacts_null"));
  ShowDept(10, 5);
  // Once there are rows, the table itself must take the placeholder's position in the pane.
  EXPECT_EQ(split->detailItem()->viewController(), table);
}

TEST_F(ContactsTable, CachedFavouritesShowFirstThenTheServers) {
  Seed(kFive);
  // The cached favourites, Ann and Bob; the server's are Cid, Dan and Eve.
  const std::string cached = BLDBModel::dbTableName("BLDBTableCollectionList");
  // Favourites are cached in a table of their own, so the contacts seeded above don't count as
  // cached favourites.
  KQDBManager::store().createTable(cached, TagOnlineUserInfoObj());
  ASSERT_EQ(Sqlite("delete from " + cached + "; insert into " + cached +
                   " (userID, sortID, nickname, name, status, isCollection) values (1, 1, 'Ann', 'Ann', 2, 1),"
                   " (2, 2, 'Bob', 'Bob', 2, 1);"),
            "");
  // Its presence makes the route report a favourites group; the members are then asked for
  // separately and come from the list below.
  route.collectionGroups = R"({"name":"Favourites","id":77,"type":"Collection","userNum":3})";
  route.members = {3, 4, 5};
  Open();
  table->setRightViewType(3);
  std::vector<size_t> shown;
  // The block is called twice, first with the two cached people and then with the server's three,
  // so the sizes are collected in order. Waiting for both keeps the test from passing on the
  // cached rows.
  table->loadCollectionListWithSuccessBlock([&](const ContactList& favourites) { shown.push_back(favourites.size()); },
                                            nullptr);
  ASSERT_TRUE(WaitFor([&] { return shown.size() == 2 && Rows().size() == 3; })) << shown.size();
  EXPECT_EQ(shown, (std::vector<size_t>{2, 3}));
  std::vector<int64_t> ids;
  for (const auto& contact : Rows()) ids.push_back(contact->userID);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int64_t>{3, 4, 5}));
}

struct LiteralCase {
  const char* key;
  std::vector<std::string> found;
};

class ContactsTableSearch : public ContactsTable, public ::testing::WithParamInterface<LiteralCase> {};

TEST_P(ContactsTableSearch, MatchesOnlyLiterally) {
  // Each wanted name has a neighbour that a pattern search would also find: % would let "50%"
  // match 5000, and _ would let "a_b" match axb. The quote in O'Brien must not end the SQL text.
  Seed({{1, 10, "50% off"}, {2, 10, "5000"}, {3, 10, "a_b"}, {4, 10, "axb"}, {5, 10, "O'Brien"}, {6, 10, "OBrien"}});
  Open();
  ShowDept(10, 6);
  Search(GetParam().key);
  EXPECT_EQ(Nicknames(), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Keys, ContactsTableSearch,
                         ::testing::Values(LiteralCase{"50%", {"50% off"}}, LiteralCase{"a_b", {"a_b"}},
                                           LiteralCase{"O'Brien", {"O'Brien"}}));

// The rows.

TEST_F(ContactsTable, TheOwnRowCanBeNeitherCheckedInvitedNorMadeAFavourite) {
  // One other person is there for comparison, so that buttons disabled for everybody wouldn't
  // pass.
  Seed({{1, 10, "Ann"}, {datatest::kUser, 10, "Me"}});
  Open();
  ShowDept(10, 2);
  auto own = Cell(RowOf(datatest::kUser));
  ASSERT_TRUE(own);
  EXPECT_FALSE(own->selecteBtn()->bl_enable());
  EXPECT_FALSE(own->inviteBtn()->bl_enable());
  EXPECT_FALSE(own->collectionBtn()->bl_enable());
  // The button is off because the row is the user's own, not for want of a right, so the tip stays
  // the ordinary one.
  EXPECT_EQ(Tip(own->inviteBtn()), "invite");
  // Sends the action in spite of the disabled button, to show that the own id isn't stored even
  // then.
  Check(datatest::kUser);
  EXPECT_TRUE(CheckedIds().empty());
  EXPECT_TRUE(Cell(RowOf(1))->inviteBtn()->bl_enable());
  // Select-all checks everybody else.
  SelectAll()->performAction("selecteBtnAction:", SelectAll());
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(CheckedIds(), std::vector<int64_t>{1});
  // The own row is left out of the reckoning: with one of two rows checked, select-all still
  // counts as complete.
  EXPECT_TRUE(SelectAll()->isSelected());
  own = Cell(RowOf(datatest::kUser));
  EXPECT_FALSE(own->selecteBtn()->isSelected());
  Settle(200);
  // Taken after a pause, so requests still on their way from opening the table aren't blamed on
  // the call below.
  const size_t before = datatest::RequestsOf("INTERFACE_GROUPS").size();
  own->collectionBtnAction();
  Settle(200);
  EXPECT_EQ(datatest::RequestsOf("INTERFACE_GROUPS").size(), before);
}

TEST_F(ContactsTable, RevokingTheOnlineCallDisablesEveryVisibleInvite) {
  Seed(kFive);
  Open();
  ShowDept(10, 5);
  // Makes sure the buttons were on beforehand; otherwise the second loop would prove nothing.
  for (long row = 0; row < 5; ++row) ASSERT_TRUE(Cell(row)->inviteBtn()->bl_enable());
  Allow(false);
  // Allow just replaces the stored functions. This notification is what makes rows already on
  // screen look at them again.
  NSNotificationCenter::defaultCenter().postNotification(kNotificationUserFunctionUpdate);
  NSRunLoop::runUntilIdle();
  for (long row = 0; row < 5; ++row) {
    EXPECT_FALSE(Cell(row)->inviteBtn()->bl_enable()) << row;
    EXPECT_EQ(Tip(Cell(row)->inviteBtn()), "NotAuthorizedInviteContacts");
  }
}

struct BadgeCase {
  uint64_t status;
  const char* image;
  const char* key;
};

class ContactsTableBadge : public ContactsTable, public ::testing::WithParamInterface<BadgeCase> {};

TEST_P(ContactsTableBadge, ShowsTheStatesPictureAndText) {
  Seed({{1, 10, "Ann", GetParam().status}});
  Open();
  ShowDept(10, 1);
  auto badge = Cell(0)->onlineBtn();
  ASSERT_TRUE(badge->normalImage());
  EXPECT_EQ(badge->normalImage()->name(), GetParam().image);
  EXPECT_EQ(badge->titleLab()->stringValue(), Text(GetParam().key));
}

// States 2 and 3 share the online picture and text, while 0 and 1 have their own.
INSTANTIATE_TEST_SUITE_P(States, ContactsTableBadge,
                         ::testing::Values(BadgeCase{0, "contacts_state_offline", "offline"},
                                           BadgeCase{1, "contacts_state_meeting", "inMeeting"},
                                           BadgeCase{2, "contacts_state_online", "online"},
                                           BadgeCase{3, "contacts_state_online", "online"}));

TEST_F(ContactsTable, AFavouriteTheServerRefusesLeavesButtonRecordAndCacheAsTheyWere) {
  Seed(kFive);
  // A code other than 1 makes the route refuse the POST that adds the favourite.
  route.createCode = 0;
  Open();
  ShowDept(10, 5);
  auto cell = Cell(RowOf(2));
  cell->collectionBtn()->performClick();
  EXPECT_TRUE(cell->collectionBtn()->isSelected()) << "the switch shows the press at once";
  // The switch goes on with the press and must fall back when the refusal arrives.
  ASSERT_TRUE(WaitFor([&] { return !cell->collectionBtn()->isSelected(); }));
  Settle(200);
  EXPECT_EQ(cell->contactsModel()->isCollection, 0);
  // Asks the database file directly, past the cache manager; sqlite3 ends the value with a
  // newline.
  EXPECT_EQ(Sqlite("select isCollection from " + KQDBManager::contactsTableName() + " where userID = 2"), "0\n");
}

TEST_F(ContactsTable, AnAcceptedFavouriteIsRecordedCachedAndReloadsTheOpenFavourites) {
  Seed(kFive);
  Open();
  ShowDept(10, 5);
  // Favourites become the open view type while the department's cell is still there to be pressed.
  table->setRightViewType(3);
  auto cell = Cell(RowOf(2));
  // Counts look-ups of the favourites group. One more than before is explained by adding alone, so
  // the reload needs at least two more.
  auto favouriteLists = [] {
    size_t n = 0;
    for (const auto& request : datatest::RequestsOf("INTERFACE_GROUPS"))
      if (request.method == "GET" && request.query.find("Collection") != std::string::npos) ++n;
    return n;
  };
  const size_t before = favouriteLists();
  cell->collectionBtn()->performClick();
  ASSERT_TRUE(WaitFor([&] { return cell->contactsModel()->isCollection == 1; }));
  EXPECT_TRUE(cell->collectionBtn()->isSelected());
  EXPECT_EQ(Tip(cell->collectionBtn()), "contacts_collectioned");
  ASSERT_TRUE(WaitFor([&] { return favouriteLists() > before + 1; })) << "the add's own look-up, then the reload";
  EXPECT_EQ(Sqlite("select isCollection from " + KQDBManager::contactsTableName() + " where userID = 2"), "1\n");
}

}  // namespace
}  // namespace contactstest

namespace contactstest {
namespace {

// A large company: select-all then a search stay one pass over the rows.
class ContactsTableScale : public ContactsTable {};

TEST_F(ContactsTableScale, ASearchAfterSelectAllOn50000UsersTakesOnePass) {
  constexpr int kUsers = 50000;  // ids from 100001, none the signed-in user's
  const std::string name = KQDBManager::contactsTableName();
  KQDBManager::store().createTable(name, TagOnlineUserInfoObj());
  // The recursive query produces the rows inside sqlite3, with ids 100001 to 150000, and saves
  // building 50000 separate inserts.
  ASSERT_EQ(Sqlite("delete from " + name + "; with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                   std::to_string(kUsers) + ") insert into " + name +
                   " (userID, deptID, sortID, nickname, name, status, isCollection) "
                   "select i + 100000, 10, i, 'user' || i, 'user' || i, 2, 0 from n;"),
            "");
  KQDBManager::clearData();
  Open();
  table->setRightViewType(1);
  table->setTreeNodeModel(invitetest::MakeTree({10, "D", {}}));
  // Loading this many rows gets the long limit, as the load isn't what the test measures.
  ASSERT_TRUE(WaitFor([&] { return table->tableBoxView()->dataSources()->count() == size_t(kUsers); }, datatest::kLongWaitMs));
  NSRunLoop::runUntilIdle();
  SelectAll()->performAction("selecteBtnAction:", SelectAll());
  NSRunLoop::runUntilIdle();
  ASSERT_EQ(table->tableBoxView()->selectedDatas()->count(), size_t(kUsers));
  // Times just the handling of the full list with 50000 ids checked. Looking each row up by
  // walking the checked ids could take up to 2.5 billion comparisons, which the limit of one
  // second is there to catch.
  const auto start = std::chrono::steady_clock::now();
  table->handleDataSources(table->originalData());
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(1)) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  Search("user4999");
  EXPECT_EQ(Rows().size(), 11u);  // user4999 and user49990 to user49999
  // The rows found must still carry the mark from select-all, though they were checked as part of
  // the full list.
  for (const auto& contact : Rows()) EXPECT_TRUE(contact->isSelected) << contact->userID;
}

}  // namespace
}  // namespace contactstest
