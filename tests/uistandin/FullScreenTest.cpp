// Full screen of a window, asynchronous as the platform's: the will-event at the toggle,
// the did- or fail-event when the test ends the transition, the style bit and the frame
// on the screen and back; and Escape's key code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSWindow.h"

namespace {

// Keeps the delegate calls as text in the order they arrive. The did-events and the resize add the
// window's size at that moment, so a comparison also shows that the frame had already changed when
// the event was sent.
class EventLog final : public NSWindowDelegate {
 public:
  void windowWillEnterFullScreen(NSWindow&) override { events.push_back("willEnter"); }
  void windowDidEnterFullScreen(NSWindow& w) override { events.push_back("didEnter " + Size(w)); }
  void windowDidFailToEnterFullScreen(NSWindow&) override { events.push_back("failEnter"); }
  void windowWillExitFullScreen(NSWindow&) override { events.push_back("willExit"); }
  void windowDidExitFullScreen(NSWindow& w) override { events.push_back("didExit " + Size(w)); }
  void windowDidFailToExitFullScreen(NSWindow&) override { events.push_back("failExit"); }
  void windowDidResize(NSWindow& w) override { events.push_back("resize " + Size(w)); }
  static std::string Size(const NSWindow& w) {
    return std::to_string(int(w.frame().size.width)) + "x" + std::to_string(int(w.frame().size.height));
  }
  std::vector<std::string> events;
};

// The window and the log are member initialisers, so they exist before SetUp runs, and GoogleTest
// builds a new fixture for each test.
class FullScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // Gives the screen a known size, which is what a full screen window's frame is compared with.
    NSScreen::setHeadlessSize({1600, 1000});
    window->setDelegate(log);
  }
  // The size is set through a static call and would otherwise carry over into later tests.
  void TearDown() override { NSScreen::setHeadlessSize({0, 0}); }
  bool Full() const { return (window->styleMask() & NSWindowStyleMaskFullScreen) != 0; }

  // The rectangle describes the content. The frame adds the title bar, which is why the log shows
  // 800x628 for a content height of 600.
  std::shared_ptr<NSWindow> window =
      NSWindow::make(NSMakeRect(100, 50, 800, 600), NSWindowStyleMaskTitled | NSWindowStyleMaskResizable);
  std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
};

TEST_F(FullScreen, EnteringAndLeavingRunThroughTheirEventsAndRestoreTheFrame) {
  const NSRect before = window->frame();
  window->toggleFullScreen();
  EXPECT_TRUE(window->isInFullScreenTransition());
  EXPECT_FALSE(Full()) << "the bit comes with the end of the transition";
  window->toggleFullScreen();  // ignored while one runs
  // The transition stays open until the test ends it, which lets the checks above look at the
  // state in between.
  window->completeFullScreenTransition();
  EXPECT_TRUE(Full());
  EXPECT_EQ(window->frame(), NSMakeRect(0, 0, 1600, 1000));
  window->toggleFullScreen();
  window->completeFullScreenTransition();
  EXPECT_FALSE(Full());
  EXPECT_EQ(window->frame(), before);
  // The exact list also proves that the second toggle was ignored, since it would have added
  // another will-event. Each did-event comes before its resize.
  EXPECT_EQ(log->events, (std::vector<std::string>{"willEnter", "didEnter 1600x1000", "resize 1600x1000", "willExit",
                                                    "didExit 800x628", "resize 800x628"}));
  window->completeFullScreenTransition();  // none under way
  EXPECT_EQ(log->events.size(), 6u);
}

// Fails a transition in each direction. A failed entry leaves the window free to toggle again, and
// a failed exit leaves it in full screen.
TEST_F(FullScreen, AFailedTransitionLeavesTheWindowAsItWas) {
  const NSRect before = window->frame();
  window->toggleFullScreen();
  window->failFullScreenTransition();
  EXPECT_FALSE(Full());
  EXPECT_FALSE(window->isInFullScreenTransition());
  EXPECT_EQ(window->frame(), before);
  window->toggleFullScreen();
  window->completeFullScreenTransition();
  window->toggleFullScreen();
  window->failFullScreenTransition();
  EXPECT_TRUE(Full());
  // Neither failure is followed by a resize, as the frame did not change.
  EXPECT_EQ(log->events, (std::vector<std::string>{"willEnter", "failEnter", "willEnter", "didEnter 1600x1000",
                                                    "resize 1600x1000", "willExit", "failExit"}));
}

TEST_F(FullScreen, EscapeHasKeyCode53AndOtherKeysNone) {
  struct Row {
    std::string characters, ignoring;
    uint16_t code;
  };
  // Escape is recognised from the characters alone, even when the text ignoring modifiers is
  // empty. Return is among the keys that report 0.
  for (const Row& row : std::vector<Row>{{"\x1b", "\x1b", 53}, {"\x1b", "", 53}, {"a", "a", 0}, {"\r", "\r", 0}}) {
    SCOPED_TRACE(row.characters);
    auto key = NSEvent::keyEvent(NSEventType::kKeyDown, 0, row.characters, row.ignoring, window);
    EXPECT_EQ(key->keyCode(), row.code);
  }
}

// A control sending the window's standard actions by name, as a menu entry or a
// controller does: each one acts, and an unknown one is reported as not handled.
TEST_F(FullScreen, TheStandardActionsByNameActOnTheWindow) {
  // The last row differs from the first only in a lower-case s, so action names must match in case
  // too.
  struct Row {
    const char* action;
    bool handled, transition, miniaturised;
  } const rows[] = {
      {"toggleFullScreen:", true, true, false},
      {"performMiniaturize:", true, false, true},
      {"toggleFullscreen:", false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    // A window of its own for each row, so a transition or miniaturising from one row cannot show
    // up in the next.
    auto w = NSWindow::make(NSMakeRect(100, 50, 800, 600), NSWindowStyleMaskTitled | NSWindowStyleMaskResizable);
    EXPECT_EQ(w->performAction(row.action, nullptr), row.handled);
    EXPECT_EQ(w->isInFullScreenTransition(), row.transition);
    EXPECT_EQ(w->isMiniaturized(), row.miniaturised);
    // Does nothing in the rows that started no transition, so the full screen bit must end up
    // equal to that column.
    w->completeFullScreenTransition();
    EXPECT_EQ((w->styleMask() & NSWindowStyleMaskFullScreen) != 0, row.transition);
  }
}

}  // namespace
