/*
 * Checks the pop-up menu window with its rows, the selectable rows that clear one another, and the
 * context menu built from string keys. Rows are driven in three ways: by calling their mouse
 * methods directly, through their window, or through the application when the menu's event monitor
 * has to see the click. Results are read from frames, rendered pixels and recorded handler calls.
 * The application, the notification centre and the current language are shared between tests, so
 * counts are compared with a baseline and a changed language is set back to English.
 */
#include <gtest/gtest.h>

#include "WindowPixel.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/widgets/BLMenu.h"
#include "ui/foundation/widgets/KQMenuController.h"
#include "ui/foundation/widgets/KQSelMenuCell.h"

namespace {

class RowSink final : public NSResponder {
 public:
  bool performAction(const std::string& action, const Id& sender) override {
    if (action != "share:") return false;
    ++runs;
    lastSender = sender;
    return true;
  }
  int runs = 0;
  // Starts as a real object, so that a null found here later proves the action ran with a nil
  // sender and was not just left unset.
  Id lastSender = NSString::from("unset");
};

// Counts presses that reach a view in another window, to show that the menu's monitor passes the
// event on.
class ClickedView final : public NSView {
 public:
  using NSView::NSView;
  void mouseDown(const NSEvent&) override { ++downs; }
  int downs = 0;
};

// Titles run from "row 0" to "row n-1", and the normal and hot images differ, so a test can tell
// from the image which state a row is in.
std::shared_ptr<KQMenuController> MenuWithRows(size_t n) {
  auto menu = KQMenuController::make();
  for (size_t i = 0; i < n; ++i)
    menu->addMenuItem(KQMenuCell::make("row " + std::to_string(i), NSImage::imageNamed("gallery_menu_icon"),
                                       NSImage::imageNamed("gallery_menu_icon_hot")));
  return menu;
}

// Separators of the menu view (the views that are not rows).
size_t Separators(const KQMenuController& menu) {
  size_t n = 0;
  for (const auto& sub : menu.menuView()->subviews())
    if (!std::dynamic_pointer_cast<KQMenuRow>(sub)) ++n;
  return n;
}

}  // namespace

TEST(MenuControllerTest, HeightsFollowTheRowCount) {
  struct Case {
    size_t rows;
    double window;
    double menuView;
  } cases[] = {{3, 102, 92}, {1, 41, 31}};
  // The heights fit 30 for each row plus 0.5 for each separator, with one separator more than
  // rows: 3 rows give 90 + 2 = 92, and 1 row gives 30 + 1 = 31. The window adds 5 below and 5
  // above, hence 102 and 41.
  for (const auto& c : cases) {
    auto menu = MenuWithRows(c.rows);
    menu->showWindow(nullptr);
    EXPECT_EQ(menu->window()->frame().size, (NSSize{170, c.window}));
    EXPECT_EQ(menu->menuView()->frame(), NSMakeRect(0, 5, 170, c.menuView));
    EXPECT_EQ(Separators(*menu), c.rows + 1);
    // Row 0 is at y 0 of the menu view and is also the one drawn at the top, so y grows downwards
    // inside that view.
    EXPECT_EQ(menu->menuCells()[0]->frame(), NSMakeRect(0, 0, 170, 30));
    menu->window()->close();
  }
  auto empty = KQMenuController::make();
  empty->showWindow(nullptr);
  // With no rows the height still counts one separator, 0.5 + 10 = 10.5, although no separator
  // view is added.
  EXPECT_EQ(empty->window()->frame().size, (NSSize{170, 10.5}));
  EXPECT_TRUE(empty->menuView()->subviews().empty());
  empty->window()->close();
}

TEST(MenuControllerTest, TheSameRowIsKeptOnce) {
  auto menu = KQMenuController::make();
  auto row = KQMenuCell::make("one", nullptr, nullptr);
  menu->addMenuItem(row);
  menu->addMenuItem(row);
  EXPECT_EQ(menu->menuCells().size(), 1u);
  menu->delMenuItem(row);
  // Deleting a row that has already gone must do nothing, just as adding it a second time did.
  menu->delMenuItem(row);
  EXPECT_TRUE(menu->menuCells().empty());
}

TEST(MenuControllerTest, TheFirstRowIsAtTheTop) {
  auto menu = MenuWithRows(3);
  menu->showWindow(nullptr);
  auto w = menu->window();
  // Window 102 high; row 0 spans window rows 5..35 from the top.
  EXPECT_EQ(uitest::WindowPixel(*w, 5, 20), 0xFFFFFFu);
  // Called directly, so this checks the drawing alone, without tracking rectangles. Window row 20
  // falls in row 0 and must turn blue; window row 80 falls in row 2 and must stay white.
  menu->menuCells()[0]->mouseEntered(*NSEvent::mouseEvent(NSEventType::kMouseEntered, {}, 0, 0, w));
  EXPECT_EQ(uitest::WindowPixel(*w, 5, 20), 0x2391E5u);
  EXPECT_EQ(uitest::WindowPixel(*w, 5, 80), 0xFFFFFFu);
  menu->window()->close();
}

TEST(MenuControllerTest, EachShowingReplacesTheSeparatorsTrackingRectanglesAndMonitorOfTheLast) {
  auto menu = MenuWithRows(3);
  auto app = NSApplication::shared();
  // The application is shared and may already hold monitors, so only the difference from this
  // count matters.
  const size_t monitors = app->monitorCount();
  for (int showing = 0; showing < 5; ++showing) menu->showWindow(nullptr);
  // Three rows need four separators; if showings piled up, five of them would leave twenty.
  EXPECT_EQ(Separators(*menu), 4u);
  for (const auto& row : menu->menuCells()) EXPECT_EQ(row->trackingAreas().size(), 1u);
  EXPECT_EQ(app->monitorCount(), monitors + 1);
  // A removed row leaves with its tracking rectangle at the next showing.
  auto gone = menu->menuCells()[2];
  menu->delMenuItem(gone);
  menu->showWindow(nullptr);
  EXPECT_FALSE(gone->superview());
  EXPECT_EQ(Separators(*menu), 3u);
  menu->window()->close();
  EXPECT_EQ(app->monitorCount(), monitors);
}

TEST(MenuControllerTest, AClickInAnotherWindowClosesTheMenuAndStillReachesThatWindow) {
  auto menu = MenuWithRows(2);
  auto other = NSWindow::make(NSMakeRect(0, 0, 200, 200));
  auto target = std::make_shared<ClickedView>(NSMakeRect(0, 0, 200, 200));
  other->contentView()->addSubview(target);
  other->makeKeyAndOrderFront();
  menu->showWindow(nullptr);
  // Events go through the application here, not straight to a window, because the menu's monitor
  // is registered with the application.
  auto app = NSApplication::shared();
  // A click inside the menu leaves it open.
  app->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {5, 95}, 0, 1, menu->window()));
  app->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, {5, 95}, 0, 1, menu->window()));
  EXPECT_TRUE(menu->window()->isVisible());
  // One press must do both things: close the menu, and reach the view that fills the other window.
  // The monitor may not swallow it.
  app->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {50, 50}, 0, 1, other));
  EXPECT_FALSE(menu->window()->isVisible());
  EXPECT_EQ(target->downs, 1);
  EXPECT_FALSE(menu->eventMonitor());
}

TEST(MenuControllerTest, ARowRunsItsActionWithNilBeforeLookingNormalAgain) {
  auto menu = MenuWithRows(1);
  auto row = std::static_pointer_cast<KQMenuCell>(menu->menuCells()[0]);
  auto sink = std::make_shared<RowSink>();
  row->cellWithTarget(sink, "share:");
  menu->showWindow(nullptr);
  // The window is 41 high and the row spans 5..35 from its top, which is y 6..36 from the bottom,
  // so y 20 hits the row.
  const auto e = NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {5, 20}, 0, 1, menu->window());
  // Puts the row in its hot state first; otherwise the checks for the normal image and text colour
  // after the click would pass without any reset.
  row->mouseEntered(*e);
  EXPECT_EQ(row->imageView()->image(), row->hotImage());
  NSApplication::shared()->sendEvent(*e);
  // The press alone runs the action; no release is sent.
  EXPECT_EQ(sink->runs, 1);
  EXPECT_EQ(sink->lastSender, nullptr);
  EXPECT_EQ(row->imageView()->image(), row->normalImage());
  EXPECT_TRUE(row->textField()->textColor()->isEqual(kq_rgbByHexString("3a4554").get()));
  menu->window()->close();
}

TEST(MenuControllerTest, TooFewTitlesChangeNothing) {
  auto menu = MenuWithRows(3);
  // Two titles for three rows are refused as a whole, so even row 0 keeps its name. With four
  // titles the rows take the first three and the fourth is ignored.
  menu->languageChanged({"a", "b"});
  EXPECT_EQ(menu->menuCells()[0]->textField()->stringValue(), "row 0");
  menu->languageChanged({"a", "b", "c", "d"});
  EXPECT_EQ(menu->menuCells()[2]->textField()->stringValue(), "c");
}

TEST(SelMenuCellTest, AClickMarksTheRowAloneAndRunsItsHandlerEveryTime) {
  auto check = NSImage::imageNamed("gallery_check");
  auto a = KQSelMenuCell::make("a", check), b = KQSelMenuCell::make("b", check);
  EXPECT_TRUE(a->selImageView()->isHidden());
  std::vector<std::string> handled;
  for (const auto& row : {a, b})
    row->setSelectHandle([&](const std::shared_ptr<KQSelMenuCell>& r) { handled.push_back(r->textField()->stringValue()); });
  // The rows are in no window, so their mouseDown is called directly and the event needs neither a
  // window nor a real position.
  const auto e = NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {}, 0, 1, nullptr);
  a->mouseDown(*e);
  // The second click on a row already selected must run the handler again, which is why "a"
  // appears twice in the result.
  a->mouseDown(*e);
  EXPECT_TRUE(a->isSelect());
  EXPECT_FALSE(a->selImageView()->isHidden());
  b->mouseDown(*e);
  EXPECT_FALSE(a->isSelect());
  EXPECT_TRUE(b->isSelect());
  EXPECT_EQ(handled, (std::vector<std::string>{"a", "a", "b"}));
  // Posting the cancel notification by hand clears the selected row without any click.
  NSNotificationCenter::defaultCenter().postNotification(KQSelMenuCell::kSelectMenuCancel);
  EXPECT_FALSE(b->isSelect());
  // A row that is gone hears nothing more.
  const NSObject* goneRow = a.get();
  a.reset();
  EXPECT_EQ(NSNotificationCenter::defaultCenter().registrationCount(goneRow), 0u);
}

TEST(BLMenuTest, AnItemChosenAfterALanguageChangeReportsTheNewTitle) {
  KQCommonString::instance().onLanguage("en");
  std::vector<std::string> chosen;
  std::vector<long> tags;
  auto window = NSWindow::make(NSMakeRect(0, 0, 100, 100));
  const auto e = NSEvent::mouseEvent(NSEventType::kRightMouseDown, {5, 5}, 0, 1, window);
  auto block = [&](long index, const std::shared_ptr<NSMenuItem>&, const std::string& title) {
    tags.push_back(index);
    chosen.push_back(title);
  };
  // The choice is queued before the menu is shown, because popping up does not return until the
  // menu is finished with. Index 1 is the second key, the one titled "Record" in English.
  NSRunLoop::post([] { NSMenu::shownContextMenu()->chooseItemAtIndex(1); });
  auto menu = BLMenu::popUpWithItmes({"Gallery_Menus_Share", "Gallery_Menus_Record"}, *e, window->contentView(), block);
  EXPECT_EQ(menu->title(), "Contextual Menu");
  EXPECT_EQ(menu->minimumWidth(), 140);
  KQCommonString::instance().onLanguage("zh-Hans");
  // The language is switched before the notification goes out, since that is when the menu reads
  // its titles again.
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  NSRunLoop::post([] { NSMenu::shownContextMenu()->chooseItemAtIndex(1); });
  // Shows the same menu object again with the block it was given at first. The index stays 1 while
  // the reported title is now the Chinese one.
  NSMenu::popUpContextMenu(menu, *e, window->contentView());
  EXPECT_EQ(chosen, (std::vector<std::string>{"Record", "录制"}));
  EXPECT_EQ(tags, (std::vector<long>{1, 1}));
  KQCommonString::instance().onLanguage("en");
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
}

TEST(BLMenuTest, SettingTheKeysAgainLeavesOneLanguageStepOverTheNewItems) {
  KQCommonString::instance().onLanguage("en");
  auto menu = BLMenu::make();
  auto& centre = NSNotificationCenter::defaultCenter();
  // Counted before any keys are set, so that the later check sees only what setItmes registers:
  // one entry after two calls, not two.
  const size_t before = centre.registrationCount(menu.get());
  menu->setItmes({"Gallery_Menus_Share", "Gallery_Menus_Record", "Gallery_Menus_Leave"});
  // Holding the item keeps it alive after the second setItmes drops it, so its title and its menu
  // link can still be checked.
  auto removed = menu->itemAtIndex(2);
  menu->setItmes({"Gallery_Menus_Leave"});
  EXPECT_EQ(centre.registrationCount(menu.get()), before + 1);
  EXPECT_EQ(menu->numberOfItems(), 1);
  KQCommonString::instance().onLanguage("zh-Hans");
  centre.postNotification(kAppLanguageChanged);
  EXPECT_EQ(menu->itemAtIndex(0)->title(), "离开");
  EXPECT_EQ(removed->title(), "Leave");  // an item removed is left as it was
  EXPECT_FALSE(removed->menu());
  KQCommonString::instance().onLanguage("en");
  centre.postNotification(kAppLanguageChanged);
}

TEST(MenuControllerTest, ThePointerOverARowTurnsItBlueAndLeavingTurnsItWhite) {
  auto menu = MenuWithRows(3);
  menu->showWindow(nullptr);
  auto w = menu->window();
  // Window rows from the top: row 1 spans 35..65.
  const auto move = [&](double x, double yFromTop) {
    w->sendEvent(*NSEvent::mouseEvent(NSEventType::kMouseMoved, {x, w->frame().size.height - yFromTop}, 0, 0, w));
  };
  move(5, 50);
  EXPECT_EQ(uitest::WindowPixel(*w, 5, 50), 0x2391E5u);
  EXPECT_EQ(uitest::WindowPixel(*w, 5, 20), 0xFFFFFFu);
  // Going straight from row 1 to row 0 must deliver both the leaving and the entering.
  move(5, 20);
  EXPECT_EQ(uitest::WindowPixel(*w, 5, 50), 0xFFFFFFu);
  EXPECT_EQ(uitest::WindowPixel(*w, 5, 20), 0x2391E5u);
  w->close();
}
