// Events Xlib has already read off the connection (during another call's round trip)
// wait in its own queue, where the descriptor shows nothing: the main loop must still
// hand them to the window before it sleeps.
#include <gtest/gtest.h>

#include <memory>

#include "platform/appkit/NSPasteboard.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/uistandin/LiveDisplayTest.h"

namespace {

class PressCounter : public NSView {
 public:
  using NSView::NSView;
  void mouseDown(const NSEvent&) override { ++presses; }
  int presses = 0;
};

class QueuedEventsLive : public LiveDisplayTest {};

TEST_F(QueuedEventsLive, AnEventXlibHoldsIsHandledWithoutNewInputOnTheConnection) {
  auto window = NSWindow::make(NSMakeRect(100, 100, 200, 100));
  auto counter = std::make_shared<PressCounter>(window->contentView()->bounds());
  window->contentView()->addSubview(counter);
  window->makeKeyAndOrderFront();
  display->attach(window);
  display->startPumping();
  const Window id = display->windowId(*window);
  ASSERT_NE(id, 0u);
  // Shown, and what showing it brought handled.
  NSRunLoop::runUntil([] { return false; }, 300);
  ASSERT_EQ(counter->presses, 0);
  // A press sent to the window, in the server's queue for our connection...
  XEvent press{};
  press.xbutton.type = ButtonPress;
  press.xbutton.window = id;
  press.xbutton.root = DefaultRootWindow(probe);
  press.xbutton.x = 100;
  press.xbutton.y = 80;  // below any title bar
  press.xbutton.button = Button1;
  press.xbutton.same_screen = True;
  XSendEvent(probe, id, False, 0, &press);
  XSync(probe, False);
  // ...read off the socket into Xlib's queue by a round trip of ours (the clipboard's
  // owner asked for): nothing more will arrive on the descriptor.
  (void)NSPasteboard::generalPasteboard().stringForType();
  EXPECT_TRUE(NSRunLoop::runUntil([&] { return counter->presses > 0; }, 1000));
  EXPECT_EQ(counter->presses, 1);
}

}  // namespace
