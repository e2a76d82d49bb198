// The group list: its folding heights, its rows from the server, a refused list told,
// and deleting a group.
#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "tests/homecontacts/ContactsFixture.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLTableCellView.h"
#include "ui/home/contacts/BLGroupTableBoxView.h"

namespace contactstest {
namespace {

// Runs a BLGroupTableBoxView against the fixture's scripted server. A test fills `route`, calls
// Load(), acts on the list, then checks its rows, height, alerts, sent requests and posted
// notifications. Replies come asynchronously, so an expected result is polled with WaitFor, while
// a result that must not come is checked after Settle().
class GroupList : public ContactsTest {
 protected:
  void SetUp() override {
    ContactsTest::SetUp();
    list = BLTableBoxView::create<BLGroupTableBoxView>();
  }
  void TearDown() override {
    list.reset();
    ContactsTest::TearDown();
  }
  // The list loaded from the route's groups.
  void Load() {
    // The fold is opened before any rows arrive. The limit of 1000 lies far above the 90 that two
    // groups need, so it cuts no height in these tests.
    list->isShow(true, 1000);
    list->loadGroupListData();
    ASSERT_TRUE(WaitFor([&] { return list->dataSources()->count() == route.groups.size(); }));
  }
  std::shared_ptr<BLGroupTableBoxView> list;
};

TEST_F(GroupList, FoldsToTheHeightOfItsGroupsWithinTheLimit) {
  struct Case {
    size_t groups;
    bool show;
    float limit;
    double height;
  } cases[] = {{0, true, 300, 0}, {3, true, 300, 130}, {10, true, 200, 200}, {3, false, 300, 0}, {1, true, 300, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.groups) + " groups, limit " + std::to_string(c.limit));
    auto rows = NSMutableArray::make();
    for (size_t i = 0; i < c.groups; ++i) {
      auto group = std::make_shared<TagGroupInfoObj>();
      group->groupID = int64_t(i + 1);
      rows->addObject(group);
    }
    list->setDataSources(rows);
    list->isShow(c.show, c.limit);
    EXPECT_DOUBLE_EQ(list->frame().size.height, c.height);
    EXPECT_DOUBLE_EQ(BLGroupTableBoxView::heightFor(c.groups, c.show, c.limit), c.height);
  }
}

TEST_F(GroupList, ShowsTheServersGroupsWithTheirNamesAndCounts) {
  route.groups = {{7, "Design", 4}, {9, "Ops", 2}};
  Load();
  EXPECT_DOUBLE_EQ(list->frame().size.height, 90) << "the remembered fold is applied to each delivery";
  auto cell = std::dynamic_pointer_cast<BLTableCellView>(list->tableView()->viewAtColumn(0, 1, true));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->textLabel()->stringValue(), "Ops");
  EXPECT_EQ(cell->detailTextLabel()->stringValue(), "2");
}

// A list the server refuses is not left looking empty (or as cached) without a word: its
// message shows, once.
TEST_F(GroupList, ARefusedListShowsTheServersMessage) {
  route.listCode = 4;
  list->isShow(true, 1000);
  list->loadGroupListData();
  ASSERT_TRUE(WaitFor([&] { return AlertsWithText("list refused") == 1; }));
  // WaitFor stops at the first alert. Settling before the second count lets a repeated message
  // show up.
  Settle();
  EXPECT_EQ(AlertsWithText("list refused"), 1u);
}

TEST_F(GroupList, DeletingAsksFirstAndCancelSendsNothing) {
  route.groups = {{7, "Design", 4}};
  Load();
  const size_t before = Sent("DELETE").size();
  list->deleteGroupAction(list->groups()[0]);
  EXPECT_EQ(AlertsWithText(Text("contacts_deleteGroup")), 1u);
  // Answer 1 is the cancel button; the deletion tests below confirm with 0.
  AnswerAlerts(1);
  Settle();
  EXPECT_EQ(Sent("DELETE").size(), before);
  EXPECT_EQ(list->dataSources()->count(), 1u);
}

// A refused deletion keeps the group, says why, and tells nobody a group went.
TEST_F(GroupList, ARefusedDeletionKeepsTheGroupShowsTheMessageAndPostsNothing) {
  route.groups = {{7, "Design", 4}, {9, "Ops", 2}};
  route.deleteCode = 3;
  Load();
  // Counting starts after Load(), so only posts caused by the deletion are seen.
  datatest::PostCounter changed(kBLNetGroupChangeNotifi);
  const size_t before = Sent("DELETE").size();
  list->deleteGroupAction(list->groups()[0]);
  AnswerAlerts(0);
  ASSERT_TRUE(WaitFor([&] { return AlertsWithText("not allowed") == 1; }));
  Settle();
  EXPECT_EQ(Sent("DELETE").size() - before, 1u);
  EXPECT_EQ(list->dataSources()->count(), 2u);
  EXPECT_EQ(changed.count, 0);
}

TEST_F(GroupList, ASuccessfulDeletionRemovesTheGroupAndPostsItWithKind3) {
  route.groups = {{7, "Design", 4}, {9, "Ops", 2}};
  Load();
  // Zero means nothing posted yet; the wait below polls for the kind to change.
  int64_t postedKind = 0, postedGroup = 0;
  auto token = NSNotificationCenter::defaultCenter().addObserverForName(
      kBLNetGroupChangeNotifi, nullptr, nullptr, [&](const NSNotification& note) {
        if (auto kind = ns_cast<NSNumber>(note.object())) postedKind = kind->integerValue();
        if (note.userInfo())
          if (auto group = ns_cast<TagGroupInfoObj>(note.userInfo()->objectForKey("model"))) postedGroup = group->groupID;
      });
  const size_t before = Sent("DELETE").size();
  list->deleteGroupAction(list->groups()[0]);
  {
    // The server drops the group while the question is still open, so a list fetched after the
    // deletion holds only group 9.
    std::lock_guard<std::mutex> lock(route.mutex);
    route.groups.erase(route.groups.begin());
  }
  AnswerAlerts(0);
  const bool posted = WaitFor([&] { return postedKind != 0; });
  // The observer writes to locals of this test, so it is removed before the ASSERT below can
  // return early.
  NSNotificationCenter::defaultCenter().removeObserver(token.get());
  ASSERT_TRUE(posted);
  EXPECT_EQ(postedKind, 3);
  EXPECT_EQ(postedGroup, 7);
  ASSERT_EQ(list->dataSources()->count(), 1u);
  EXPECT_EQ(list->groups()[0]->groupID, 9);
  // One group is left, so the height shrinks from 90 to 40 + 10.
  EXPECT_DOUBLE_EQ(list->frame().size.height, 50);
  const auto deletes = Sent("DELETE");
  ASSERT_EQ(deletes.size() - before, 1u);
  EXPECT_NE(deletes.back().path.find("/7"), std::string::npos) << deletes.back().path;
}

}  // namespace
}  // namespace contactstest
