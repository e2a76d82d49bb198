// The colour and zoom menu windows: a pick closes the window and reports it, the zoom
// menu's marked row and title, and the outside-click monitor: a press in another window
// closes the menu and still reaches that window, and however often the menu shows, at
// most one monitor is installed and none once it closed.
#include <gtest/gtest.h>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/whiteboard/KQColorMenuWindowController.h"
#include "ui/whiteboard/KQScaleMenuWindowController.h"

namespace boardtab {
namespace {

// A button that counts its presses.
class CountingButton final : public NSButton {
 public:
  using NSButton::NSButton;
  void mouseDown(const NSEvent& event) override {
    ++presses;
    NSButton::mouseDown(event);
  }
  void rightMouseDown(const NSEvent&) override { ++presses; }
  int presses = 0;
};

TEST(MenuWindows, PickingTheZoomRowReportsItAndMarksIt) {
  auto menu = KQScaleMenuWindowController::make();
  std::vector<std::pair<uint32_t, std::string>> picks;
  menu->sacleMenuCallback = [&](uint32_t id, const std::string& key) { picks.emplace_back(id, key); };
  menu->showWindow(nullptr);
  ASSERT_TRUE(menu->window()->isVisible());
  menu->scaleMenuView()->tableView->selectRow(4);  // the fifth row: 150 %
  EXPECT_EQ(picks, (std::vector<std::pair<uint32_t, std::string>>{{2, "whiteBoardView_ScaleMenu_150"}}));
  EXPECT_FALSE(menu->window()->isVisible());
  EXPECT_EQ(menu->selectScaleID(), 2);
  EXPECT_EQ(menu->selectScaleTitle(), "whiteBoardView_ScaleMenu_150");
  EXPECT_FALSE(menu->eventMonitor());
}

TEST(MenuWindows, SelectedZoomTitleFollowsTheId) {
  auto menu = KQScaleMenuWindowController::make();
  menu->setSelectScaleID(7);
  EXPECT_EQ(menu->selectScaleTitle(), "whiteBoardView_ScaleMenu_AutoWidth");
  menu->setSelectScaleID(42);  // no row: the last one found stays
  EXPECT_EQ(menu->selectScaleTitle(), "whiteBoardView_ScaleMenu_AutoWidth");
}

TEST(MenuWindows, PickingAColourClosesThenReports) {
  auto menu = KQColorMenuWindowController::make();
  std::vector<uint32_t> picks;
  bool closedFirst = false;
  menu->colorMenuCallback = [&](uint32_t id) {
    picks.push_back(id);
    closedFirst = !menu->window()->isVisible();
  };
  menu->showWindow(nullptr);
  menu->colorMenuView()->performAction("lightblueColorBtnAction", nullptr);
  EXPECT_EQ(picks, (std::vector<uint32_t>{3}));
  EXPECT_TRUE(closedFirst);
  // Without a callback a pick only closes.
  menu->colorMenuCallback = nullptr;
  menu->showWindow(nullptr);
  menu->colorMenuView()->performAction("blackColorBtnAction", nullptr);
  EXPECT_FALSE(menu->window()->isVisible());
}

TEST(MenuWindows, APressInAnotherWindowClosesTheMenuAndStillReachesIt) {
  auto other = NSWindow::make(NSMakeRect(0, 0, 400, 300));
  auto button = std::make_shared<CountingButton>(NSMakeRect(50, 50, 100, 30));
  other->contentView()->addSubview(button);
  other->orderFront();
  struct Case {
    const char* name;
    NSEventType type;
  } cases[] = {{"left", NSEventType::kLeftMouseDown}, {"right", NSEventType::kRightMouseDown}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto menu = KQColorMenuWindowController::make();
    menu->showWindow(nullptr);
    const int before = button->presses;
    NSApplication::shared()->sendEvent(*NSEvent::mouseEvent(c.type, {100, 65}, 0, 1, other));
    EXPECT_FALSE(menu->window()->isVisible());
    EXPECT_EQ(button->presses, before + 1);
    NSApplication::shared()->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, {100, 65}, 0, 1, other));
  }
  // A press inside the menu's own window leaves it open.
  auto menu = KQColorMenuWindowController::make();
  menu->showWindow(nullptr);
  NSApplication::shared()->sendEvent(*NSEvent::mouseEvent(NSEventType::kRightMouseDown, {5, 5}, 0, 1, menu->window()));
  EXPECT_TRUE(menu->window()->isVisible());
  menu->closeMenu();
}

TEST(MenuWindows, AtMostOneMonitorHoweverOftenTheMenuShows) {
  auto app = NSApplication::shared();
  const size_t base = app->monitorCount();
  auto colour = KQColorMenuWindowController::make();
  auto zoom = KQScaleMenuWindowController::make();
  for (int i = 0; i < 100; ++i) {
    colour->showWindow(nullptr);
    zoom->showWindow(nullptr);
    if (i % 3 == 1) colour->closeMenu();
  }
  EXPECT_EQ(app->monitorCount(), base + 2);
  colour->closeMenu();
  zoom->closeMenu();
  EXPECT_EQ(app->monitorCount(), base);
  EXPECT_FALSE(colour->eventMonitor());
  EXPECT_FALSE(zoom->eventMonitor());
}

}  // namespace
}  // namespace boardtab
