// The department outline and the company list over the request layer: the archived tree
// first, then the server's, the root selected and expanded on each delivery, and the
// reload on kNotificationRefreshContacts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "tests/invite/InviteFixture.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/home/contacts/BLTreeTableBoxView.h"
#include "ui/home/contacts/KQContactsCellView.h"
#include "ui/home/contacts/KQContactsOutlineView.h"

namespace invitetest {
namespace {

class TreeOutline : public InviteTest {
 protected:
  std::shared_ptr<KQContactsTreeView> Tree() {
    auto tree = KQContactsTreeView::make(NSMakeRect(0, 0, 270, 600));
    tree->setDelegate(recorder);
    return tree;
  }
  // Rows as "level:name".
  static std::vector<std::string> Rows(KQContactsTreeView& tree) {
    std::vector<std::string> out;
    auto& outline = *tree.outlineView();
    for (long row = 0; row < outline.numberOfRows(); ++row)
      out.push_back(std::to_string(outline.levelForRow(row)) + ":" +
                    ns_cast<BLTreeNodeModel>(outline.itemAtRow(row))->name->utf8());
    return out;
  }
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(TreeOutline, ARootWithoutChildrenHidesTheOutlineAndIsStillSelected) {
  AnswerTree({1, "Solo", {}});
  auto tree = Tree();
  tree->loadDeptData();
  ASSERT_TRUE(WaitFor([&] { return !recorder->told.empty(); }));
  EXPECT_TRUE(tree->outlineView()->isHidden());
  EXPECT_EQ(tree->outlineView()->selectedRow(), 0);
  EXPECT_EQ(recorder->told[0]->name->utf8(), "Solo");
  EXPECT_EQ(tree->dataSources()->count(), 1u);
}

TEST_F(TreeOutline, TheArchivedTreeThenTheServersEachSelectRowZeroAndExpandTheNewRoot) {
  AnswerTree({1, "Old", {{2, "Old A", {}}}});
  {
    auto first = Tree();
    first->loadDeptData();
    ASSERT_TRUE(WaitFor([&] { return !recorder->told.empty(); }));
  }
  recorder->told.clear();
  AnswerTree({1, "Corp", {{2, "Sales", {{4, "North", {}}, {5, "South", {}}}}, {3, "Labs", {{6, "Audio", {}}}}}});
  auto tree = Tree();
  std::vector<std::string> seen;
  tree->loadDeptData();
  ASSERT_TRUE(WaitFor([&] {
    if (seen.size() < recorder->told.size()) {
      // What the screen shows at each delivery.
      seen.push_back(recorder->told.back()->name->utf8() + " row " + std::to_string(tree->outlineView()->selectedRow()) +
                     (tree->outlineView()->isItemExpanded(recorder->told.back().get()) ? " open" : " closed"));
    }
    return recorder->told.size() >= 2;
  }));
  Settle();
  EXPECT_EQ(seen, (std::vector<std::string>{"Old row 0 open", "Corp row 0 open"}));
  EXPECT_EQ(recorder->told.size(), 2u);
  EXPECT_EQ(Rows(*tree), (std::vector<std::string>{"0:Corp", "1:Sales", "1:Labs"}));
  // The third level opens through the row's own disclosure button.
  tree->outlineView()->tile();
  auto button = tree->outlineView()->disclosureButtonAtRow(1);
  ASSERT_TRUE(button);
  EXPECT_EQ(button->state(), 0);
  ASSERT_TRUE(button->image() && button->alternateImage());
  EXPECT_EQ(button->image()->name(), "contacts_close");
  EXPECT_EQ(button->alternateImage()->name(), "contacts_open");
  EXPECT_FALSE(button->isBordered());
  EXPECT_EQ(button->title(), "");
  button->performClick();
  EXPECT_EQ(Rows(*tree), (std::vector<std::string>{"0:Corp", "1:Sales", "2:North", "2:South", "1:Labs"}));
  tree->outlineView()->tile();
  EXPECT_EQ(tree->outlineView()->disclosureButtonAtRow(1)->state(), 1);
  EXPECT_FALSE(tree->outlineView()->disclosureButtonAtRow(2)) << "a leaf has no button";
  auto cell = std::dynamic_pointer_cast<KQContactsCellView>(tree->outlineView()->viewAtColumn(0, 2, true));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->nameLabel()->stringValue(), "North");
  EXPECT_GE(cell->frame().origin.x, 2 * tree->outlineView()->indentationPerLevel()) << "the cell starts right of its button";

  // A later start, the server giving no tree: the archive is what shows.
  server->OnRoute("INTERFACE_QUERY_COMPANY_DEPARTMENTS", datatest::Json("{\"resCode\":2,\"resMessage\":\"no\"}"));
  recorder->told.clear();
  auto again = Tree();
  again->loadDeptData();
  ASSERT_TRUE(WaitFor([&] { return !recorder->told.empty(); }));
  Settle();
  EXPECT_EQ(recorder->told.size(), 1u);
  EXPECT_EQ(Rows(*again), (std::vector<std::string>{"0:Corp", "1:Sales", "1:Labs"}));
}

TEST_F(TreeOutline, TheCompanyListShowsEachDeliveryCurrentAndExpandedWithoutTellingItsDelegate) {
  AnswerTree({1, "Corp", {{2, "Sales", {}}, {3, "Labs", {}}}});
  auto list = BLTableBoxView::create<BLCompanyTreeTableBoxView>();
  list->setFrame(NSMakeRect(0, 0, 300, 600));
  list->setDelegate(recorder);
  list->loadDeptData();
  ASSERT_TRUE(WaitFor([&] { return list->dataSources()->count() == 3; }));
  EXPECT_EQ(list->selecteNodeModel()->name->utf8(), "Corp");
  EXPECT_TRUE(list->selecteNodeModel()->isSelectedBkgd);
  EXPECT_EQ(list->tableView()->numberOfRows(), 3);
  EXPECT_TRUE(recorder->told.empty());
}

TEST_F(TreeOutline, RefreshContactsReloadsEveryLiveTreeAndCompanyList) {
  AnswerTree({1, "Corp", {}});
  auto one = Tree(), two = Tree();
  auto list = BLTableBoxView::create<BLCompanyTreeTableBoxView>();
  list->setFrame(NSMakeRect(0, 0, 300, 600));
  const size_t before = datatest::RequestsTo("INTERFACE_QUERY_COMPANY_DEPARTMENTS");
  {
    auto gone = Tree();  // dropped: it no longer listens
  }
  NSNotificationCenter::defaultCenter().postNotification(kNotificationRefreshContacts);
  ASSERT_TRUE(WaitFor([&] { return recorder->told.size() == 2 && list->dataSources()->count() == 1; }));
  Settle();
  EXPECT_EQ(recorder->told.size(), 2u);
  EXPECT_EQ(datatest::RequestsTo("INTERFACE_QUERY_COMPANY_DEPARTMENTS") - before, 3u);
  EXPECT_EQ(list->selecteNodeModel()->name->utf8(), "Corp");
}

}  // namespace
}  // namespace invitetest
