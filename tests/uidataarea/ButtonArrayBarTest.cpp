// The button-array strip: which items show and where, as tables of widths; removal and
// the selection it moves (the last removal clearing it); ids, double adds, clicks, the
// programmatic selection's report, the count notification and the tab-area export.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSValue.h"
#include "ui/dataarea/base/KQWidgetButtonArrayBar.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/support/KQNotificationNames.h"

namespace button_array_bar_test {
namespace {

using Strings = std::vector<std::string>;

// Each call is recorded as text in one list, so a test can compare which calls came and in what
// order. Only the answer to a coming change can be switched, through allow; a close is always
// agreed to.
class RecordingOwner final : public KQWidghtButtonArrayBarDelegate {
 public:
  bool onTabItemWillChanged(const std::shared_ptr<KQWidgetButtonArrayItem>& item) override {
    calls.push_back("will(" + std::to_string(item->itemID()) + ")");
    return allow;
  }
  void onTabItemDidChanged(int64_t id, int64_t previous) override {
    calls.push_back("did(" + std::to_string(id) + "," + std::to_string(previous) + ")");
  }
  bool onTabItemWillClosed(const std::shared_ptr<KQWidgetButtonArrayItem>& item) override {
    calls.push_back("close(" + std::to_string(item->itemID()) + ")");
    return true;
  }
  void onTabItemDidClosed(int64_t) override { calls.push_back("closed"); }
  Strings calls;
  bool allow = true;
};

// "" for a hidden item, else its x.
std::string Shown(const KQWidgetButtonArrayItem& item) {
  // A hidden item reads as a dash and keeps its place in the row, so "- - 0 100 200" means that
  // the first two of five are hidden and the third starts at x 0.
  return item.isHidden() ? "-" : std::to_string(static_cast<long>(item.frame().origin.x));
}

class Strip : public ::testing::Test {
 protected:
  void SetUp() override {
    // The block captures the fixture, so TearDown has to remove the observer before the fixture is
    // destroyed. A post without a readable count is kept as -1, which no real count can equal.
    token = NSNotificationCenter::defaultCenter().addObserverForName(
        kNotificationWhiteBoardChange, nullptr, nullptr, [this](const NSNotification& note) {
          auto counts = ns_cast<NSDictionary>(note.object());
          auto count = counts ? ns_cast<NSNumber>(counts->objectForKey("WhiteBoardCount")) : nullptr;
          posted.push_back(count ? count->integerValue() : -1);
        });
  }
  void TearDown() override { NSNotificationCenter::defaultCenter().removeObserver(token.get()); }

  // A strip of the width with items of the widths, user data 10, 20, 30, ...
  void Make(double width, std::vector<double> widths) {
    bar = KQWidgetButtonArrayBar::make(NSMakeRect(0, 0, width, 32));
    bar->setDelegate_TabBar(owner);
    items.clear();
    for (double w : widths) {
      auto item = KQWidgetButtonArrayItem::make(NSMakeRect(0, 0, w, 32));
      // The size is read before the push, so the first item gets user data 10 and data type 1, the
      // second 20 and 2. Tests rely on these values to find items and to check the export.
      item->setUserData(10 * static_cast<int64_t>(items.size() + 1));
      item->setDataType(static_cast<int64_t>(items.size() + 1));
      EXPECT_TRUE(bar->addButtonItem(item));
      items.push_back(item);
    }
    // Building the strip already posts counts, one for each item added. Clearing both records here
    // lets a test compare only what its own steps cause.
    owner->calls.clear();
    posted.clear();
  }
  std::string Layout() const {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : " ") + Shown(*item);
    return text;
  }

  std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
  std::shared_ptr<KQWidgetButtonArrayBar> bar;
  std::vector<std::shared_ptr<KQWidgetButtonArrayItem>> items;
  std::vector<long long> posted;
  Id token;
};

TEST_F(Strip, ShowsTheSelectedItemWithTheFollowingOnesThenFillsToTheLeft) {
  struct Row {
    const char* name;
    double width;
    std::vector<double> items;
    int select;  // index, -1 for none
    const char* layout;
  };
  // With five items of 100 in 350, three fit. Selecting the fifth leaves nothing to its right, so
  // the fourth and third fill in from the left; selecting the fourth takes the fifth first, then
  // the third. In the last row 100 + 100 + 100 equals 300, so an exact fit counts as fitting.
  const Row rows[] = {
      {"three 140 in 300, none selected", 300, {140, 140, 140}, -1, "0 140 -"},
      {"widths cut to whole points", 300.9, {140.7, 140.7, 140.7}, -1, "0 140 -"},
      {"five 100 in 350, third selected", 350, {100, 100, 100, 100, 100}, 2, "- - 0 100 200"},
      {"five 100 in 350, fifth selected", 350, {100, 100, 100, 100, 100}, 4, "- - 0 100 200"},
      {"five 100 in 350, first selected", 350, {100, 100, 100, 100, 100}, 0, "0 100 200 - -"},
      {"five 100 in 350, fourth selected", 350, {100, 100, 100, 100, 100}, 3, "- - 0 100 200"},
      {"an item exactly filling the rest shows", 300, {100, 100, 100}, 0, "0 100 200"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a new strip, so no selection or hidden item carries over from the row before.
    Make(row.width, row.items);
    if (row.select >= 0) {
      EXPECT_TRUE(bar->changeButtonItem(items[static_cast<size_t>(row.select)]));
    }
    EXPECT_EQ(Layout(), row.layout);
  }
}

TEST_F(Strip, ABarNarrowerThanTheSelectedItemHidesItAndOtherwiseOnlyTakesTheHideStep) {
  Make(350, {100, 100, 100, 100, 100});
  bar->changeButtonItem(items[2]);
  ASSERT_EQ(Layout(), "- - 0 100 200");
  bar->setFrame(NSMakeRect(0, 0, 80, 32));
  // The hide step took the last visible item after the selected one; the pass then
  // found the selected one alone too wide and changed nothing else.
  EXPECT_TRUE(items[2]->isHidden());
  EXPECT_EQ(Layout(), "- - - 0 -");
  EXPECT_EQ(bar->selectedItem(), items[2]) << "hidden, still selected";
  // Items 3 and 4 use only 200 of the 350 points, yet the items to the left stay hidden. Resizing
  // alone does not bring the selected item back.
  bar->setFrame(NSMakeRect(0, 0, 350, 32));
  EXPECT_EQ(Layout(), "- - - 0 100") << "a wider bar fills after the selected item, which stays hidden";
  // Selecting the item that is already selected is not skipped: it runs the layout again, and that
  // is what makes the item visible.
  bar->changeButtonItem(items[2]);
  EXPECT_EQ(Layout(), "- - 0 100 200") << "selecting it again shows it";
}

TEST_F(Strip, ANarrowerBarTakesTheLeftmostVisibleItemBeforeTheSelectedOneFirst) {
  Make(500, {100, 100, 100, 100, 100});
  bar->changeButtonItem(items[4]);
  ASSERT_EQ(Layout(), "0 100 200 300 400");
  // Five items need 500 points and 320 are left. Hiding the first two brings the need down to 300,
  // and the remaining three move left to start at 0.
  bar->setFrame(NSMakeRect(0, 0, 320, 32));
  EXPECT_EQ(Layout(), "- - 0 100 200");
}

TEST_F(Strip, RemovingMovesTheSelectionToTheLeftNeighbourOrTheNewFirst) {
  struct Row {
    const char* name;
    int selected;  // -1: none
    int removed;
    int64_t nowSelected;  // item id
  };
  // Indexes count from 0 and ids from 1. Removing the selected index 2 selects its left neighbour,
  // id 2; removing index 0 has no left neighbour, so the new first item, also id 2, is taken. A
  // removal selects an item even when none was selected before.
  const Row rows[] = {
      {"selected at 0", 0, 0, 2},
      {"selected at 2", 2, 2, 2},
      {"none selected, removing index 1", -1, 1, 1},
      {"none selected, removing index 0", -1, 0, 2},
      {"another than the selected one", 0, 2, 1},
  };
  // Both ways of removing run the same table, so they must agree on the new selection, the hidden
  // subview and the single post.
  for (bool byUserData : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (byUserData ? " by user data" : " by id"));
      Make(1000, {140, 140, 140});
      if (row.selected >= 0) bar->changeButtonItem(items[static_cast<size_t>(row.selected)]);
      const auto& removed = items[static_cast<size_t>(row.removed)];
      if (byUserData) bar->removeButtonItemByUserData(removed->userData());
      else bar->removeButtonItemByID(removed->itemID());
      ASSERT_TRUE(bar->selectedItem());
      EXPECT_EQ(bar->selectedItem()->itemID(), row.nowSelected);
      EXPECT_TRUE(removed->isHidden());
      EXPECT_EQ(removed->superview(), bar) << "a removed item stays a hidden subview";
      EXPECT_EQ(bar->array_Items().size(), 2u);
      // One post per removal carries the number of items left, here 2 of 3.
      EXPECT_EQ(posted, std::vector<long long>{2});
    }
  }
}

TEST_F(Strip, RemovingTheOnlySelectedItemClearsTheSelection) {
  Make(1000, {140});
  bar->changeButtonItem(items[0]);
  ASSERT_EQ(bar->selectedItemType(), 1);
  owner->calls.clear();
  bar->removeButtonItemByID(items[0]->itemID());
  EXPECT_EQ(bar->selectedItem(), nullptr) << "the removed, hidden tab stayed selected";
  EXPECT_EQ(bar->getSelectItem(), nullptr);
  EXPECT_EQ(bar->selectedItemType(), 0);
  EXPECT_EQ(posted, std::vector<long long>{0});
  EXPECT_EQ(bar->canChangeLeft(), nullptr);
  std::vector<std::shared_ptr<DataBlockObj>> blocks;
  // Position 0 is also the answer when the first item is selected, so a caller can tell an empty
  // strip only by the empty block list.
  EXPECT_EQ(bar->getTabAreaDataBlockListAndSelectItemPos(&blocks), 0);
  EXPECT_TRUE(blocks.empty());
  // Clearing the selection is silent: the owner hears neither of a close nor of a change to
  // nothing.
  EXPECT_TRUE(owner->calls.empty());
  EXPECT_FALSE(bar->changeButtonItem(items[0])) << "a removed item cannot be selected again";
}

TEST_F(Strip, IdsAreNeverReusedAndAnItemIsAddedOnce) {
  Make(1000, {140, 140, 140});
  EXPECT_EQ(items[2]->itemID(), 3);
  EXPECT_FALSE(bar->addButtonItem(items[1]));
  EXPECT_FALSE(bar->addButtonItem(nullptr));
  EXPECT_TRUE(posted.empty()) << "a refused add posts nothing";
  bar->removeButtonItemByID(3);
  bar->removeButtonItemByID(2);
  auto later = KQWidgetButtonArrayItem::make(NSMakeRect(0, 0, 140, 32));
  ASSERT_TRUE(bar->addButtonItem(later));
  // With ids 2 and 3 removed, one item is left, yet the next id is 4. Ids come from a counter that
  // only goes up, so an old id never points to a newer item.
  EXPECT_EQ(later->itemID(), 4);
  EXPECT_EQ(bar->int_ItemID(), 4u);
  EXPECT_EQ(later->frame().origin.x, 140) << "after the last visible item";
  EXPECT_EQ(later->delegate_Item().get(), bar.get());
  EXPECT_EQ(posted, (std::vector<long long>{2, 1, 2}));
  bar->removeButtonItemByID(99);
  bar->removeButtonItemByUserData(99);
  EXPECT_EQ(posted.size(), 3u) << "nothing removed, nothing posted";
  // Item 2 is still a subview of the strip, but the lookup no longer finds it once it has been
  // removed.
  EXPECT_FALSE(bar->changeButtonItemByID(2));
  EXPECT_FALSE(bar->changeButtonItemByUserData(99));
}

TEST_F(Strip, ClicksAskTheOwnerAndProgrammaticSelectionAlwaysReports) {
  Make(1000, {140, 140, 140});
  EXPECT_TRUE(bar->changeButtonItem(items[0]));
  EXPECT_TRUE(bar->changeButtonItem(items[0]));
  // Selecting from code reports without asking first, even when the item is already selected. The
  // previous id is 0 when nothing was selected, and the item's own id on the repeat.
  EXPECT_EQ(owner->calls, (Strings{"did(1,0)", "did(1,1)"}));
  owner->calls.clear();
  EXPECT_FALSE(bar->onItemClicked(items[0])) << "the selected item";
  EXPECT_TRUE(owner->calls.empty());
  owner->allow = false;
  // The result is true although the owner refuses, so it does not tell whether the selection
  // moved; check selectedItem for that.
  EXPECT_TRUE(bar->onItemClicked(items[1]));
  EXPECT_EQ(bar->selectedItem(), items[0]) << "the owner said no";
  owner->allow = true;
  EXPECT_TRUE(bar->onItemClicked(items[1]));
  EXPECT_EQ(bar->selectedItem(), items[1]);
  EXPECT_EQ(owner->calls, (Strings{"will(2)", "will(2)", "did(2,1)"}));
  owner->calls.clear();
  // The owner agrees to the close, but the strip only passes the question on and returns false.
  // The item stays until someone removes it by id or user data.
  EXPECT_FALSE(bar->onItemClosed(items[2]));
  EXPECT_EQ(owner->calls, Strings{"close(3)"});
  EXPECT_EQ(bar->array_Items().size(), 3u) << "the strip removes nothing by itself";
  EXPECT_FALSE(bar->changeButtonItem(nullptr));
}

TEST_F(Strip, ArrowsStepThroughTheListAndStopAtItsEnds) {
  Make(1000, {140, 140, 140});
  EXPECT_EQ(bar->canChangeLeft(), nullptr);
  // Without a selection there is no point to step from, so both directions give null even though
  // the strip has three items.
  EXPECT_EQ(bar->canChangeRight(), nullptr) << "nothing selected";
  EXPECT_FALSE(bar->changeRightItem());
  bar->changeButtonItem(items[0]);
  EXPECT_FALSE(bar->changeLeftItem());
  EXPECT_TRUE(bar->changeRightItem());
  EXPECT_TRUE(bar->changeRightItem());
  EXPECT_EQ(bar->selectedItem(), items[2]);
  EXPECT_FALSE(bar->changeRightItem());
  EXPECT_EQ(bar->canChangeLeft(), items[1]);
  EXPECT_EQ(bar->getLastItem(), items[2]);
  EXPECT_EQ(bar->findItemByUserData(20), items[1]);
}

TEST_F(Strip, TheTabAreaExportGivesOneBlockPerItemAndTheSelectedPosition) {
  Make(1000, {140, 140, 140});
  struct Row {
    int selected;
    uint8_t pos;
  };
  // All rows use the same strip, and a selection made by one row lasts into the next. The row
  // without a selection must therefore come first.
  for (const Row& row : {Row{-1, 0}, Row{0, 0}, Row{2, 2}, Row{1, 1}}) {
    SCOPED_TRACE(row.selected);
    if (row.selected >= 0) bar->changeButtonItem(items[static_cast<size_t>(row.selected)]);
    std::vector<std::shared_ptr<DataBlockObj>> blocks;
    EXPECT_EQ(bar->getTabAreaDataBlockListAndSelectItemPos(&blocks), row.pos);
    ASSERT_EQ(blocks.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(blocks[i]->pos, i);
      EXPECT_EQ(blocks[i]->dataType, static_cast<int32_t>(i + 1));
      // The blocks follow the order of the list and carry the values given in Make: the second one
      // has position 1, type 2 and id 20.
      EXPECT_EQ(blocks[i]->dataID, 10 * (i + 1));
    }
  }
}

TEST_F(Strip, ADisabledStripDisablesEveryItem) {
  Make(1000, {140, 140});
  // The switch is set after the items were added, so it has to reach those already in the strip.
  bar->setEnable(false);
  for (const auto& item : items) EXPECT_FALSE(item->enable());
}

}  // namespace
}  // namespace button_array_bar_test
