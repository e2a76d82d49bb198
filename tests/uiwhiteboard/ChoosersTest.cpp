// The mark tool's pop-overs and the tab's background-colour menu: what each button
// reports, and where the menu's buttons sit.
#include <gtest/gtest.h>

#include <vector>

#include "platform/appkit/NSButton.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/whiteboard/KQColorMenuView.h"
#include "ui/whiteboard/KQLineStylePopVC.h"
#include "ui/whiteboard/KQObjectTypePopovers.h"

namespace {

template <class T>
std::vector<long> ReportsOf(const std::vector<std::weak_ptr<NSButton> T::*>& outlets) {
  auto controller = std::make_shared<T>();
  std::vector<long> reported;
  controller->returnObjectType = [&](long type) { reported.push_back(type); };
  controller->view();
  for (auto outlet : outlets) {
    auto button = ((*controller).*outlet).lock();
    EXPECT_TRUE(button);
    if (button) button->performClick();
  }
  return reported;
}

TEST(WBChoosers, ObjectTypeButtonsReportTheirTypeCodes) {
  EXPECT_EQ(ReportsOf<KQPenPopVC>({&KQPenPopVC::pencilBtn, &KQPenPopVC::maskPencilBtn}), (std::vector<long>{3, 4}));
  EXPECT_EQ(ReportsOf<KQLineTypePopVC>({&KQLineTypePopVC::beelineBtn, &KQLineTypePopVC::arrowBtn}),
            (std::vector<long>{1, 2}));
  EXPECT_EQ(ReportsOf<KQRectTypePopVC>(
                {&KQRectTypePopVC::rectBtn, &KQRectTypePopVC::roundrectBtn, &KQRectTypePopVC::ellipseBtn}),
            (std::vector<long>{5, 6, 7}));
}

TEST(WBChoosers, ObjectTypeButtonsCarryTheirTooltipsAndDoNothingWithoutACallback) {
  auto pen = std::make_shared<KQPenPopVC>();
  pen->view();
  const auto tip = KQCommonString::getCommonStringByKey("whiteBoardMarkTool_Highlighter");
  EXPECT_EQ(pen->maskPencilBtn.lock()->toolTip(), tip ? tip->utf8() : "whiteBoardMarkTool_Highlighter");
  pen->maskPencilBtn.lock()->performClick();  // no callback: nothing happens
}

TEST(WBChoosers, LineStyleButtonsReportTheirTags) {
  auto controller = std::make_shared<KQLineStylePopVC>();
  std::vector<long> widths, styles, fills;
  controller->returnLineWidth = [&](long v) { widths.push_back(v); };
  controller->returnLineStyle = [&](long v) { styles.push_back(v); };
  controller->returnFillMode = [&](long v) { fills.push_back(v); };
  for (const auto& sub : controller->view()->subviews()) std::dynamic_pointer_cast<NSButton>(sub)->performClick();
  EXPECT_EQ(widths, (std::vector<long>{1, 2, 4, 8, 12}));
  EXPECT_EQ(styles, (std::vector<long>{0, 1, 2, 3, 4}));
  EXPECT_EQ(fills, (std::vector<long>{0, 1, 2}));
}

TEST(WBChoosers, ColourMenuReportsItsIndicesLeftToRightWithTheSixthAt250) {
  auto menu = KQColorMenuView::make(NSMakeRect(0, 0, 316, 50));
  std::vector<long> reported;
  menu->colorMenuCallback = [&](long index) { reported.push_back(index); };
  std::vector<double> lefts;
  for (const auto& sub : menu->subviews()) {
    auto button = std::dynamic_pointer_cast<NSButton>(sub);
    ASSERT_TRUE(button);
    lefts.push_back(button->frame().origin.x);
    EXPECT_EQ(button->frame().size.width, 30);
    EXPECT_EQ(button->frame().origin.y, 10);
    button->performClick();
  }
  EXPECT_EQ(reported, (std::vector<long>{5, 4, 3, 1, 2, 0}));
  EXPECT_EQ(lefts, (std::vector<double>{20, 66, 112, 158, 204, 250}));
  EXPECT_EQ(menu->layer().cornerRadius, 6);
  EXPECT_EQ(menu->layer().borderWidth, 1);
  auto first = std::dynamic_pointer_cast<KQXImageButton>(menu->subviews()[0]);
  EXPECT_EQ(first->normalImageName(), "color_menu_black");
  EXPECT_EQ(first->pressImageName(), "color_menu_black_press");
  EXPECT_EQ(first->enteredImageName(), "color_menu_black_hot");
}

}  // namespace

#include "ui/foundation/support/ColorConversion.h"
#include "ui/whiteboard/KQScaleMenuCellView.h"
#include "ui/whiteboard/KQScaleMenuView.h"

namespace {

// The rows whose cell shows the current-entry colour.
std::vector<long> MarkedRows(KQScaleMenuView& menu) {
  std::vector<long> marked;
  const auto mark = kq_rgbByHexString("ECF4FC");
  for (long row = 0; row < menu.tableView->numberOfRows(); ++row) {
    auto cell = std::dynamic_pointer_cast<KQScaleMenuCellView>(menu.tableView->viewAtColumn(0, row, true));
    EXPECT_TRUE(cell);
    if (cell && cell->layer().backgroundColor && cell->layer().backgroundColor->isEqual(mark.get())) {
      EXPECT_TRUE(cell->selectd());
      marked.push_back(row);
    }
  }
  return marked;
}

TEST(WBChoosers, ScaleRowFourReportsIdThreeByItsKeyAndLeavesNoRowSelected) {
  auto menu = KQScaleMenuView::make(NSMakeRect(0, 0, 90, 257));
  std::vector<std::pair<int32_t, std::string>> reported;
  menu->sacleMenuCallback = [&](int32_t id, const std::string& title) { reported.emplace_back(id, title); };
  ASSERT_EQ(menu->tableView->numberOfRows(), 9);
  menu->tableView->selectRow(3);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].first, 3);
  EXPECT_EQ(reported[0].second, "whiteBoardView_ScaleMenu_100");
  EXPECT_EQ(menu->tableView->selectedRow(), -1);
  // The same row again is reported again; the mark has not moved by itself.
  menu->tableView->selectRow(3);
  EXPECT_EQ(reported.size(), 2u);
  EXPECT_EQ(menu->selectScaleID(), 0);
}

TEST(WBChoosers, SetSelectScaleIdMarksOnlyItsRowAndAnUnknownIdKeepsTheStoredTitle) {
  auto menu = KQScaleMenuView::make(NSMakeRect(0, 0, 90, 257));
  menu->setSelectScaleID(7);
  EXPECT_EQ(MarkedRows(*menu), (std::vector<long>{7}));
  EXPECT_EQ(menu->selectScaleTitle(), "whiteBoardView_ScaleMenu_AutoWidth");
  menu->setSelectScaleID(9);
  EXPECT_TRUE(MarkedRows(*menu).empty());
  EXPECT_EQ(menu->selectScaleTitle(), "whiteBoardView_ScaleMenu_AutoWidth");
  EXPECT_EQ(KQScaleMenuView::make(NSMakeRect(0, 0, 90, 257))->scaleList()[0].scaleID, 6);
}

}  // namespace
