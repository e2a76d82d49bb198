// Child windows above their parent (headless and on a live X display), the close
// button asking windowShouldClose:, the zoom button's own target and action, and the
// deminiaturise notification.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/X11Backend.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/uistandin/LiveDisplayTest.h"

namespace {

// Notes each show as "show <title>".
class ShowLog final : public WindowBackend {
 public:
  // The vector is borrowed and shared by several windows' backends, which gives one common order
  // of calls. It has to outlive the windows, so the test declares it before them.
  explicit ShowLog(std::vector<std::string>* log) : m_log(log) {}
  void show(NSWindow& window) override { m_log->push_back("show " + window.title()); }
  void hide(NSWindow& window) override { m_log->push_back("hide " + window.title()); }
  void needsDisplay(NSWindow&) override {}

 private:
  std::vector<std::string>* m_log;
};

// Windows made without a rectangle lie exactly on top of each other; a test that cares about
// position passes its own.
std::shared_ptr<NSWindow> Titled(const std::string& title, NSRect rect = NSMakeRect(100, 100, 200, 120)) {
  auto w = NSWindow::make(rect, NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskResizable |
                                    NSWindowStyleMaskMiniaturizable);
  w->setTitle(title);
  return w;
}

TEST(ChildWindows, ShowingTheParentShowsItsVisibleChildrenAfterIt) {
  std::vector<std::string> log;
  auto parent = Titled("parent"), child = Titled("child"), hidden = Titled("hidden");
  parent->setBackend(std::make_unique<ShowLog>(&log));
  child->setBackend(std::make_unique<ShowLog>(&log));
  // The hidden window gets a log as well, so showing it by mistake would leave a "show hidden"
  // entry instead of passing unnoticed.
  hidden->setBackend(std::make_unique<ShowLog>(&log));
  parent->makeKeyAndOrderFront();
  child->makeKeyAndOrderFront();
  parent->addChildWindow(child, NSWindowOrderingMode::kAbove);
  parent->addChildWindow(hidden, NSWindowOrderingMode::kAbove);
  EXPECT_EQ(child->parentWindow(), parent);
  // Drops the entries from setting up, so that what remains comes from the second ordering front
  // alone.
  log.clear();
  parent->makeKeyAndOrderFront();
  EXPECT_EQ(log, (std::vector<std::string>{"show parent", "show child"}));
  EXPECT_TRUE(parent->isKeyWindow()) << "a child shown again does not take key";
}

TEST(ChildWindows, AChildLeavesItsParentWhenClosedOrMoved) {
  auto parent = Titled("parent"), other = Titled("other"), child = Titled("child");
  parent->addChildWindow(child, NSWindowOrderingMode::kAbove);
  // Adding a child to a second parent takes it from the first; it is not listed under both.
  other->addChildWindow(child, NSWindowOrderingMode::kAbove);
  EXPECT_TRUE(parent->childWindows().empty());
  EXPECT_EQ(child->parentWindow(), other);
  child->close();
  EXPECT_TRUE(other->childWindows().empty());
  EXPECT_EQ(child->parentWindow(), nullptr);
  // Two additions that are refused: a window as its own child, and a child ordered below. The
  // child has no parent at this point, so the empty list is due to the refusals.
  parent->addChildWindow(parent, NSWindowOrderingMode::kAbove);
  parent->addChildWindow(child, NSWindowOrderingMode::kBelow);
  EXPECT_TRUE(parent->childWindows().empty()) << "only children above are kept";
}

// Answers windowShouldClose: as told, counting the questions.
class CloseGate final : public NSWindowDelegate {
 public:
  // The answer starts as false, so a test's first close is refused until it sets `answer`.
  bool windowShouldClose(NSWindow&) override {
    ++asked;
    return answer;
  }
  bool answer = false;
  int asked = 0;
};

TEST(WindowClose, TheCloseButtonAsksTheDelegateAndAProgrammaticCloseDoesNot) {
  auto w = Titled("w");
  auto gate = std::make_shared<CloseGate>();
  w->setDelegate(gate);
  w->makeKeyAndOrderFront();
  w->standardWindowButton(NSWindowButton::kClose)->performClick();
  EXPECT_EQ(gate->asked, 1);
  EXPECT_TRUE(w->isVisible()) << "NO keeps the window";
  gate->answer = true;
  w->standardWindowButton(NSWindowButton::kClose)->performClick();
  EXPECT_FALSE(w->isVisible());
  // Shown again so that close() has a visible window to act on. The count goes 1, 2 and stays 2:
  // both clicks asked, the direct close did not.
  w->makeKeyAndOrderFront();
  w->close();
  EXPECT_EQ(gate->asked, 2);
  EXPECT_FALSE(w->isVisible());
}

class ZoomSink final : public NSResponder {
 public:
  bool performAction(const std::string& action, const Id& sender) override {
    // Other actions are reported as not handled, so the counter stands for the button's custom
    // action alone.
    if (action != "onZoom:") return false;
    ++zooms;
    last = sender;
    return true;
  }
  int zooms = 0;
  Id last;
};

TEST(WindowZoom, TheZoomButtonSendsItsOwnActionToItsOwnTarget) {
  auto w = Titled("w");
  auto sink = std::make_shared<ZoomSink>();
  auto zoom = w->standardWindowButton(NSWindowButton::kZoom);
  zoom->performClick();
  EXPECT_TRUE(w->isZoomed()) << "the standard action zooms the window";
  zoom->setTarget(sink);
  zoom->setAction("onZoom:");
  zoom->performClick();
  EXPECT_EQ(sink->zooms, 1);
  EXPECT_EQ(sink->last, zoom);
  // Zooming is a toggle: had the window's own action run as well, the second click would have
  // turned this back to false.
  EXPECT_TRUE(w->isZoomed()) << "the window's own zoom no longer runs";
}

TEST(WindowMiniaturize, DeminiaturizingPostsTheNotificationWithTheWindowOnce) {
  auto w = Titled("w");
  std::vector<Id> posted;
  auto token = NSNotificationCenter::defaultCenter().addObserverForName(
      "NSWindowDidDeminiaturizeNotification", nullptr, nullptr, [&](const NSNotification& n) { posted.push_back(n.object()); });
  w->makeKeyAndOrderFront();
  // Covers the case with nothing to undo: the call posts no notification for a window that is not
  // miniaturised.
  w->deminiaturize();
  EXPECT_TRUE(posted.empty()) << "a window that was not miniaturised";
  w->miniaturize();
  w->deminiaturize();
  // Removed before the assertion, which may return early and would leave the centre with a block
  // that refers to a dead local vector.
  NSNotificationCenter::defaultCenter().removeObserver(token.get());
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], w);
  EXPECT_TRUE(w->isVisible());
}

// The X windows on the root, bottom to top.
std::vector<Window> Stacking(Display* d) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::vector<Window> out;
  // A failed query gives an empty list. Xlib allocates the array of children, so it is copied out
  // and then released with XFree; it stays null when the root has no children.
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) out.assign(children, children + count);
  if (children) XFree(children);
  return out;
}

// An Xvfb display of the test's own, the windows' connection to it and a second one that
// looks on as another client does.
class ChildWindowsLive : public LiveDisplayTest {};

TEST_F(ChildWindowsLive, AChildStaysAboveItsRaisedParentAndIsTransientForIt) {
  {
    // The inner block ends the windows' lives before the fixture takes down the display they are
    // attached to.
    auto parent = Titled("parent", NSMakeRect(100, 100, 300, 200));
    auto child = Titled("child", NSMakeRect(150, 150, 100, 80));
    display->attach(parent);
    display->attach(child);
    parent->makeKeyAndOrderFront();
    child->makeKeyAndOrderFront();
    parent->addChildWindow(child, NSWindowOrderingMode::kAbove);
    // Raising the parent alone would put it over the child, so this second call is what tests that
    // the child is raised after it.
    parent->makeKeyAndOrderFront();
    XSync(probe, False);
    const Window p = display->windowId(*parent), c = display->windowId(*child);
    const auto order = Stacking(probe);
    const auto pi = std::find(order.begin(), order.end(), p), ci = std::find(order.begin(), order.end(), c);
    // A missing window would give end(), which compares greater than a valid position, so an
    // absent child could pass as being above.
    ASSERT_TRUE(pi != order.end() && ci != order.end());
    // The list runs from bottom to top, so a later position is higher: with the parent at 0 and
    // the child at 1 the check holds.
    EXPECT_GT(ci, pi) << "the child is above its parent";
    Window owner = 0;
    ASSERT_TRUE(XGetTransientForHint(probe, c, &owner));
    EXPECT_EQ(owner, p);
    child->close();
    parent->close();
  }
}

}  // namespace

namespace {

TEST(SheetCompletion, RunsOnceWhenTheSheetEndsOrCloses) {
  auto parent = Titled("parent"), sheet = Titled("sheet", NSMakeRect(0, 0, 100, 60));
  int ended = 0;
  ASSERT_TRUE(parent->beginSheet(sheet, [&] { ++ended; }));
  parent->endSheet(sheet);
  // The second end finds no sheet to end and must not run the completion again.
  parent->endSheet(sheet);
  EXPECT_EQ(ended, 1);
  // The same sheet can begin again after it has ended. This time closing it runs the completion,
  // which takes the count from 1 to 2.
  ASSERT_TRUE(parent->beginSheet(sheet, [&] { ++ended; }));
  sheet->close();
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(parent->attachedSheet(), nullptr);
}

}  // namespace

namespace {

// The window manager's close, as a window manager sends it.
void SendDelete(Display* probe, Window id) {
  // The message has the form window managers use: type WM_PROTOCOLS, format 32, the protocol's
  // atom in the first slot and a time in the second.
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = id;
  ev.xclient.message_type = XInternAtom(probe, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(probe, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // here the windows' own connection.
  XSendEvent(probe, id, False, NoEventMask, &ev);
  // The wait that follows pumps the other connection, so without a flush the request could stay in
  // the probe's buffer.
  XFlush(probe);
}

// Reads the display's events until the delegate was asked, for at most ten seconds.
bool PumpUntilAsked(X11Display& display, const CloseGate& gate, int asked) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // `asked` is the total since the gate was made, not a number of further questions; that is why
  // the second wait passes 2.
  while (gate.asked < asked) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (display.pumpEvents() == 0) std::this_thread::yield();
  }
  return true;
}

TEST_F(ChildWindowsLive, TheWindowManagersCloseAsksTheDelegateLikeTheCloseButton) {
  {
    auto w = Titled("w");
    auto gate = std::make_shared<CloseGate>();
    w->setDelegate(gate);
    display->attach(w);
    w->makeKeyAndOrderFront();
    const Window id = display->windowId(*w);
    SendDelete(probe, id);
    ASSERT_TRUE(PumpUntilAsked(*display, *gate, 1));
    EXPECT_TRUE(w->isVisible()) << "NO keeps the window";
    gate->answer = true;
    SendDelete(probe, id);
    ASSERT_TRUE(PumpUntilAsked(*display, *gate, 2));
    // No further wait is needed: the question is asked inside pumpEvents, and the close follows
    // the answer before that call returns.
    EXPECT_FALSE(w->isVisible());
  }
}

}  // namespace
