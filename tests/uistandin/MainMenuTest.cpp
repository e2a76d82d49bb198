// The application's main menu in the stand-in: top-level menus by index, items without
// a target going along the key window's responder chain (or nowhere), key equivalents
// after the key window's views, and the strip the key window draws (none on an
// alert's window).
#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/MenuBarStrip.h"
#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

// A responder that performs the actions it was told to, and notes each with its sender.
class Performer : public NSResponder {
 public:
  explicit Performer(std::string name, std::vector<std::string>* log, std::vector<std::string> actions)
      : m_name(std::move(name)), m_log(log), m_actions(std::move(actions)) {}
  bool performAction(const std::string& action, const Id& sender) override {
    for (const auto& mine : m_actions) {
      if (mine != action) continue;
      auto item = ns_cast<NSMenuItem>(sender);
      m_log->push_back(m_name + " " + action + (item ? " tag " + std::to_string(item->tag()) : ""));
      return true;
    }
    return false;
  }

 private:
  std::string m_name;
  std::vector<std::string>* m_log;
  std::vector<std::string> m_actions;
};

// A view that takes Command-K itself.
class KeyTakingView final : public NSView {
 public:
  using NSView::NSView;
  bool performKeyEquivalent(const NSEvent& event) override {
    if (event.charactersIgnoringModifiers() != "k") return NSView::performKeyEquivalent(event);
    ++taken;
    return true;
  }
  int taken = 0;
};

std::shared_ptr<NSMenu> Bar(const std::vector<std::string>& titles) {
  auto bar = NSMenu::make();
  for (const auto& title : titles) {
    auto top = NSMenuItem::make(title);
    top->setSubmenu(NSMenu::make(title));
    bar->addItem(top);
  }
  return bar;
}

class MainMenuStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    window = NSWindow::make(NSMakeRect(0, 0, 400, 200), NSWindowStyleMaskTitled);
    chainEnd = std::make_shared<Performer>("controller", &log, std::vector<std::string>{"split:", "quit:"});
    window->setNextResponder(chainEnd);
    view = std::make_shared<KeyTakingView>(NSMakeRect(0, 0, 50, 50));
    window->contentView()->addSubview(view);
  }
  void TearDown() override {
    NSApplication::shared()->setMainMenu(nullptr);
    window->close();
    NSApplication::shared()->windowBecameKey(nullptr);
    NSRunLoop::runUntilIdle();
  }
  std::vector<std::string> log;
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<Performer> chainEnd;
  std::shared_ptr<KeyTakingView> view;
};

TEST_F(MainMenuStandIn, TopLevelMenusByIndexAndItemsByTag) {
  auto bar = Bar({"App", "Meeting", "Share"});
  NSApplication::shared()->setMainMenu(bar);
  auto share = NSApplication::shared()->mainMenu()->itemAtIndex(2)->submenu();
  ASSERT_TRUE(share);
  EXPECT_EQ(share->title(), "Share");
  for (long tag : {4, 9, 16}) {
    auto item = NSMenuItem::make("split " + std::to_string(tag));
    item->setTag(tag);
    share->addItem(item);
  }
  EXPECT_EQ(share->indexOfItemWithTag(9), 1);
  EXPECT_EQ(share->itemWithTag(16)->title(), "split 16");
  EXPECT_EQ(share->itemWithTag(5), nullptr);
  share->removeItem(share->itemWithTag(9));
  EXPECT_EQ(share->indexOfItemWithTag(9), -1);
  EXPECT_EQ(share->numberOfItems(), 2);
}

TEST_F(MainMenuStandIn, AnItemWithoutTargetGoesAlongTheKeyWindowsChainOrNowhere) {
  auto menu = NSMenu::make();
  auto item = NSMenuItem::make("9", "split:");
  item->setTag(9);
  menu->addItem(item);
  struct Case {
    const char* name;
    bool keyWindow;
    bool hidden;
    bool enabled;
    std::vector<std::string> expected;
    bool performed;
  } cases[] = {
      {"key window's controller takes it", true, false, true, {"controller split: tag 9"}, true},
      {"no key window: dropped", false, false, true, {}, false},
      {"hidden item sends nothing", true, true, true, {}, false},
      {"disabled item sends nothing", true, false, false, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    if (c.keyWindow) {
      window->makeKeyAndOrderFront();
      window->makeFirstResponder(view);
    } else {
      NSApplication::shared()->windowBecameKey(nullptr);
    }
    item->setHidden(c.hidden);
    item->setEnabled(c.enabled);
    EXPECT_EQ(menu->performActionForItemAtIndex(0), c.performed);
    EXPECT_EQ(log, c.expected);
  }
  // Nobody along the chain implements it: dropped, and no one else hears of it.
  item->setHidden(false);
  item->setEnabled(true);
  item->setAction("nobodyDoesThis:");
  window->makeKeyAndOrderFront();
  log.clear();
  EXPECT_FALSE(menu->performActionForItemAtIndex(0));
  EXPECT_TRUE(log.empty());
}

TEST_F(MainMenuStandIn, KeyEquivalentsReachTheMenuAfterTheKeyWindowsViews) {
  auto bar = Bar({"App"});
  auto app = bar->itemAtIndex(0)->submenu();
  auto quit = NSMenuItem::make("Quit", "quit:");
  quit->setKeyEquivalent("q");
  app->addItem(quit);
  auto hidden = NSMenuItem::make("Hidden", "quit:");
  hidden->setKeyEquivalent("k");
  app->addItem(hidden);
  auto optioned = NSMenuItem::make("Option", "quit:");
  optioned->setKeyEquivalent("o");
  optioned->setKeyEquivalentModifierMask(NSEventModifierFlagCommand | NSEventModifierFlagOption);
  app->addItem(optioned);
  NSApplication::shared()->setMainMenu(bar);
  window->makeKeyAndOrderFront();
  auto press = [&](const std::string& key, uint64_t flags) {
    log.clear();
    NSApplication::shared()->sendEvent(*NSEvent::keyEvent(NSEventType::kKeyDown, flags, key, key, window));
    return log;
  };
  const std::vector<std::string> quitted = {"controller quit: tag 0"};
  EXPECT_EQ(press("q", NSEventModifierFlagCommand), quitted);
  EXPECT_TRUE(press("q", 0).empty()) << "a plain key is no equivalent";
  EXPECT_TRUE(press("o", NSEventModifierFlagCommand).empty()) << "the item wants Option too";
  EXPECT_EQ(press("o", NSEventModifierFlagCommand | NSEventModifierFlagOption), quitted);
  // The view takes Command-K before the menu's item sees it.
  EXPECT_TRUE(press("k", NSEventModifierFlagCommand).empty());
  EXPECT_EQ(view->taken, 1);
  quit->setEnabled(false);
  EXPECT_TRUE(press("q", NSEventModifierFlagCommand).empty()) << "a disabled item";
}

TEST_F(MainMenuStandIn, TheKeyWindowDrawsTheStripWithTheVisibleTitles) {
  auto bar = Bar({"Corvalink", "Meeting", "Share", "Hidden"});
  bar->itemAtIndex(3)->setHidden(true);
  NSApplication::shared()->setMainMenu(bar);
  auto other = NSWindow::make(NSMakeRect(0, 0, 400, 200));
  other->setBackgroundColor(NSColor::whiteColor());
  window->setBackgroundColor(NSColor::whiteColor());
  window->makeKeyAndOrderFront();
  const auto titles = MenuBarStrip::titles();
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_EQ(titles[0].text, "Corvalink");
  EXPECT_EQ(titles[2].text, "Share");
  EXPECT_LT(titles[0].rect.maxX(), titles[1].rect.minX());
  // Dark pixels of a rectangle of the picture.
  auto inked = [](cairo_surface_t* surface, NSRect r) {
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int n = 0;
    for (int y = int(r.minY()); y < int(r.maxY()); ++y)
      for (int x = int(r.minX()); x < int(r.maxX()); ++x) {
        const uint32_t pixel = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
        n += (pixel & 0xFF) < 0x80;
      }
    return n;
  };
  cairo_surface_t* key = Renderer::renderWindow(*window);
  for (const auto& title : titles) EXPECT_GT(inked(key, title.rect), 5) << title.text;
  cairo_surface_destroy(key);
  // A window that is not key shows no strip where the titles would be.
  cairo_surface_t* plain = Renderer::renderWindow(*other);
  EXPECT_EQ(inked(plain, titles[0].rect), 0);
  cairo_surface_destroy(plain);
  other->close();
}

TEST_F(MainMenuStandIn, TheStripEndsBeforeAButtonOfContentUnderTheBar) {
  NSApplication::shared()->setMainMenu(Bar({"Corvalink", "Meeting", "Share", "Layout", "Window", "Help"}));
  // As the login window: its content runs under the bar and a pane's back button sits in
  // the bar's row, 260 from the left.
  auto under = NSWindow::make(NSMakeRect(0, 0, 640, 370), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                                              NSWindowStyleMaskFullSizeContentView);
  const double h = under->frame().size.height;
  auto back = NSButton::make(NSMakeRect(260, h - 29, 64, 28));
  under->contentView()->addSubview(back);
  under->makeKeyAndOrderFront();
  auto titles = MenuBarStrip::titles(*under);
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles[0].text, "Corvalink");
  EXPECT_LE(titles.back().rect.maxX(), 260) << titles.back().text << " lies over the back button";
  const size_t shortened = titles.size();
  EXPECT_LT(shortened, 6u);
  // Hidden, the button leaves the row to the strip.
  back->setHidden(true);
  titles = MenuBarStrip::titles(*under);
  EXPECT_EQ(titles.size(), 6u);
  EXPECT_GT(titles.back().rect.maxX(), 260);
  under->close();
}

TEST_F(MainMenuStandIn, ButtonsInTheBarItselfEndTheStripAndASheetShowsNone) {
  NSApplication::shared()->setMainMenu(Bar({"Corvalink", "Meeting", "Share", "Layout", "Window", "Help"}));
  // As the home window: its own logo and tab buttons in the bar's row, the first 90 from
  // the left, where no title fits before it.
  auto home = NSWindow::make(NSMakeRect(0, 0, 640, 370), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  auto close = home->standardWindowButton(NSWindowButton::kClose);
  ASSERT_TRUE(close && close->superview());
  auto logo = NSButton::make(NSMakeRect(90, 0, 130, close->superview()->frame().size.height));
  close->superview()->addSubview(logo);
  home->makeKeyAndOrderFront();
  for (const auto& title : MenuBarStrip::titles(*home))
    EXPECT_LE(title.rect.maxX(), 90) << title.text << " lies over the bar's own button";
  logo->setHidden(true);
  EXPECT_EQ(MenuBarStrip::titles(*home).size(), 6u);
  // A sheet hanging from the window is key, and shows no strip over its message.
  auto sheet = NSWindow::make(NSMakeRect(0, 0, 420, 150), NSWindowStyleMaskTitled);
  ASSERT_TRUE(home->beginSheet(sheet));
  ASSERT_TRUE(sheet->isKeyWindow());
  EXPECT_FALSE(MenuBarStrip::showsOn(*sheet));
  EXPECT_TRUE(MenuBarStrip::titles(*sheet).empty());
  home->endSheet(sheet);
  home->close();
}

// An alert shown on its own (the network-lost alert over the home window) is key, and
// its bar shows none of the application's menus, while a plain window of its size does.
TEST_F(MainMenuStandIn, AnAlertsWindowShowsNoStrip) {
  NSApplication::shared()->setMainMenu(Bar({"Corvalink", "Meeting", "Share", "Layout", "Window", "Help"}));
  auto alert = NSAlert::make();
  alert->addButtonWithTitle("OK");
  alert->setInformativeText("The network is down.");
  alert->beginSheetModalForWindow(nullptr, nullptr);
  auto panel = alert->window();
  ASSERT_TRUE(panel->isKeyWindow());
  ASSERT_GT(panel->titlebarHeight(), 0);
  EXPECT_FALSE(MenuBarStrip::showsOn(*panel));
  EXPECT_TRUE(MenuBarStrip::titles(*panel).empty());
  EXPECT_TRUE(MenuBarStrip::titles().empty()) << "the key window's titles";
  // A plain window of the alert's size, key, shows them.
  auto plain = NSWindow::make(NSMakeRect(0, 0, panel->frame().size.width, panel->frame().size.height),
                              NSWindowStyleMaskTitled);
  plain->makeKeyAndOrderFront();
  EXPECT_TRUE(MenuBarStrip::showsOn(*plain));
  EXPECT_GE(MenuBarStrip::titles(*plain).size(), 3u);
  plain->close();
  alert->window()->close();
  NSRunLoop::runUntilIdle();
}

}  // namespace
