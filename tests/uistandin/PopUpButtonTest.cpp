// A pop-up button opened by a press in its window, as a person opens it: the menu shows
// with the selected item highlighted; the item chosen becomes the selected one, shown as
// the title, and the button sends its action once; a cancelled menu, a disabled button
// and an empty menu change nothing and send nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSPopUpButton.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

class PickLog final : public NSResponder {
 public:
  bool performAction(const std::string& action, const Id& sender) override {
    if (action != "picked:") return false;
    ++picks;
    lastSender = sender;
    return true;
  }
  int picks = 0;
  Id lastSender;
};

struct PopUpInWindow {
  PopUpInWindow() {
    window->makeKeyAndOrderFront();
    auto menu = NSMenu::make();
    for (const char* title : {"English", "Deutsch", "Français"}) menu->addItem(NSMenuItem::make(title, ""));
    button->setMenu(menu);
    button->selectItemAtIndex(0);
    button->setTarget(log);
    button->setAction("picked:");
    window->contentView()->addSubview(button);
  }
  // A press and its release on the button's middle, through the window.
  void Press() {
    const NSPoint at{60, 30};
    window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, at, 0, 1, window));
    window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, at, 0, 1, window));
  }
  std::shared_ptr<NSWindow> window = NSWindow::make(NSMakeRect(0, 0, 300, 200), NSWindowStyleMaskBorderless);
  std::shared_ptr<NSPopUpButton> button = NSPopUpButton::make(NSMakeRect(20, 20, 120, 22));
  std::shared_ptr<PickLog> log = std::make_shared<PickLog>();
};

TEST(PopUpButton, APressOpensTheMenuAtTheSelectedItemAndTheChosenItemIsSelectedAndSent) {
  PopUpInWindow p;
  std::shared_ptr<NSMenu> shown;
  NSMenuItemRef highlighted;
  NSRunLoop::post([&] {
    shown = NSMenu::shownContextMenu();
    if (!shown) return;
    highlighted = shown->highlightedItem();
    shown->chooseItemAtIndex(2);
  });
  p.Press();
  ASSERT_EQ(shown, p.button->menu()) << "the press opens the button's own menu";
  EXPECT_EQ(highlighted, p.button->menu()->itemAtIndex(0)) << "at the selected item";
  EXPECT_EQ(p.button->indexOfSelectedItem(), 2);
  EXPECT_EQ(p.button->title(), "Français");
  EXPECT_EQ(p.log->picks, 1);
  EXPECT_EQ(p.log->lastSender, std::static_pointer_cast<NSObject>(p.button));
  EXPECT_FALSE(NSMenu::shownContextMenu());
  EXPECT_FALSE(p.button->isHighlighted());
}

TEST(PopUpButton, ACancelledMenuADisabledButtonAndAnEmptyMenuChangeNothing) {
  const struct {
    const char* what;
    bool enabled, empty;
  } cases[] = {{"cancelled", true, false}, {"disabled", false, false}, {"empty menu", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PopUpInWindow p;
    p.button->setEnabled(c.enabled);
    if (c.empty) p.button->menu()->removeAllItems();
    bool opened = false;
    NSRunLoop::post([&] {
      if (auto menu = NSMenu::shownContextMenu()) {
        opened = true;
        menu->cancelTracking();
      }
    });
    p.Press();
    // Without a pop-up the posted task is still queued: it runs here and finds none.
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(opened, c.enabled && !c.empty);
    EXPECT_EQ(p.log->picks, 0);
    EXPECT_EQ(p.button->indexOfSelectedItem(), c.empty ? -1 : 0);
  }
}

}  // namespace
