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

// Makes a fresh controller, clicks the given outlets in order and returns what its callback
// received. Outlets are passed as pointers to members, so one helper serves several controller
// classes. The view is requested before the outlets are locked. A null outlet fails the test but
// is then skipped, so the remaining buttons are still checked.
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
  // The three controllers share one range of codes without overlap: lines take 1 and 2, pens 3 and
  // 4, closed shapes 5 to 7. A receiver can therefore tell the tool from the number alone.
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
  // The lookup may give null; the tooltip is then expected to be the key itself, so the test holds
  // with or without a string table.
  const auto tip = KQCommonString::getCommonStringByKey("whiteBoardMarkTool_Highlighter");
  EXPECT_EQ(pen->maskPencilBtn.lock()->toolTip(), tip ? tip->utf8() : "whiteBoardMarkTool_Highlighter");
  // Calling an empty std::function throws std::bad_function_call, so the button's handler has to
  // test the callback before using it.
  pen->maskPencilBtn.lock()->performClick();  // no callback: nothing happens
}

TEST(WBChoosers, LineStyleButtonsReportTheirTags) {
  auto controller = std::make_shared<KQLineStylePopVC>();
  std::vector<long> widths, styles, fills;
  controller->returnLineWidth = [&](long v) { widths.push_back(v); };
  controller->returnLineStyle = [&](long v) { styles.push_back(v); };
  controller->returnFillMode = [&](long v) { fills.push_back(v); };
  // The clicks follow subview order, so each vector pins the order within its group as well as the
  // values. Widths are reported as the width itself (1, 2, 4, 8, 12), while styles and fill modes
  // are consecutive numbers from 0.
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
    // The left edges are 46 apart, which is the 30 wide button and a gap of 16: 20, 66, 112 and so
    // on up to 250.
    lefts.push_back(button->frame().origin.x);
    EXPECT_EQ(button->frame().size.width, 30);
    EXPECT_EQ(button->frame().origin.y, 10);
    button->performClick();
  }
  // The reported index is not the position: the leftmost button gives 5 and the rightmost 0, and 1
  // comes before 2. Code that handles the callback must not derive an index from where the button
  // sits.
  EXPECT_EQ(reported, (std::vector<long>{5, 4, 3, 1, 2, 0}));
  EXPECT_EQ(lefts, (std::vector<double>{20, 66, 112, 158, 204, 250}));
  EXPECT_EQ(menu->layer().cornerRadius, 6);
  EXPECT_EQ(menu->layer().borderWidth, 1);
  // This is the button that reported 5. Its three images share one base name, with a suffix for
  // the pressed and the hovered state.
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
  // Finds marked rows by the colour really set on the cell's layer, not by asking the menu. The
  // last argument of viewAtColumn asks for the cell to be made if it does not exist yet, so rows
  // that were not displayed are checked too. A coloured cell must also have its selected flag set,
  // which keeps the two signs of the mark in step.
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
  // Rows count from 0, so row 3 is the fourth. The title reported with the id is the string key,
  // not a translated text.
  menu->tableView->selectRow(3);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].first, 3);
  EXPECT_EQ(reported[0].second, "whiteBoardView_ScaleMenu_100");
  // The menu clears the selection after reporting; -1 means no row. That leaves the table ready
  // for the same row to be picked again and reported a second time.
  EXPECT_EQ(menu->tableView->selectedRow(), -1);
  // The same row again is reported again; the mark has not moved by itself.
  menu->tableView->selectRow(3);
  EXPECT_EQ(reported.size(), 2u);
  // A click only reports. The stored id is still 0 after two picks, so the owner of the menu has
  // to call setSelectScaleID for the mark to move.
  EXPECT_EQ(menu->selectScaleID(), 0);
}

TEST(WBChoosers, SetSelectScaleIdMarksOnlyItsRowAndAnUnknownIdKeepsTheStoredTitle) {
  auto menu = KQScaleMenuView::make(NSMakeRect(0, 0, 90, 257));
  menu->setSelectScaleID(7);
  EXPECT_EQ(MarkedRows(*menu), (std::vector<long>{7}));
  EXPECT_EQ(menu->selectScaleTitle(), "whiteBoardView_ScaleMenu_AutoWidth");
  // The nine rows end at index 8 and no entry has id 9. The old mark is removed, but the title
  // found for id 7 is kept, so after an unknown id the title does not describe the current choice.
  menu->setSelectScaleID(9);
  EXPECT_TRUE(MarkedRows(*menu).empty());
  EXPECT_EQ(menu->selectScaleTitle(), "whiteBoardView_ScaleMenu_AutoWidth");
  // The first entry carries id 6, so a list position cannot stand in for an id.
  EXPECT_EQ(KQScaleMenuView::make(NSMakeRect(0, 0, 90, 257))->scaleList()[0].scaleID, 6);
}

}  // namespace

#include "platform/appkit/NSColorPanel.h"
#include "ui/whiteboard/KQColorPopVC.h"

namespace {

// A colour pop-over with its reports recorded; the shared panels as a fresh run has them.
struct ColourPopover {
  // The panels are shared by the whole process, so what an earlier test left visible or targeted
  // is undone first. The members declared further down are already initialised when this body
  // runs. The callbacks capture this, so the struct has to stay where it was built. They are set
  // before view() is called.
  ColourPopover() {
    NSFontPanel::sharedFontPanel()->orderOut();
    NSColorPanel::sharedColorPanel()->orderOut();
    NSColorPanel::sharedColorPanel()->setTarget(nullptr);
    controller->returnStrokeColor = [this](const NSColorRef& c) { strokes.push_back(c); };
    controller->returnFillColor = [this](const NSColorRef& c) { fills.push_back(c); };
    controller->closePopover = [this] { ++closes; };
    controller->view();
  }
  // A font panel left visible would make the controller ignore colours, and later tests would then
  // see no reports.
  ~ColourPopover() { NSFontPanel::sharedFontPanel()->orderOut(); }
  NSColorRef Swatch(const std::weak_ptr<NSView>& view) { return view.lock()->layer().backgroundColor; }
  std::shared_ptr<KQColorPopVC> controller = std::make_shared<KQColorPopVC>();
  std::vector<NSColorRef> strokes, fills;
  int closes = 0;
};

// Returns as many values as the colour really has, so comparing with a four-element vector also
// checks the component count. A grey that was not converted would give two values and fail the
// comparison.
std::vector<double> Components(const NSColorRef& color) {
  double c[4] = {-1, -1, -1, -1};
  const size_t n = color->getComponents(c, 4);
  return std::vector<double>(c, c + n);
}

TEST(WBChoosers, ColourButtonOpensTheCrayonPanelClosesThePopoverAndBothSwatchesStartGreen) {
  ColourPopover pop;
  EXPECT_TRUE(pop.Swatch(pop.controller->strokeColorView)->isEqual(NSColor::greenColor().get()));
  EXPECT_TRUE(pop.Swatch(pop.controller->fillColorView)->isEqual(NSColor::greenColor().get()));
  // The mask is set to all modes beforehand, so the value read after the click must come from the
  // click. The 128 expected below is 1 shifted left by 7, the bit of mode 7.
  NSColorPanel::setPickerMask(NSColorPanelAllModesMask);
  pop.controller->fillColorBtn.lock()->performClick();
  auto panel = NSColorPanel::sharedColorPanel();
  EXPECT_EQ(pop.closes, 1);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(NSColorPanel::pickerMask(), 128u);
  EXPECT_EQ(panel->mode(), 7);
  EXPECT_EQ(panel->action(), "changeColor:");
  EXPECT_EQ(panel->target(), pop.controller);
  // The controller remembers which button was pressed. A colour chosen later carries no hint of
  // its purpose, so this is what decides between the stroke and the fill swatch.
  EXPECT_EQ(pop.controller->currentBtn.lock(), pop.controller->fillColorBtn.lock());
}

TEST(WBChoosers, AColourAfterTheFillButtonReachesOnlyTheFillSwatchInDeviceRGB) {
  struct Row {
    const char* what;
    NSColorRef chosen;
    std::vector<double> reported;  // empty: nothing reported
  } rows[] = {
      {"calibrated red", NSColor::colorWithRGBA(1, 0, 0, 1), {1, 0, 0, 1}},
      {"device blue, half alpha", NSColor::colorWithDeviceRed(0, 0, 1, 0.5), {0, 0, 1, 0.5}},
      // A grey has two components: converted first, it is grey in all three.
      {"grey", NSColor::colorWithCalibratedWhite(0.25, 1), {0.25, 0.25, 0.25, 1}},
      {"pattern", NSColor::colorWithPatternImageNamed("wb_pattern"), {}},
      {"text colour", NSColor::textColor(), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new pop-over for each row starts again with green swatches and empty reports, so a refused
    // colour cannot be hidden by one accepted in the row before.
    ColourPopover pop;
    pop.controller->fillColorBtn.lock()->performClick();
    NSColorPanel::sharedColorPanel()->chooseColor(row.chosen);
    EXPECT_TRUE(pop.strokes.empty());
    EXPECT_TRUE(pop.Swatch(pop.controller->strokeColorView)->isEqual(NSColor::greenColor().get()));
    // A colour that cannot be given as device RGB is dropped whole: there is no report and the
    // swatch stays green, so swatch and receiver never disagree.
    if (row.reported.empty()) {
      EXPECT_TRUE(pop.fills.empty());
      EXPECT_TRUE(pop.Swatch(pop.controller->fillColorView)->isEqual(NSColor::greenColor().get()));
      continue;
    }
    ASSERT_EQ(pop.fills.size(), 1u);
    EXPECT_EQ(pop.fills[0]->colorSpace(), NSColorSpace::deviceRGBColorSpace());
    EXPECT_EQ(Components(pop.fills[0]), row.reported);
    // This compares the references, not the colour values: the swatch holds the very object that
    // was reported, which is the converted colour and not the one chosen.
    EXPECT_EQ(pop.Swatch(pop.controller->fillColorView), pop.fills[0]);
  }
}

TEST(WBChoosers, ACrayonPickedInThePaletteReachesTheStrokeSwatch) {
  ColourPopover pop;
  pop.controller->strokeColorBtn.lock()->performClick();
  auto panel = NSColorPanel::sharedColorPanel();
  std::vector<std::shared_ptr<NSButton>> crayons;
  for (const auto& sub : panel->contentView()->subviews())
    if (auto button = std::dynamic_pointer_cast<NSButton>(sub)) crayons.push_back(button);
  // Subviews that are not buttons were filtered out, so the rest form the grid row by row. Column
  // c of row r is at r * kColumns + c, which makes index kColumns the start of the second row.
  ASSERT_EQ(crayons.size(), size_t(NSColorPanel::kColumns * NSColorPanel::kRows));
  crayons[NSColorPanel::kColumns]->performClick();  // the first of the second row: red
  crayons[3]->performClick();                        // a grey of the first row
  ASSERT_EQ(pop.strokes.size(), 2u);
  EXPECT_TRUE(pop.fills.empty());
  EXPECT_EQ(Components(pop.strokes[0]), (std::vector<double>{1, 0, 0, 1}));
  EXPECT_EQ(Components(pop.strokes[1]), (std::vector<double>{0.58, 0.58, 0.58, 1}));
  EXPECT_EQ(pop.strokes[1]->colorSpace(), NSColorSpace::deviceRGBColorSpace());
  // Both picks are reported while the swatch shows the last one. The button needs pressing once;
  // the target and the remembered button stay in force between picks.
  EXPECT_EQ(pop.Swatch(pop.controller->strokeColorView), pop.strokes[1]);
}

TEST(WBChoosers, WithTheFontPanelUpOrFromAnotherSenderNothingChanges) {
  ColourPopover pop;
  auto panel = NSColorPanel::sharedColorPanel();
  pop.controller->strokeColorBtn.lock()->performClick();
  NSFontPanel::sharedFontPanel()->orderFront(nullptr);
  ASSERT_TRUE(NSFontPanel::sharedFontPanel()->isVisible());
  panel->chooseColor(NSColor::colorWithRGBA(1, 0, 0, 1));
  EXPECT_TRUE(pop.strokes.empty());
  NSFontPanel::sharedFontPanel()->orderOut();
  // From a window that is not the colour panel, or no sender at all.
  auto other = NSPanel::make(NSMakeRect(0, 0, 10, 10));
  // The result is true because the action was found and run; the sender is checked inside it. A
  // true result therefore does not mean that a colour was taken.
  EXPECT_TRUE(pop.controller->performAction("changeColor:", other));
  EXPECT_TRUE(pop.controller->performAction("changeColor:", nullptr));
  EXPECT_TRUE(pop.strokes.empty() && pop.fills.empty());
  EXPECT_TRUE(pop.Swatch(pop.controller->strokeColorView)->isEqual(NSColor::greenColor().get()));
  // Once the font panel is gone, the panel's colours are taken again.
  panel->chooseColor(NSColor::colorWithRGBA(0, 0, 1, 1));
  // One report, not two: the red chosen while the font panel was up is gone for good and is not
  // delivered late.
  EXPECT_EQ(pop.strokes.size(), 1u);
  // A pop-over whose colour buttons were never pressed takes nothing.
  ColourPopover untouched;
  // The target is set by hand because pressing a colour button would also record that button. Here
  // none is recorded, so the controller has no swatch to send the colour to.
  panel->setTarget(untouched.controller);
  panel->chooseColor(NSColor::colorWithRGBA(0, 0, 1, 1));
  EXPECT_TRUE(untouched.strokes.empty() && untouched.fills.empty());
}

}  // namespace
