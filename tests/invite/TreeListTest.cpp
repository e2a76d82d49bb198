// The flat department list: expanding puts a node's visible subtree right below it,
// collapsing takes it out, the current node and its delegate, and the reloads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/TextSystem.h"
#include "tests/invite/InviteFixture.h"
#include "ui/foundation/widgets/BLTableRowView.h"
#include "ui/home/contacts/BLTreeNodeCell.h"
#include "ui/home/contacts/BLTreeTableBoxView.h"

namespace invitetest {
namespace {

// R: A (B: b1, b2; A2), C (c1).
Dept Company() {
  return {1, "R", {{2, "A", {{3, "B", {{4, "b1", {}}, {5, "b2", {}}}}, {6, "A2", {}}}}, {7, "C", {{8, "c1", {}}}}}};
}

class TreeList : public ::testing::Test {
 protected:
  void SetUp() override {
    box = BLTableBoxView::create<BLTreeTableBoxView>();
    box->setFrame(NSMakeRect(0, 0, 300, 800));
    box->setDelegate(recorder);
    root = MakeTree(Company());
    box->dataSources()->addObject(root);
    box->reloadData();
  }
  std::string Rows() {
    std::string out;
    for (const Id& item : box->dataSources()->items()) out += (out.empty() ? "" : " ") + ns_cast<BLTreeNodeModel>(item)->name->utf8();
    return out;
  }
  long Find(const std::string& name) {
    const auto& items = box->dataSources()->items();
    for (size_t i = 0; i < items.size(); ++i)
      if (ns_cast<BLTreeNodeModel>(items[i])->name->utf8() == name) return long(i);
    return -1;
  }
  // A click on the row that shows the department.
  void Click(const std::string& name) {
    const long row = Find(name);
    ASSERT_GE(row, 0) << name;
    box->tableView()->selectRow(row);
  }
  std::shared_ptr<BLTreeNodeModel> NodeNamed(const std::string& name) {
    return ns_cast<BLTreeNodeModel>(box->dataSources()->objectAtIndex(size_t(Find(name))));
  }

  std::shared_ptr<BLTreeTableBoxView> box;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<BLTreeNodeModel> root;
};

TEST_F(TreeList, ClicksExpandAndCollapseInDepthFirstOrder) {
  struct Step {
    const char* click;
    const char* rows;
  } steps[] = {
      {"R", "R A C"},
      {"A", "R A B A2 C"},
      {"B", "R A B b1 b2 A2 C"},
      {"A", "R A C"},                // B stays open inside the closed A
      {"A", "R A B b1 b2 A2 C"},     // and comes back right below B
      {"C", "R A B b1 b2 A2 C c1"},  // two open siblings, nothing interleaved
      {"R", "R"},
      {"R", "R A B b1 b2 A2 C c1"},
      {"b1", "R A B b1 b2 A2 C c1"},  // a leaf only moves the highlight
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.click);
    Click(step.click);
    EXPECT_EQ(Rows(), step.rows);
    EXPECT_EQ(box->tableView()->numberOfRows(), long(box->dataSources()->count())) << "every click reloads";
    EXPECT_EQ(box->tableView()->selectedRow(), -1) << "the table's selection is cleared at once";
    EXPECT_EQ(box->selecteNodeModel()->name->utf8(), step.click);
    for (size_t row = 0; row < box->dataSources()->count(); ++row)
      EXPECT_EQ(ns_cast<BLTreeNodeModel>(box->dataSources()->objectAtIndex(row))->row, int64_t(row));
  }
  EXPECT_EQ(box->insertRowCount(), 7u) << "R's seven visible descendants";
  EXPECT_EQ(box->removeRowCount(), 7u);
}

TEST_F(TreeList, AClickOnTheCurrentNodeTogglesItWithoutTellingTheDelegate) {
  Click("R");
  ASSERT_EQ(recorder->told.size(), 1u);
  Click("A");
  ASSERT_EQ(recorder->told.size(), 2u);
  EXPECT_EQ(recorder->told.back()->name->utf8(), "A");
  EXPECT_TRUE(NodeNamed("A")->isSelectedBkgd);
  EXPECT_FALSE(NodeNamed("R")->isSelectedBkgd);
  Click("A");
  EXPECT_EQ(Rows(), "R A C");
  Click("A");
  EXPECT_EQ(Rows(), "R A B A2 C");
  EXPECT_EQ(recorder->told.size(), 2u) << "the current node is not sent again";
}

TEST_F(TreeList, ARowPastTheEndOnlyReloads) {
  Click("R");
  Click("A");
  ASSERT_EQ(box->tableView()->numberOfRows(), 5);
  // The list lost rows that the table still shows.
  box->dataSources()->removeObjectAtIndex(4);
  box->dataSources()->removeObjectAtIndex(3);
  const size_t told = recorder->told.size();
  box->tableView()->selectRow(4);
  EXPECT_EQ(box->tableView()->numberOfRows(), 3);
  EXPECT_EQ(recorder->told.size(), told);
  EXPECT_EQ(Rows(), "R A B");
}

TEST_F(TreeList, ACollapseWhoseRowsReachPastTheTableStillReloads) {
  Click("R");
  Click("A");
  ASSERT_EQ(box->tableView()->numberOfRows(), 5);  // R A B A2 C on screen
  // B opens in the list before the table shows it.
  auto b = NodeNamed("B");
  b->isSelected = 1;
  box->insertRows(b);
  ASSERT_EQ(Rows(), "R A B b1 b2 A2 C");
  // Collapsing R takes out six rows, more than the five the table shows.
  box->selectedCellWithRow(0, root);
  EXPECT_EQ(box->removeRowCount(), 6u);
  EXPECT_EQ(Rows(), "R");
  EXPECT_EQ(box->tableView()->numberOfRows(), 1) << "the removed rows left the screen";
}

TEST_F(TreeList, RowsIndentByLevelAndHideTheButtonOfALeaf) {
  Click("R");
  Click("A");
  box->tableView()->tile();
  struct Row {
    const char* name;
    int64_t level;
    bool button;
    long state;
  } rows[] = {{"R", 1, true, 1}, {"A", 2, true, 1}, {"B", 3, true, 0}, {"A2", 3, false, 0}, {"C", 2, true, 0}};
  for (const auto& expected : rows) {
    SCOPED_TRACE(expected.name);
    auto cell = std::dynamic_pointer_cast<BLTreeNodeCell>(box->tableView()->viewAtColumn(0, Find(expected.name), true));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nodeModel()->nodeLevel, expected.level);
    EXPECT_EQ(cell->nameLabel()->stringValue(), expected.name);
    EXPECT_EQ(!cell->disclosureButton()->isHidden(), expected.button);
    EXPECT_EQ(cell->disclosureButton()->state(), expected.state);
    cell->layoutSubtreeIfNeeded();
    EXPECT_DOUBLE_EQ(cell->disclosureButton()->frame().origin.x, 20.0 * double(expected.level));
  }
  // The row's button toggles its node as a click on the row does.
  auto c = std::dynamic_pointer_cast<BLTreeNodeCell>(box->tableView()->viewAtColumn(0, Find("C"), true));
  c->disclosureButton()->performClick();
  EXPECT_EQ(Rows(), "R A B A2 C c1");
}

// One row per node, each at the level given, in a list of the given width; the fixed
// text metrics make a 13-point name 6.5 points a letter plus 4 of inset.
class TreeRow : public ::testing::Test {
 protected:
  void SetUp() override { TextSystem::useFixedMetrics(); }
  void Show(double width, const std::vector<std::shared_ptr<BLTreeNodeModel>>& nodes) {
    box = BLTableBoxView::create<BLTreeTableBoxView>();
    box->setFrame(NSMakeRect(0, 0, width, 400));
    for (const auto& node : nodes) box->dataSources()->addObject(node);
    box->reloadData();
  }
  static std::shared_ptr<BLTreeNodeModel> Node(const std::string& name, int64_t level, bool children) {
    auto node = MakeTree({100 + level, name, {}}, level);
    if (children) node->nextNodes->addObject(MakeTree({999, "child", {}}, level + 1));
    return node;
  }
  std::shared_ptr<BLTreeNodeCell> Cell(long row) {
    auto cell = std::dynamic_pointer_cast<BLTreeNodeCell>(box->tableView()->viewAtColumn(0, row, true));
    if (cell) cell->layoutSubtreeIfNeeded();
    return cell;
  }
  double ContentWidth() { return box->tableView()->frame().size.width; }

  std::shared_ptr<BLTreeTableBoxView> box;
};

TEST_F(TreeRow, TheArrowStandsAtTwentyALevelOnlyForANodeWithChildren) {
  struct Case {
    int64_t level;
    bool children;
    double arrowX, arrowWidth, iconX;
    bool arrowShown;
  } cases[] = {
      {1, true, 20, 10, 35, true},  {1, false, 20, 0, 25, false}, {2, true, 40, 10, 55, true},
      {3, false, 60, 0, 65, false}, {3, true, 60, 10, 75, true},  {0, true, 0, 10, 15, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << (c.children ? " with children" : " leaf"));
    Show(300, {Node("Dept", c.level, c.children)});
    auto cell = Cell(0);
    ASSERT_TRUE(cell);
    EXPECT_DOUBLE_EQ(cell->disclosureButton()->frame().origin.x, c.arrowX);
    EXPECT_DOUBLE_EQ(cell->disclosureButton()->frame().size.width, c.arrowWidth);
    EXPECT_EQ(!cell->disclosureButton()->isHidden(), c.arrowShown);
    EXPECT_DOUBLE_EQ(cell->iconView()->frame().origin.x, c.iconX);
    EXPECT_DOUBLE_EQ(cell->iconView()->frame().size.width, 16);
    EXPECT_DOUBLE_EQ(cell->nameLabel()->frame().origin.x, c.iconX + 21);
  }
}

// The name's text ends at R = label's x + letters x 6.5 + 4; the list widens when
// R + 10 reaches its width: content R + 30, the column to where the label ends at R
// inside its 20-point margin.
TEST_F(TreeRow, ANameReachingTheRightEdgeWidensTheContentAndTheColumn) {
  struct Case {
    const char* what;
    double width;
    int64_t level;
    bool children;
    const char* name;
    double content, column;  // column 0: the list's own width
  } cases[] = {
      // Level 1 leaf: label at 46; ten letters end at 46 + 69 = 115.
      {"short of the edge by more than 10", 125.5, 1, false, "Department", 125.5, 0},
      {"exactly 10 short", 125, 1, false, "Department", 145, 135},
      // Level 3 with children: label at 96; twenty letters end at 96 + 134 = 230.
      {"deep and long", 200, 3, true, "Research Departments", 260, 250},
      {"deep and long in a wide list", 400, 3, true, "Research Departments", 400, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Show(c.width, {Node(c.name, c.level, c.children)});
    ASSERT_TRUE(Cell(0));
    EXPECT_DOUBLE_EQ(ContentWidth(), c.content);
    EXPECT_DOUBLE_EQ(box->firstColumn()->width(), c.column);
    if (c.column > 0) {
      auto cell = Cell(0);
      EXPECT_DOUBLE_EQ(cell->frame().size.width, c.column);
      EXPECT_DOUBLE_EQ(cell->nameLabel()->frame().maxX(), c.column - 20) << "the whole name shows";
    }
  }
}

TEST_F(TreeRow, AShortNameOrAResizeNeverNarrowsTheWidenedContent) {
  Show(200, {Node("Research Departments", 3, true), Node("HR", 1, false)});
  ASSERT_TRUE(Cell(0));
  ASSERT_TRUE(Cell(1));
  EXPECT_DOUBLE_EQ(ContentWidth(), 260);
  box->reloadData();
  ASSERT_TRUE(Cell(1));
  EXPECT_DOUBLE_EQ(ContentWidth(), 260);
  box->setFrame(NSMakeRect(0, 0, 180, 400));
  EXPECT_DOUBLE_EQ(ContentWidth(), 260) << "a narrower list keeps the content it scrolls over";
  box->setFrame(NSMakeRect(0, 0, 500, 400));
  EXPECT_DOUBLE_EQ(ContentWidth(), 500);
}

// Widened, the list shows its horizontal scroller and a sideways wheel moves it as far as
// the content's end; a list whose names fit shows none and does not move.
TEST_F(TreeRow, AWidenedListScrollsSidewaysToTheContentsEnd) {
  struct Case {
    const char* name;
    double content;
    bool scrolls;
  } cases[] = {{"Research Departments", 260, true}, {"HR", 200, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = NSWindow::make(NSMakeRect(0, 0, 400, 500));
    Show(200, {Node(c.name, 3, true)});
    window->contentView()->addSubview(box);
    ASSERT_TRUE(Cell(0));
    EXPECT_DOUBLE_EQ(ContentWidth(), c.content);
    auto scroller = box->horizontalScroller();
    EXPECT_EQ(scroller && !scroller->isHidden(), c.scrolls);
    window->sendEvent(*NSEvent::scrollWheelEvent({100, 300}, -500, 0, 0, window));
    EXPECT_DOUBLE_EQ(box->contentView()->bounds().origin.x, c.content - 200);
    window->sendEvent(*NSEvent::scrollWheelEvent({100, 300}, 500, 0, 0, window));
    EXPECT_DOUBLE_EQ(box->contentView()->bounds().origin.x, 0);
  }
}

TEST_F(TreeRow, SelectingTheRowFlipsTheArrowAndDeselectingLeavesIt) {
  Show(300, {Node("Sales", 1, true)});
  auto cell = Cell(0);
  ASSERT_TRUE(cell);
  auto row = cell->tableRowView();
  ASSERT_TRUE(row);
  struct Step {
    bool select;
    long arrow;
  } steps[] = {{true, NSControlStateValueOn}, {false, NSControlStateValueOn}, {true, NSControlStateValueOff},
               {false, NSControlStateValueOff}, {true, NSControlStateValueOn}};
  for (const auto& step : steps) {
    row->setSelected(step.select);
    EXPECT_EQ(cell->disclosureButton()->state(), step.arrow) << (step.select ? "select" : "deselect");
  }
}

}  // namespace
}  // namespace invitetest
