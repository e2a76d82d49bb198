// A base view controller shown as a modal window by another controller: who presents it
// while it runs, every way the run ends, a second modal on top of the first, and the
// same controller asked to show twice.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSScreen.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/foundation/windows/BLWindow.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/foundation/windows/WindowAdditions.h"

namespace {

// Upper bound on the ticks: a modal run that nothing ends finds the queue empty after this many
// instead of being fed for ever.
constexpr int kPresentBusyTicks = 200;

// Keeps the main queue busy, so that the modal loop on the virtual clock returns early
// only when something ends it; `at` runs the actions of their tick.
struct PresentTicker {
  int ticks = 0;
  // Pairs of a tick number and its action. Fill it before start: tick() walks the list while
  // actions run, even in nested loops, so an action must not add to it.
  std::vector<std::pair<int, std::function<void()>>> at;
  // Ticks still queued when the ticker goes do nothing.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  ~PresentTicker() { *alive = false; }
  void start() { post(); }
  void post() {
    // The lambda holds its own share of the flag, which therefore outlives the ticker. It touches
    // the ticker only while the flag is still true.
    NSRunLoop::post([this, alive = alive] {
      if (*alive) tick();
    });
  }
  void tick() {
    // Taken first: an action may run a nested loop that ticks on meanwhile.
    const int now = ++ticks;
    // The next tick is queued before the actions run. An action that opens a second modal blocks
    // inside this call, and its loop would otherwise get no ticks.
    if (now < kPresentBusyTicks) post();
    for (auto& [when, action] : at)
      if (when == now) action();
  }
};

class PresentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    NSScreen::setHeadlessSize({1280, 800});
    KQCommonString::instance().onLanguage("en");
  }
  // Lets timers and queued blocks left by a test run out on the virtual clock, so that none fires
  // during the next test.
  void TearDown() override {
    NSRunLoop::advance(1000);
    NSRunLoop::runUntilIdle();
    NSScreen::setHeadlessSize({});
  }
};

using ModalPresentationTest = PresentFixture;

TEST_F(ModalPresentationTest, EveryWayOfEndingTheRunDismissesTheControllerAndClosesItsWindow) {
  struct Case {
    const char* name;
    std::function<void(BLViewController& shown)> end;
    long code;
  };
  // The expected code tells two groups apart: going back and a plain stopModal end the run with
  // Stop, while Cancel and the window's close button end it with Abort.
  const Case cases[] = {
      {"Back", [](BLViewController& shown) { shown.backBtn()->performClick(); }, NSApplication::kModalResponseStop},
      {"popViewController", [](BLViewController& shown) { popViewController(shown); },
       NSApplication::kModalResponseStop},
      {"bl_windowBack", [](BLViewController& shown) { bl_windowBack(shown); }, NSApplication::kModalResponseStop},
      {"stopModal", [](BLViewController&) { NSApplication::shared()->stopModal(); },
       NSApplication::kModalResponseStop},
      {"Cancel", [](BLViewController& shown) { shown.cancelBtn()->performClick(); },
       NSApplication::kModalResponseAbort},
      {"the close button", [](BLViewController& shown) { closeButton(*bl_window(shown))->performClick(); },
       NSApplication::kModalResponseAbort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new pair of controllers, so nothing left by one ending can help the next to
    // pass.
    auto target = bl_initWithWindow<BLViewController>();
    bl_showWindow(*target);
    auto shown = bl_initWithWindow<BLViewController>();
    auto window = bl_window(*shown);
    PresentTicker ticker;
    // Runs inside the modal loop, the only time the presentation can be seen. The captured locals
    // stay valid because the ticker is declared after them and is destroyed first.
    ticker.at.push_back({2, [&] {
      EXPECT_EQ(shown->presentingViewController(), target);
      EXPECT_EQ(target->presentedViewControllers(), std::vector<std::shared_ptr<NSViewController>>{shown});
      EXPECT_EQ(NSApplication::shared()->modalWindow(), window);
      EXPECT_TRUE(window->isVisible());
      EXPECT_EQ(shown->willAppearCount(), 1u);
      EXPECT_TRUE(shown->backBtn()->superview());  // a presented controller offers Back
      c.end(*shown);
    }});
    ticker.start();
    EXPECT_EQ(bl_showModalWithTarget(*shown, target), c.code);
    // Tick 3 was already queued when the run was ended in tick 2, so a count of 2 shows that the
    // loop returned at once.
    EXPECT_EQ(ticker.ticks, 2);
    EXPECT_EQ(shown->presentingViewController(), nullptr);
    EXPECT_TRUE(target->presentedViewControllers().empty());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(NSApplication::shared()->modalWindow(), nullptr);
    // Only the shown controller's window closes; the presenter's stays on screen.
    EXPECT_TRUE(bl_window(*target)->isVisible());
  }
}

TEST_F(ModalPresentationTest, ASecondModalRunsOnTopAndTheFirstGoesOnWhenItEnds) {
  auto home = bl_initWithWindow<BLViewController>();
  auto first = bl_initWithWindow<BLViewController>();
  auto second = bl_initWithWindow<BLViewController>();
  std::vector<std::string> steps;
  PresentTicker ticker;
  ticker.at.push_back({2, [&] {
    // The first one asks to show itself again while it runs: refused at once.
    EXPECT_EQ(bl_showModalWithTarget(*first, home), NSApplication::kModalResponseAbort);
    EXPECT_EQ(first->presentingViewController(), home);
    // Blocks within the action of tick 2 while the inner loop runs ticks 3 and 4. Tick 4 ends the
    // second modal, and only then does control come back here, with the first window modal again.
    const long code = bl_showModalWithTarget(*second, first);
    steps.push_back("second " + std::to_string(code) + " at " + std::to_string(ticker.ticks));
    EXPECT_EQ(NSApplication::shared()->modalWindow(), bl_window(*first));
    EXPECT_TRUE(bl_window(*first)->isVisible());
  }});
  ticker.at.push_back({4, [&] {
    EXPECT_EQ(NSApplication::shared()->modalWindow(), bl_window(*second));
    second->backBtn()->performClick();
  }});
  // By tick 6 the second run has ended, so this Back ends the outer run.
  ticker.at.push_back({6, [&] { first->backBtn()->performClick(); }});
  ticker.start();
  const long code = bl_showModalWithTarget(*first, home);
  steps.push_back("first " + std::to_string(code) + " at " + std::to_string(ticker.ticks));
  // The order matters as well as the numbers: the inner run must return at tick 4, before the
  // outer one does at tick 6.
  const std::vector<std::string> want = {
      "second " + std::to_string(NSApplication::kModalResponseStop) + " at 4",
      "first " + std::to_string(NSApplication::kModalResponseStop) + " at 6",
  };
  EXPECT_EQ(steps, want);
  EXPECT_EQ(NSApplication::shared()->modalWindow(), nullptr);
}

TEST_F(ModalPresentationTest, AControllerWithoutAWindowGetsOneAndTheRunNeedsATarget) {
  auto target = bl_initWithWindow<BLViewController>();
  // Made without a window, unlike the controllers from bl_initWithWindow.
  auto shown = BLViewController::create<BLViewController>();
  // Without a target the call is refused at once, which is why no ticker is needed yet, and it
  // must not create a window on the way.
  EXPECT_EQ(bl_showModalWithTarget(*shown, nullptr), NSApplication::kModalResponseAbort);
  EXPECT_EQ(bl_window(*shown), nullptr);
  PresentTicker ticker;
  ticker.at.push_back({2, [&] {
    // The window now exists because the run with a target made it, and the controller's view has
    // to be inside that same window.
    ASSERT_TRUE(bl_window(*shown));
    EXPECT_EQ(NSApplication::shared()->modalWindow(), bl_window(*shown));
    EXPECT_EQ(shown->view()->window(), bl_window(*shown));
    popViewController(*shown);
  }});
  ticker.start();
  EXPECT_EQ(bl_showModalWithTarget(*shown, target), NSApplication::kModalResponseStop);
  EXPECT_EQ(ticker.ticks, 2);
}

}  // namespace
