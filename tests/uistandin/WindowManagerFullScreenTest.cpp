// Full screen and miniaturising of a live window when a window manager runs on the
// display (openbox on an Xvfb of the test's own): both go through the manager, read back
// with xprop; and a display whose manager is gone or does no full screen, where the
// window does both itself as without one.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/X11Backend.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XvfbServer.h"

namespace {

// The delegate's calls land in one vector in the order they arrive, so a test can wait for an
// event and also check what came first and last. The two "did" entries carry the frame's size at
// the moment of the call, which shows whether the frame had already changed by then.
class EventLog final : public NSWindowDelegate {
 public:
  void windowWillEnterFullScreen(NSWindow&) override { events.push_back("willEnter"); }
  void windowDidEnterFullScreen(NSWindow& w) override { events.push_back("didEnter " + Size(w)); }
  void windowWillExitFullScreen(NSWindow&) override { events.push_back("willExit"); }
  void windowDidExitFullScreen(NSWindow& w) override { events.push_back("didExit " + Size(w)); }
  void windowDidFailToEnterFullScreen(NSWindow&) override { events.push_back("failEnter"); }
  // Fractions are cut off, not rounded: a frame of 400 by 328 gives "400x328".
  static std::string Size(const NSWindow& w) {
    return std::to_string(int(w.frame().size.width)) + "x" + std::to_string(int(w.frame().size.height));
  }
  // The search is pinned to index 0, so "didEnter" finds "didEnter 1600x1000" whatever size
  // follows, but not text further inside an entry.
  bool saw(const std::string& prefix) const {
    for (const auto& e : events)
      if (e.rfind(prefix, 0) == 0) return true;
    return false;
  }
  std::vector<std::string> events;
};

// Two connections look at the same X server: `display` belongs to the window under test, `probe`
// is a plain Xlib client that sees what any other client would. A check through `probe` or xprop
// therefore tests the server's state, not the window's own idea of it.
class LiveWindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb.display().empty());
    // The same size as the Xvfb screen below, so the full screen frame and the X window's size can
    // both be compared with 1600 by 1000.
    NSScreen::setHeadlessSize({1600, 1000});
    probe = XOpenDisplay(xvfb.display().c_str());
    ASSERT_TRUE(probe);
  }
  // The window is closed and released while its connection still exists, and the connection goes
  // before the probe. The null checks matter because this also runs when SetUp stopped early. The
  // headless size is set through a static call, so it is put back for the tests that follow.
  void TearDown() override {
    if (window) window->close();
    window.reset();
    display.reset();
    if (probe) XCloseDisplay(probe);
    NSScreen::setHeadlessSize({0, 0});
  }

  // May run more than once in a test, provided the previous window and display were released
  // first. A failed assertion here returns from this function alone, not from the test that called
  // it.
  void OpenWindow() {
    display = X11Display::open(xvfb.display());
    ASSERT_TRUE(display);
    window = NSWindow::make(NSMakeRect(200, 150, 400, 300), NSWindowStyleMaskTitled | NSWindowStyleMaskResizable |
                                                                 NSWindowStyleMaskMiniaturizable);
    window->setDelegate(log);
    display->attach(window);
    window->makeKeyAndOrderFront();
    // Read after the window was attached and shown; the probe and xprop address the window by this
    // id.
    id = display->windowId(*window);
  }

  // Reads the display and runs the main loop until `done`, for at most ten seconds.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tried before the deadline, so one that already holds returns true without
    // handling any event.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // Events from the display come first, then the work they queued on the main loop, so one
      // round can carry a change from the server through to the delegate.
      display->pumpEvents();
      NSRunLoop::runUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // Pumps for a while: what the display still has to say arrives.
  void Settle(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      display->pumpEvents();
      NSRunLoop::runUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // xprop's account of one property of the window.
  std::string Xprop(const std::string& property) {
    // Room enough for "0x", 16 digits of a 64-bit id and the closing zero, 19 characters in all.
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(id));
    const std::string out = dir / "xprop.log";
    // Without this a run of xprop that wrote nothing could be mistaken for the answer of the run
    // before.
    unlink(out.c_str());
    // DISPLAY is set through env for the child alone, so xprop asks the test's Xvfb and the test's
    // own environment stays unchanged.
    testsupport::ChildProcess child({"env", "DISPLAY=" + xvfb.display(), "xprop", "-id", hex, property}, out);
    child.Wait(10000);
    return testsupport::ReadFile(out);
  }
  bool XpropSays(const std::string& property, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Each try starts a new xprop, and the pause between tries pumps events, because the window
    // may have to answer the manager before the property changes. At least one reading is made
    // before the deadline counts.
    while (Xprop(property).find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Settle(50);
    }
    return true;
  }

  // The X window's size as the display has it.
  std::string XSize() {
    XWindowAttributes a{};
    XGetWindowAttributes(probe, id, &a);
    return std::to_string(a.width) + "x" + std::to_string(a.height);
  }
  bool Full() const { return (window->styleMask() & NSWindowStyleMaskFullScreen) != 0; }

  // Declared first and so destroyed last: the server outlives the members below that hold a
  // connection to it.
  testsupport::XvfbServer xvfb{"1600x1000x24"};
  testsupport::TempDir dir;
  Display* probe = nullptr;
  std::shared_ptr<X11Display> display;
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
  Window id = 0;
};

class FullScreenWithWindowManager : public LiveWindowManagerTest {
 protected:
  void SetUp() override {
    LiveWindowManagerTest::SetUp();
    // An assertion that fails in the base SetUp leaves that function alone, so this one has to
    // stop by itself before it uses a display that may be missing.
    if (HasFatalFailure()) return;
    // The manager has to run before the window is mapped, so that it takes the window over from
    // the start.
    wm = testsupport::StartOpenbox(xvfb.display(), dir / "openbox.log");
    ASSERT_TRUE(wm) << "openbox did not start";
    OpenWindow();
    // WM_STATE is written by the window manager, not by the window, so "Normal" shows that openbox
    // has adopted it.
    ASSERT_TRUE(XpropSays("WM_STATE", "Normal")) << Xprop("WM_STATE");
    Settle(300);  // openbox's placing of the window has reached the frame
  }
  // The base closes the window while openbox still runs; the manager ends afterwards, with the
  // Xvfb still up.
  void TearDown() override {
    LiveWindowManagerTest::TearDown();
    wm.reset();
  }
  std::unique_ptr<testsupport::ChildProcess> wm;
};

TEST_F(FullScreenWithWindowManager, TheManagerCoversTheScreenAndTheSecondToggleRestoresTheFrame) {
  // Taken after SetUp has let openbox place the window, so the comparison at the end is with the
  // placed frame and not with the one asked for.
  const NSRect before = window->frame();
  const std::string beforeSize = XSize();
  window->toggleFullScreen();
  ASSERT_TRUE(PumpUntil([&] { return log->saw("didEnter"); })) << "the manager never applied full screen";
  EXPECT_TRUE(Full());
  EXPECT_TRUE(XpropSays("_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN")) << Xprop("_NET_WM_STATE");
  // The manager's state change and its resize reach the client as separate events, so the frame is
  // waited for instead of being read once after didEnter.
  EXPECT_TRUE(PumpUntil([&] { return window->frame() == NSMakeRect(0, 0, 1600, 1000); }))
      << EventLog::Size(*window) << " at " << window->frame().origin.x << "," << window->frame().origin.y;
  EXPECT_EQ(XSize(), "1600x1000");

  window->toggleFullScreen();
  ASSERT_TRUE(PumpUntil([&] { return log->saw("didExit"); })) << "the manager never took full screen away";
  EXPECT_FALSE(Full());
  EXPECT_EQ(Xprop("_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN"), std::string::npos) << Xprop("_NET_WM_STATE");
  Settle(300);
  EXPECT_EQ(window->frame(), before) << EventLog::Size(*window) << " at " << window->frame().origin.x << ","
                                     << window->frame().origin.y;
  EXPECT_EQ(XSize(), beforeSize);
  // Will and did for both toggles make four entries. The test has to stop on an empty log, since
  // front() and back() need an element.
  ASSERT_GE(log->events.size(), 4u);
  EXPECT_EQ(log->events.front(), "willEnter");
  // The window was made from a rectangle of 400 by 300 and its frame is 28 higher, so the event
  // has to come after the frame went back, not while it is still 1600x1000.
  EXPECT_EQ(log->events.back(), "didExit 400x328");
}

TEST_F(FullScreenWithWindowManager, MiniaturisingIconifiesAndDeminiaturisingBringsItBackWithTheNotification) {
  int notified = 0;
  // The block refers to the local counter, so the observer is removed before the test returns.
  auto observer = NSNotificationCenter::defaultCenter().addObserverForName(
      "NSWindowDidDeminiaturizeNotification", nullptr, nullptr, [&](const NSNotification&) { ++notified; });
  window->performAction("performMiniaturize:", nullptr);
  // The window's own flags change within the call and are read at once. WM_STATE changes in
  // openbox's process and has to be waited for.
  EXPECT_TRUE(window->isMiniaturized());
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(XpropSays("WM_STATE", "Iconic")) << Xprop("WM_STATE");
  window->deminiaturize();
  EXPECT_FALSE(window->isMiniaturized());
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(XpropSays("WM_STATE", "Normal")) << Xprop("WM_STATE");
  // Counted after the wait for "Normal" has pumped events, so a second notification set off by the
  // manager mapping the window would show up here.
  EXPECT_EQ(notified, 1);
  NSNotificationCenter::defaultCenter().removeObserver(observer.get());
}

// What the root window says of a window manager that is not there to do full screen.
enum class Manager { kNone, kGone, kWithoutFullScreen, kSilent };

class FullScreenWithoutWorkingWindowManager : public LiveWindowManagerTest {
 protected:
  // Writes the root properties by which a manager announces itself: a check window that names
  // itself and is named by the root, and the list of supported features. No process stands behind
  // them, so kSilent claims full screen and then answers nothing.
  void Pretend(Manager manager) {
    const Window root = DefaultRootWindow(probe);
    auto name = [&](Window on, Window named) {
      // Xlib takes data of format 32 as an array of longs, which is what Window and Atom are, so
      // their address can be passed directly.
      XChangeProperty(probe, on, XInternAtom(probe, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 32,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(&named), 1);
    };
    Atom supported = XInternAtom(probe, "_NET_WM_STATE_FULLSCREEN", False);
    // kNone writes nothing but also removes nothing: it describes a bare display only while no
    // other case has run on it.
    if (manager != Manager::kNone) {
      const Window check = XCreateSimpleWindow(probe, root, 0, 0, 1, 1, 0, 0, 0);
      name(check, check);
      name(root, check);
      // The root still holds the id after this, so the property exists but the window it names
      // cannot be looked up.
      if (manager == Manager::kGone) XDestroyWindow(probe, check);
      if (manager == Manager::kWithoutFullScreen) supported = XInternAtom(probe, "_NET_WM_STATE", False);
      XChangeProperty(probe, root, XInternAtom(probe, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&supported), 1);
    }
    // Waits until the server has carried out the changes, so a connection opened next finds them.
    XSync(probe, False);
  }
};

TEST_F(FullScreenWithoutWorkingWindowManager, TheWindowCoversTheScreenAndLeavesTheScreenItself) {
  struct Case {
    const char* name;
    Manager manager;
    bool unmapsOnMiniaturise;  // a manager that runs iconifies instead
  };
  // The order counts, because the properties stay on the root from one case to the next: the case
  // without a check window comes first, and the later ones replace what they find.
  const Case cases[] = {
      {"no check window", Manager::kNone, true},
      {"the check names a window that is gone", Manager::kGone, true},
      {"a manager without full screen", Manager::kWithoutFullScreen, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pretend(c.manager);
    // A "didEnter" left from the case before would end the next wait at once.
    log->events.clear();
    OpenWindow();
    Settle(100);
    const NSRect before = window->frame();
    window->toggleFullScreen();
    ASSERT_TRUE(PumpUntil([&] { return log->saw("didEnter"); })) << "full screen waited for a manager";
    // Without a manager the window sets its own frame, so this is read directly, while the size on
    // the server is waited for.
    EXPECT_EQ(window->frame(), NSMakeRect(0, 0, 1600, 1000));
    EXPECT_TRUE(PumpUntil([&] { return XSize() == "1600x1000"; })) << XSize();
    window->toggleFullScreen();
    ASSERT_TRUE(PumpUntil([&] { return log->saw("didExit"); }));
    EXPECT_EQ(window->frame(), before);
    // In the third case the announced manager has no process behind it, so nobody would unmap the
    // window and there is nothing to wait for.
    if (c.unmapsOnMiniaturise) {
      window->miniaturize();
      EXPECT_TRUE(PumpUntil([&] {
        XWindowAttributes a{};
        XGetWindowAttributes(probe, id, &a);
        return a.map_state == IsUnmapped;
      })) << "the window waited for a manager to iconify it";
    }
    // The window goes before its display, as in TearDown, and both go before OpenWindow replaces
    // them in the next case.
    window->close();
    window.reset();
    display.reset();
  }
}

// A manager that says it does full screen but never applies it: the toggle fails after a
// while instead of leaving the window in its transition for ever.
TEST_F(FullScreenWithoutWorkingWindowManager, AManagerThatNeverAnswersFailsTheToggle) {
  Pretend(Manager::kSilent);
  OpenWindow();
  Settle(100);
  const NSRect before = window->frame();
  window->toggleFullScreen();
  // Real time passes and events are pumped, so the transition is seen to last beyond the toggle
  // call itself.
  Settle(200);
  EXPECT_TRUE(window->isInFullScreenTransition());
  NSRunLoop::advance(3000);  // the program's clock (virtual here) past the manager's time
  ASSERT_TRUE(PumpUntil([&] { return log->saw("failEnter"); })) << "the window stayed in its transition";
  EXPECT_FALSE(window->isInFullScreenTransition());
  EXPECT_FALSE(Full());
  EXPECT_EQ(window->frame(), before);
  EXPECT_FALSE(log->saw("didEnter"));
  // A failed toggle has to clear its state completely. If something of it stayed behind, this call
  // would be ignored and no transition would begin.
  window->toggleFullScreen();
  EXPECT_TRUE(window->isInFullScreenTransition()) << "a new toggle is taken";
}

}  // namespace
