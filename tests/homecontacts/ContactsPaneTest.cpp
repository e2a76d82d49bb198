// The contacts column beside its detail pane: the entries' rules, the limit of ten
// groups, the empty pages, and the titles across a language change.
#include <gtest/gtest.h>

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/homecontacts/ContactsFixture.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLLineView.h"
#include "ui/foundation/widgets/BLTableRowView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/BLNilDetailViewController.h"
#include "ui/foundation/windows/BLWindow.h"
#include "ui/home/contacts/BLContactsViewController.h"
#include "ui/home/contacts/KQContactSplitViewController.h"
#include "ui/home/lists/KQCallRecordDetailViewController.h"
#include "ui/home/lists/KQCallRecordListViewController.h"
#include "ui/home/lists/KQCallRecordTableCellView.h"

namespace contactstest {
namespace {

// Runs the contacts column inside its real split view, with three contacts in the cache. Tests
// press entries on the pane and then look at which controller the split view shows as its detail.
class ContactsPane : public ContactsTest {
 protected:
  void SetUp() override {
    ContactsTest::SetUp();
    // The empty pages appear in the detail pane only while the contacts tab counts as shown.
    BLContactsRightViewController::setContactsTabShown([] { return true; });
    WriteNamed({{1, "Ann", "ann"}, {2, "Bob", "bob"}, {3, "Cid", "cid"}});
  }
  void TearDown() override {
    pane.reset();
    split.reset();
    BLContactsRightViewController::setContactsTabShown(nullptr);
    ContactsTest::TearDown();
  }
  // Groups with ids from firstId; members of an id already asked for are in the cache.
  void Open(size_t groups, int64_t firstId = 10) {
    // Adds to the route's groups without clearing them, so a test that opens twice must clear them
    // first. Open(2, 700) serves groups 700 and 701.
    for (size_t i = 0; i < groups; ++i) route.groups.push_back({firstId + int64_t(i), "G" + std::to_string(i), 2});
    // Whichever group is picked, the route answers with these two members, hence the waits for a
    // count of 2.
    route.members = {1, 2};
    split = BLSplitViewController::create<KQContactSplitViewController>();
    split->view()->setFrame(NSMakeRect(0, 0, 1000, 700));
    split->view()->layoutSubtreeIfNeeded();
    pane = split->contactsVC();
    // The column loads its groups when it appears, so the wait for the rows has to come after this
    // call.
    pane->viewWillAppear();
    ASSERT_TRUE(WaitFor([&] { return pane->groupTableBoxView()->dataSources()->count() == groups; }));
    Settle(100);
  }
  std::shared_ptr<BLViewController> Detail() {
    auto item = split->detailItem();
    return item ? std::dynamic_pointer_cast<BLViewController>(item->viewController()) : nullptr;
  }
  // The key's text on the empty page in the detail pane ("" when another page shows).
  std::string EmptyPageText() {
    // The cast fails for other controllers, so an empty string means that a real page, or nothing,
    // is in the detail pane.
    auto empty = std::dynamic_pointer_cast<BLNilDetailViewController>(Detail());
    return empty ? empty->tipsBtn()->titleLab()->stringValue() : "";
  }
  bool White(const std::shared_ptr<BLButton>& button) {
    auto color = bl_backgroundColor(*button);
    return color && color->isEqual(NSColor::whiteColor().get());
  }
  std::shared_ptr<KQContactSplitViewController> split;
  std::shared_ptr<BLContactsViewController> pane;
};

// The call records in the detail pane: a press on a row's details button, where it
// shows, reaches that button (nothing lies over the pane) and opens the members page.
TEST_F(ContactsPane, ACallRecordsDetailsButtonPressedWhereItShowsOpensTheMembersPage) {
  server->OnRoute("INTERFACE_INSTANT_MEETING",
                  datatest::Json(R"({"resCode":1,"resMessage":"ok","result":[{"meetingName":"Call","creatorId":1,)"
                                 R"("verifyMode":1,"maxUserCount":10,"meetingTemplate":3,"roomId":5,"userInfos":[],)"
                                 R"("createTime":"2026-03-10 09:05:00","inviteCode":"801"}]})"));
  // No groups are needed, as the list of calls comes from the route set above.
  Open(0);
  pane->callRecoredBtnAction();
  auto list = pane->callRecoredVC();
  auto table = list->tableBoxView()->tableView();
  ASSERT_TRUE(WaitFor([&] { return table->numberOfRows() == 1; }));
  split->view()->layoutSubtreeIfNeeded();
  auto cell = std::dynamic_pointer_cast<KQCallRecordTableCellView>(table->viewAtColumn(0, 0, true));
  ASSERT_TRUE(cell);
  auto details = cell->detailBtn();
  const NSRect bounds = details->bounds();
  // A null view converts to window coordinates, so the hit test starts from the place where the
  // button is drawn.
  const NSPoint middle =
      details->convertPointToView({bounds.size.width / 2, bounds.size.height / 2}, nullptr);
  auto hit = split->view()->hitTest(middle);
  ASSERT_TRUE(hit);
  bool inside = false;
  // The hit may be a label or image inside the button, so the walk goes up through the parents
  // until it meets the button or runs out of views.
  for (auto view = hit; view && !inside; view = view->superview()) inside = view == details;
  EXPECT_TRUE(inside) << "the press reaches a " << typeid(*hit).name();
  details->performClick();
  ASSERT_TRUE(list->callRecordDetailVC());
  EXPECT_EQ(Detail(), list->callRecordDetailVC());
}

TEST_F(ContactsPane, ShowsTheEmptyPageUntilAnEntryIsChosen) {
  Open(2);
  EXPECT_EQ(EmptyPageText(), Text("contacts_rightTips"));
  EXPECT_EQ(pane->groupBtn()->titleLab()->stringValue(), Text("contacts_group") + "(2)");
  EXPECT_TRUE(pane->view()->frame().size.height > 0);
}

TEST_F(ContactsPane, TheGroupsEntryUnfoldsThenFoldsAndStaysWhite) {
  Open(3);
  pane->groupBtnAction();
  EXPECT_TRUE(pane->groupBtn()->isSelected());
  EXPECT_TRUE(White(pane->groupBtn()));
  // Height is what tells unfolded from folded: 130 with three groups, 0 after the second press.
  EXPECT_DOUBLE_EQ(pane->groupTableBoxView()->frame().size.height, 130);
  pane->groupBtnAction();
  EXPECT_FALSE(pane->groupBtn()->isSelected());
  EXPECT_TRUE(White(pane->groupBtn())) << "the entry clicked last keeps its white";
  EXPECT_DOUBLE_EQ(pane->groupTableBoxView()->frame().size.height, 0);
  // Folding hides the list but leaves the right side on the groups' view type.
  EXPECT_EQ(pane->rightViewController()->rightViewType(), 2);
}

TEST_F(ContactsPane, TenGroupsRefuseANewOneNineOpenTheWindow) {
  // Both sides of the limit: with ten groups an alert appears and no window, with nine the window
  // and no alert.
  struct Case {
    size_t groups;
    size_t alerts, windows;
  } cases[] = {{10, 1, 0}, {9, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.groups) + " groups");
    // Open adds to the list, so without this the second case would run with nineteen groups.
    route.groups.clear();
    Open(c.groups);
    // Runs inside the window's modal session when there is one.
    std::string modal;
    // Opening the window may block in its modal session, so the check is queued beforehand and
    // runs from inside it. With no modal window the title stays empty. The block refers to a local
    // variable and must run before this round ends.
    NSRunLoop::post([&] {
      if (auto bl = std::dynamic_pointer_cast<BLWindow>(NSApplication::shared()->modalWindow())) modal = bl->titleKey();
    });
    pane->groupBtn()->rightBtn()->btnAction();
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(AlertsWithText(Text("contacts_maxGroupCount")), c.alerts);
    EXPECT_EQ(modal == "contacts_addGroup" ? 1u : 0u, c.windows);
    // Closes the alert of the first case, which would otherwise be counted again in the second.
    AnswerAlerts(0);
    pane.reset();
    split.reset();
  }
}

TEST_F(ContactsPane, TheCompanyEntryLeavesAShownDepartmentAlone) {
  Open(1);
  auto right = pane->rightViewController();
  right->setRightViewType(1);
  auto people = NSMutableArray::make();
  people->addObject(std::make_shared<TagOnlineUserInfoObj>());
  right->tableBoxView()->setDataSources(people);
  split->showDetailVC(right);
  pane->companyTreeBtnAction();
  EXPECT_EQ(Detail(), right);
  EXPECT_EQ(right->rightViewType(), 1);
  // Compares the array objects themselves: a reload with equal contents would fail here.
  EXPECT_EQ(right->tableBoxView()->dataSources(), people);
  EXPECT_FALSE(pane->companyTreeBtn()->lineView()->isHidden());
  // A second press folds the company tree again, which hides its line.
  pane->companyTreeBtnAction();
  EXPECT_TRUE(pane->companyTreeBtn()->lineView()->isHidden());
}

TEST_F(ContactsPane, FavouritesClearTheLastGroupHighlightAndShowTheirEmptyPage) {
  Open(2);
  pane->groupBtnAction();
  Settle(100);
  auto table = pane->groupTableBoxView()->tableView();
  // Has the row's view built before the selection, so there is something to highlight.
  table->viewAtColumn(0, 1, true);
  table->selectRow(1);
  ASSERT_TRUE(WaitFor([&] { return pane->rightViewController()->tableBoxView()->dataSources()->count() == 2; }));
  EXPECT_EQ(Detail(), pane->rightViewController());
  // Keeps hold of the highlighted row view, since the favourites entry must clear the highlight on
  // this same object.
  auto highlighted = pane->groupTableBoxView()->lastTableRowView();
  ASSERT_TRUE(highlighted);
  EXPECT_TRUE(highlighted->bl_selected());
  pane->collectionBtnAction();
  EXPECT_FALSE(highlighted->bl_selected());
  // The route has no favourites group by default, so the list comes back empty and its own page is
  // shown.
  ASSERT_TRUE(WaitFor([&] { return EmptyPageText() == Text("contacts_collectionNull"); }));
  EXPECT_EQ(pane->rightViewController()->rightViewType(), 3);
}

TEST_F(ContactsPane, DeletingTheShownGroupEmptiesTheListAndShowsTheRightPage) {
  struct Case {
    // The page depends on what is left. Two groups leave one, so the hint to choose an entry
    // returns; one group leaves none, so the page for no groups appears.
    size_t groups;
    const char* page;
  } cases[] = {{2, "contacts_rightTips"}, {1, "contacts_groupNull"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    route.groups.clear();
    Open(c.groups);
    pane->groupBtnAction();
    Settle(100);
    auto table = pane->groupTableBoxView()->tableView();
    table->viewAtColumn(0, 0, true);
    table->selectRow(0);
    auto right = pane->rightViewController();
    ASSERT_TRUE(WaitFor([&] { return right->tableBoxView()->dataSources()->count() == 2; }));
    pane->groupTableBoxView()->deleteGroupAction(pane->groupTableBoxView()->groups()[0]);
    {
      std::lock_guard<std::mutex> lock(route.mutex);
      route.groups.erase(route.groups.begin());
    }
    // Presses the first button of the confirmation, which lets the deletion go ahead.
    AnswerAlerts(0);
    ASSERT_TRUE(WaitFor([&] { return right->tableBoxView()->dataSources()->count() == 0; }));
    Settle(100);
    EXPECT_EQ(EmptyPageText(), Text(c.page));
    pane.reset();
    split.reset();
  }
}

// The group list's reply may come after a group was picked from the cached rows, and
// the rows of another entry are not the groups'.
TEST_F(ContactsPane, AGroupPickedBeforeTheListReplyKeepsItsMembersInView) {
  // Uses ids that other tests don't open, because members already asked for would come from the
  // cache and the delay below would have no effect.
  Open(2, 700);
  {
    std::lock_guard<std::mutex> lock(route.mutex);
    // The list reply takes 200 ms and the members 700 ms, so the list arrives while the picked
    // group is still without its members.
    route.listDelayMs = 200;
    route.membersDelayMs = 700;
  }
  // Created before the press, so the notification of the delayed reply is counted.
  datatest::PostCounter listed(kBLNetGroupListChangeNotifi);
  pane->groupBtnAction();
  auto table = pane->groupTableBoxView()->tableView();
  table->viewAtColumn(0, 1, true);
  table->selectRow(1);
  auto right = pane->rightViewController();
  ASSERT_TRUE(WaitFor([&] { return listed.count >= 1; }));
  EXPECT_EQ(Detail(), right) << "the late list reply put page '" << EmptyPageText() << "' over the picked group";
  ASSERT_TRUE(WaitFor([&] { return right->tableBoxView()->dataSources()->count() == 2; }));
  Settle(100);
  EXPECT_EQ(Detail(), right);
  pane->groupBtnAction();  // folds: the members stay
  // Leaves time for a late page change to show itself before the pane is checked again.
  Settle(300);
  EXPECT_EQ(Detail(), right);
  EXPECT_EQ(right->tableBoxView()->dataSources()->count(), 2u);
}

TEST_F(ContactsPane, TheGroupsEntryDoesNotShowAnotherEntrysRows) {
  Open(2);
  auto right = pane->rightViewController();
  right->setRightViewType(1);
  auto people = NSMutableArray::make();
  // One contact stands in for the rows of a department, the foreign rows that must disappear.
  people->addObject(std::make_shared<TagOnlineUserInfoObj>());
  right->tableBoxView()->setDataSources(people);
  split->showDetailVC(right);
  pane->groupBtnAction();
  EXPECT_EQ(EmptyPageText(), Text("contacts_rightTips"));
  EXPECT_EQ(right->tableBoxView()->dataSources()->count(), 0u);
}

TEST_F(ContactsPane, TheTabShownAgainLeavesAGroupsMembersComing) {
  // Fresh ids again, so that the members really come from the delayed route.
  Open(2, 720);
  pane->groupBtnAction();
  Settle(100);
  {
    std::lock_guard<std::mutex> lock(route.mutex);
    // Half a second keeps the members' request open while the tab appears again below.
    route.membersDelayMs = 500;
  }
  auto table = pane->groupTableBoxView()->tableView();
  table->viewAtColumn(0, 0, true);
  table->selectRow(0);
  pane->viewWillAppear();  // the favourites reload at every appearance
  auto right = pane->rightViewController();
  EXPECT_TRUE(WaitFor([&] { return right->tableBoxView()->dataSources()->count() == 2; }))
      << "the group's members were dropped";
  EXPECT_EQ(Detail(), right);
}

TEST_F(ContactsPane, TheFavouritesCountSurvivesALanguageChange) {
  Open(1);
  // The server has no favourites here, so the 5 exists only in this notification. It can return
  // after the language change only if the pane kept the number and not just the finished title.
  NSNotificationCenter::defaultCenter().postNotification(kBLNetCollectionChangeNotifi, NSNumber::numberWithInteger(5));
  EXPECT_EQ(pane->collectionBtn()->titleLab()->stringValue(), Text("contacts_collection") + "(5)");
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(pane->collectionBtn()->titleLab()->stringValue(), Text("contacts_collection") + "(5)");
  // The group count comes from the one group opened, and must survive the new texts as well.
  EXPECT_EQ(pane->groupBtn()->titleLab()->stringValue(), Text("contacts_group") + "(1)");
}

}  // namespace
}  // namespace contactstest
