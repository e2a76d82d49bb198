// The exit window: its layout by the local user's right, redone when a permission
// change is posted while it is open; each button closes the window before its
// callback; its texts fit their buttons in the real fonts; and the two kit alert
// classes as they are made.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/MenuBarStrip.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/TextSystem.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/uimenu/MenuFixture.h"
#include "ui/app/menu/ExitWindowController.h"
#include "ui/app/menu/KQAlert.h"

namespace menutest {
namespace {

class ExitWindow : public MenuFixture {
 protected:
  void TearDown() override {
    if (exit && exit->isWindowLoaded()) exit->close();
    exit.reset();
    MenuFixture::TearDown();
  }
  // The Leave button's top, from the content view's top edge, after layout.
  double LeaveTop() {
    auto content = exit->window()->contentView();
    content->layoutSubtreeIfNeeded();
    return content->frame().size.height - exit->leaveBtn()->frame().maxY();
  }
  std::shared_ptr<ExitWindowController> exit = ExitWindowController::make();
};

// The question as the key window of a program with its main menu: the menu's strip in
// the title bar stops before the bar's title, which stays readable (its white text where
// the bar draws it), as on the program's other windows.
TEST_F(ExitWindow, TheMainMenusStripLeavesTheTitleReadable) {
  TextSystem::usePango();
  auto bar = NSMenu::make();
  for (const char* title : {"Corvalink", "Meeting", "Share", "Layout", "Window", "Help"}) {
    auto top = NSMenuItem::make(title);
    top->setSubmenu(NSMenu::make(title));
    bar->addItem(top);
  }
  NSApplication::shared()->setMainMenu(bar);
  LocalUser(1);
  exit->showKQWindow();
  auto window = exit->window();
  window->makeKeyAndOrderFront();
  ASSERT_TRUE(MenuBarStrip::showsOn(*window));
  testsupport::TempDir dir;
  window->displayIfNeeded();
  ASSERT_TRUE(Renderer::writePNG(*window, dir / "exit.png"));
  testsupport::PngPicture png(dir / "exit.png");
  ASSERT_TRUE(png.ok());
  int white = 0;
  for (int y = 0; y < int(NSWindow::kTitleBarHeight); ++y)
    for (int x = 0; x < png.width(); ++x) white += testsupport::ChannelDistance(png.at(x, y), 0xFFFEFE) <= 3;
  EXPECT_GT(white, 30) << "the title's text in the bar";
  NSApplication::shared()->setMainMenu(nullptr);
}

TEST_F(ExitWindow, TheLayoutFollowsTheLocalRightAndEveryPermissionChange) {
  LocalUser(1);
  exit->showKQWindow();
  EXPECT_EQ(LeaveTop(), 89);
  EXPECT_TRUE(exit->closeBtn()->isHidden());
  // The chair right arrives while the window is open.
  LocalUser(3);
  EXPECT_TRUE(exit->closeBtn()->isHidden()) << "nothing changes before the notice";
  RolePermissionManager::shared().postPermissionChangeNotify();
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(LeaveTop(), 40);
  EXPECT_FALSE(exit->closeBtn()->isHidden());
  // End sits 10 below Leave, as wide and as high.
  const NSRect leave = exit->leaveBtn()->frame(), end = exit->closeBtn()->frame();
  EXPECT_EQ(leave.minY() - end.maxY(), 10);
  EXPECT_EQ(leave.size.width, 220);
  EXPECT_EQ(end.size.height, 72);
  EXPECT_EQ(leave.minX() + leave.size.width / 2, end.minX() + end.size.width / 2);
  // And goes again.
  LocalUser(2);
  RolePermissionManager::shared().postPermissionChangeNotify();
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(LeaveTop(), 89);
  EXPECT_TRUE(exit->closeBtn()->isHidden());
}

TEST_F(ExitWindow, EachButtonClosesTheWindowBeforeItsCallback) {
  LocalUser(3);
  struct Case {
    const char* name;
    bool end;
    bool withCallbacks;
    std::vector<std::string> expected;
  } cases[] = {
      {"Leave", false, true, {"leave (window closed)"}},
      {"End", true, true, {"end (window closed)"}},
      {"Leave without callback", false, false, {}},
      {"End without callback", true, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> heard;
    auto state = [&] { return std::string(exit->window()->isVisible() ? " (window up)" : " (window closed)"); };
    exit->leaveActionCallBack = nullptr;
    exit->closeActionCallBack = nullptr;
    if (c.withCallbacks) {
      exit->leaveActionCallBack = [&] { heard.push_back("leave" + state()); };
      exit->closeActionCallBack = [&] { heard.push_back("end" + state()); };
    }
    exit->showKQWindow();
    ASSERT_TRUE(exit->window()->isVisible());
    // The button's own mouse-up sends its action to the controller.
    auto button = c.end ? exit->closeBtn() : exit->leaveBtn();
    NSApplication::shared()->sendAction(button->action(), button->target(), nullptr);
    EXPECT_FALSE(exit->window()->isVisible());
    EXPECT_EQ(heard, c.expected);
  }
  // Closing the window otherwise runs neither.
  std::vector<std::string> heard;
  exit->leaveActionCallBack = [&] { heard.push_back("leave"); };
  exit->closeActionCallBack = [&] { heard.push_back("end"); };
  exit->showKQWindow();
  exit->window()->performAction("performClose:", nullptr);
  EXPECT_FALSE(exit->window()->isVisible());
  EXPECT_TRUE(heard.empty());
}

TEST_F(ExitWindow, TheButtonsCarryTheirTextsAndPictures) {
  exit->window();
  struct Case {
    std::shared_ptr<KQExitImageButton> button;
    const char *title, *detail, *image;
  } cases[] = {
      {exit->leaveBtn(), "LeaveMeeting", "OthersContinueMeeting", "btn_leave"},
      {exit->closeBtn(), "EndMeeting", "EveryoneExits meeting", "btn_close"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(c.button->titleLab()->stringValue(), Text(c.title));
    EXPECT_EQ(c.button->detailTitleLab()->stringValue(), Text(c.detail));
    EXPECT_EQ(c.button->normalImageName(), std::string(c.image));
    EXPECT_EQ(c.button->pressImageName(), std::string(c.image) + "_press");
    EXPECT_EQ(c.button->enteredImageName(), std::string(c.image) + "_hot");
    EXPECT_TRUE(NSImage::imageNamed(c.image) && NSImage::imageNamed(std::string(c.image) + "_press") &&
                NSImage::imageNamed(std::string(c.image) + "_hot"));
  }
  SwitchLanguage("zh-Hans");
  EXPECT_EQ(exit->leaveBtn()->titleLab()->stringValue(), "离开会议");
}

// The title's left edge and its centre offset leave it a fixed width, and the detail line
// has only the button's right part: a text longer than that is cut (or runs out of the
// button) in the real fonts, in either language.
TEST_F(ExitWindow, EveryTextFitsItsButtonInTheRealFonts) {
  TextSystem::usePango();
  LocalUser(3);
  exit->window()->contentView()->layoutSubtreeIfNeeded();
  for (const char* code : {"en", "zh-Hans"}) {
    SCOPED_TRACE(code);
    SwitchLanguage(code);
    for (const auto& button : {exit->leaveBtn(), exit->closeBtn()}) {
      button->layoutSubtreeIfNeeded();
      for (const auto& label : {button->titleLab(), button->detailTitleLab()}) {
        const double room = label == button->titleLab() ? label->frame().size.width
                                                        : button->frame().size.width - label->frame().minX();
        const NSSize text = TextSystem::current().sizeOfText(*NSString::from(label->stringValue()), *label->font());
        EXPECT_LE(text.width, room) << label->stringValue();
      }
    }
  }
  TextSystem::useFixedMetrics();
}

TEST(KitAlerts, TheTwoClassesAreMadeAsTheyAreAndEndTheirOwnSessionOnly) {
  auto alertWindow = KQAlertWndCtrl::initWithAlert(nullptr, "text", 1);
  EXPECT_EQ(alertWindow->frame().size.width, 160);
  EXPECT_EQ(alertWindow->frame().size.height, 120);
  EXPECT_EQ(alertWindow->imgView_Alert->frame(), NSMakeRect(0, 0, 24, 24));
  EXPECT_EQ(alertWindow->textView_AlertString->frame(), NSMakeRect(0, 0, 120, 80));
  EXPECT_TRUE(alertWindow->styleMask() & NSWindowStyleMaskClosable);
  auto small = KQAlert::allocWnd();
  EXPECT_EQ(small->frame().size.width, 72);
  EXPECT_EQ(small->frame().size.height, 50);
  EXPECT_EQ(KQAlert::Alert(nullptr, "text", 2), 0);
  // windowShouldClose ends the session of its own window, not another's.
  auto alert = std::make_shared<KQAlert>();
  alert->setWindow(small);
  bool ownStopped = false, otherKept = false;
  NSRunLoop::post([&] {
    otherKept = alert->windowShouldClose(*alertWindow) && NSApplication::shared()->runsModalSession(*small);
    ownStopped = alert->windowShouldClose(*small);
  });
  NSApplication::shared()->runModalForWindow(small);
  EXPECT_TRUE(otherKept);
  EXPECT_TRUE(ownStopped);
  EXPECT_FALSE(NSApplication::shared()->runsModalSession(*small));
  small->close();
  alertWindow->close();
}

}  // namespace
}  // namespace menutest
