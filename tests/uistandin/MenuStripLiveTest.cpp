// The main menu's strip in the key window's title bar on a live X display, clicked with
// xdotool as a person clicks: a title opens its menu below it, the close button beside
// the strip still closes the window, and a bar of the content just under the title bar
// (as the login pane's navigation bar lies) takes its own clicks; a click on an item of
// the open menu sends its action and closes it, a click beside the menu only closes it.
#include <gtest/gtest.h>

#include <cairo.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/appkit/MenuBarStrip.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/PopUpMenuDrawing.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/uistandin/LiveDisplayTest.h"

namespace {

class PressCounter final : public NSView {
 public:
  using NSView::NSView;
  void mouseDown(const NSEvent&) override { ++presses; }
  int presses = 0;
};

// Notes the actions it performs.
class ActionLog final : public NSResponder {
 public:
  bool performAction(const std::string& action, const Id&) override {
    actions.push_back(action);
    return true;
  }
  std::vector<std::string> actions;
};

class MenuStripLive : public LiveDisplayTest {
 protected:
  void SetUp() override {
    LiveDisplayTest::SetUp();
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool missing";
    auto bar = NSMenu::make();
    for (const char* title : {"Corvalink", "Meeting", "Window"}) {
      auto top = NSMenuItem::make(title);
      auto menu = NSMenu::make(title);
      menu->addItem(NSMenuItem::make(std::string("About ") + title, "about:"));
      menu->addItem(NSMenuItem::make("Quit", "quit:"));
      top->setSubmenu(menu);
      bar->addItem(top);
    }
    NSApplication::shared()->setMainMenu(bar);
    window = NSWindow::make(NSMakeRect(100, 100, 400, 300), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                                                NSWindowStyleMaskMiniaturizable |
                                                                NSWindowStyleMaskFullSizeContentView);
    window->setReleasedWhenClosed(false);
    window->setBackgroundColor(NSColor::whiteColor());
    const double h = window->frame().size.height;
    // 30 px high right under the 28 px bar, across the window.
    navBar = std::make_shared<PressCounter>(NSMakeRect(0, h - NSWindow::kTitleBarHeight - 30, 400, 30));
    window->contentView()->addSubview(navBar);
    display->attach(window);
    display->startPumping();
    window->makeKeyAndOrderFront();
    NSRunLoop::runUntil([] { return false; }, 300);
    id = std::to_string(display->windowId(*window));
  }
  void TearDown() override {
    if (window) window->close();
    NSApplication::shared()->setMainMenu(nullptr);
    LiveDisplayTest::TearDown();
  }
  // Clicks the window's point (pixels from its top left) through xdotool while the main
  // loop (and any loop a menu nests) runs, until `done` or 5 s.
  bool click(int x, int y, const std::function<bool()>& done) {
    std::atomic<bool> ran{false};
    std::thread tool([&] {
      const std::string command = "DISPLAY=" + xvfb.display() + " timeout 10 xdotool mousemove --window " + id + " " +
                                  std::to_string(x) + " " + std::to_string(y) + " click 1 >/dev/null 2>&1";
      (void)std::system(command.c_str());
      ran = true;
    });
    const bool reached = NSRunLoop::runUntil([&] { return ran.load() && done(); }, 5000);
    tool.join();
    return reached;
  }
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<PressCounter> navBar;
  std::string id;
};

TEST_F(MenuStripLive, AClickOnTheFirstTitleOpensItsMenuBelowTheStrip) {
  const auto titles = MenuBarStrip::titles(*window);
  ASSERT_EQ(titles.size(), 3u);
  const auto first = titles[0];
  EXPECT_GE(first.rect.minX(), window->standardWindowButton(NSWindowButton::kZoom)->frame().maxX())
      << "the strip starts right of the title buttons";
  // While the menu's own loop runs: note what shows, keep a picture, then close it.
  std::shared_ptr<NSMenu> shown;
  std::vector<PopUpMenuDrawing::Panel> panels;
  // The tests' virtual clock ends a nested loop once no task is queued: the watch stays
  // queued (for 5 s of real time) so the menu's loop runs until the watch closes it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::function<void()> watch = [&] {
    if (auto menu = NSMenu::shownContextMenu()) {
      shown = menu;
      panels = PopUpMenuDrawing::panels(*window);
      cairo_surface_t* picture = Renderer::renderWindow(*window);
      cairo_surface_write_to_png(picture, (::testing::TempDir() + "/menu-strip-open.png").c_str());
      cairo_surface_destroy(picture);
      menu->cancelTracking();
      return;
    }
    if (std::chrono::steady_clock::now() < until) NSRunLoop::post(watch);
  };
  NSRunLoop::post(watch);
  EXPECT_TRUE(click(int((first.rect.minX() + first.rect.size.width / 2)), int((first.rect.minY() + first.rect.size.height / 2)), [&] { return shown != nullptr; }));
  ASSERT_TRUE(shown) << "no menu opened";
  EXPECT_EQ(shown, first.menu);
  ASSERT_FALSE(panels.empty());
  EXPECT_GE(panels[0].rect.minY(), MenuBarStrip::kHeight) << "the menu hangs below the strip";
  EXPECT_LE(std::abs(panels[0].rect.minX() - first.rect.minX()), 10);
  EXPECT_TRUE(window->isVisible()) << "the click reached no title button";
  EXPECT_FALSE(window->isMiniaturized());
  EXPECT_EQ(navBar->presses, 0);
}

TEST_F(MenuStripLive, TheCloseButtonBesideTheStripClosesTheWindow) {
  const NSRect close = window->standardWindowButton(NSWindowButton::kClose)->frame();
  EXPECT_TRUE(click(int((close.minX() + close.size.width / 2)), int(NSWindow::kTitleBarHeight - (close.minY() + close.size.height / 2)),
                    [&] { return !window->isVisible(); }));
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(NSMenu::shownContextMenu(), nullptr);
}

TEST_F(MenuStripLive, ABarJustUnderTheTitleBarTakesItsClicks) {
  EXPECT_TRUE(click(300, int(NSWindow::kTitleBarHeight) + 15, [&] { return navBar->presses == 1; }));
  EXPECT_EQ(navBar->presses, 1);
  EXPECT_EQ(NSMenu::shownContextMenu(), nullptr);
}

TEST_F(MenuStripLive, AClickOnAnItemSendsItsActionAndAClickBesideTheMenuOnlyClosesIt) {
  struct Case {
    const char* name;
    bool onItem;  // on "Quit", else beside the menu in the content
    std::vector<std::string> sent;
  };
  for (const Case& c : {Case{"on the item", true, {"quit:"}}, Case{"beside the menu", false, {}}}) {
    const auto first = MenuBarStrip::titles(*window)[0];
    auto log = std::make_shared<ActionLog>();
    for (const auto& item : first.menu->itemArray()) item->setTarget(log);
    // The menu's loop runs while the watch stays queued; it notes where "Quit" shows.
    std::atomic<bool> opened{false}, closed{false};
    std::atomic<int> x{0}, y{0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    std::function<void()> watch = [&] {
      if (!opened) {
        if (NSMenu::shownContextMenu() == first.menu) {
          for (const auto& panel : PopUpMenuDrawing::panels(*window))
            for (const auto& row : panel.rows)
              if (row.item->title() == "Quit")
                x = int(row.rect.minX() + row.rect.size.width / 2), y = int(row.rect.minY() + row.rect.size.height / 2);
          opened = true;
        }
      } else if (!NSMenu::shownContextMenu()) {
        closed = true;
      }
      if (!closed && std::chrono::steady_clock::now() < until) NSRunLoop::post(watch);
    };
    NSRunLoop::post(watch);
    std::atomic<bool> ran{false};
    std::thread tool([&] {
      const std::string xdo = "DISPLAY=" + xvfb.display() + " timeout 10 xdotool mousemove --window " + id + " ";
      (void)std::system((xdo + std::to_string(int(first.rect.minX() + first.rect.size.width / 2)) + " " +
                         std::to_string(int(first.rect.minY() + first.rect.size.height / 2)) +
                         " click 1 >/dev/null 2>&1")
                            .c_str());
      for (int i = 0; i < 500 && !opened; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const std::string at = c.onItem ? std::to_string(x.load()) + " " + std::to_string(y.load()) : "350 250";
      (void)std::system((xdo + at + " click 1 >/dev/null 2>&1").c_str());
      ran = true;
    });
    NSRunLoop::runUntil([&] { return ran.load() && closed.load(); }, 8000);
    tool.join();
    EXPECT_TRUE(opened) << c.name;
    EXPECT_TRUE(closed) << c.name;
    EXPECT_EQ(log->actions, c.sent) << c.name;
    EXPECT_EQ(NSMenu::shownContextMenu(), nullptr) << c.name;
    EXPECT_EQ(navBar->presses, 0) << c.name << ": the press beside the menu goes no further";
    EXPECT_TRUE(window->isVisible()) << c.name;
  }
}

}  // namespace
