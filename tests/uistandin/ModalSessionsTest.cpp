// Application-modal sessions and sheets of the stand-in: what ends a session, nesting,
// the input a modal window keeps to itself, and sheets that go with their parent.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

// Far above the ticks at which the tests act (2 to 6), so a loop that merely ran dry can't be
// mistaken for one that was ended.
constexpr int kModalBusyTicks = 200;

// Keeps the main queue busy for a while, so that a nested loop on the virtual clock
// only returns early when something ends it; `at` runs the actions of their tick.
struct ModalTicker {
  int ticks = 0;
  std::vector<std::pair<int, std::function<void()>>> at;
  // Ticks still queued when the ticker goes do nothing.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  // The queued lambdas hold their own share of the flag, so they can still read it after the
  // ticker is gone and then leave `this` alone.
  ~ModalTicker() { *alive = false; }
  void start() { post(); }
  void post() {
    NSRunLoop::post([this, alive = alive] {
      if (*alive) tick();
    });
  }
  void tick() {
    // Taken first: an action may run a nested loop that ticks on meanwhile.
    const int now = ++ticks;
    // Queued before the actions run: a nested loop started by an action lives on these ticks and
    // would run dry if the next one were posted afterwards.
    if (now < kModalBusyTicks) post();
    // Nested ticks walk the same list, so it must not change once the ticker runs. Comparing with
    // `now` keeps actions from firing twice: if tick 2 nests a loop up to tick 6, this walk goes
    // on with 2 and skips the entries for 4 and 6.
    for (auto& [when, action] : at)
      if (when == now) action();
  }
};

std::shared_ptr<NSWindow> ModalTitled() {
  return NSWindow::make(NSMakeRect(100, 100, 300, 200), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
}

class ModalHits final : public NSView {
 public:
  using NSView::NSView;
  int presses = 0;
  void mouseDown(const NSEvent&) override { ++presses; }
  void mouseUp(const NSEvent&) override {}
};

// Lets the ticks left over from an ended session run out, so that they don't keep the next test's
// loop busy.
void ModalDrain() {
  NSRunLoop::advance(1000);
  NSRunLoop::runUntilIdle();
}

TEST(ModalSessionTest, EachWayOfEndingASessionReturnsAtOnceWithItsCode) {
  struct Case {
    const char* name;
    std::function<void(const std::shared_ptr<NSWindow>& modal, const std::shared_ptr<NSWindow>& other)> act;
    // False where the act must leave the session alone; the loop then runs until the ticks are
    // used up and the call returns the abort code.
    bool endsIt;
    long code;
  };
  const Case cases[] = {
      {"stopModal", [](auto&, auto&) { NSApplication::shared()->stopModal(); }, true,
       NSApplication::kModalResponseStop},
      {"stopModalWithCode", [](auto&, auto&) { NSApplication::shared()->stopModalWithCode(42); }, true, 42},
      {"the modal window closes", [](auto& modal, auto&) { modal->close(); }, true,
       NSApplication::kModalResponseAbort},
      {"the window is stopped by name", [](auto& modal, auto&) {
         NSApplication::shared()->stopModalForWindow(*modal, 7);
       }, true, 7},
      {"another window closes", [](auto&, auto& other) { other->close(); }, false, NSApplication::kModalResponseAbort},
      {"another window is stopped by name", [](auto&, auto& other) {
         NSApplication::shared()->stopModalForWindow(*other, 7);
       }, false, NSApplication::kModalResponseAbort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto modal = ModalTitled();
    auto other = ModalTitled();
    other->makeKeyAndOrderFront();
    ModalTicker ticker;
    ticker.at.push_back({3, [&] { c.act(modal, other); }});
    ticker.start();
    // start() has only queued the first tick; it runs inside this call's loop, which is how the
    // act happens during the session.
    const long code = NSApplication::shared()->runModalForWindow(modal);
    EXPECT_EQ(code, c.code);
    // Read before ModalDrain, which lets the remaining ticks count on. A count of 3 shows the loop
    // returned without running tick 4, already queued.
    if (c.endsIt) EXPECT_EQ(ticker.ticks, 3);
    else EXPECT_EQ(ticker.ticks, kModalBusyTicks);
    EXPECT_EQ(NSApplication::shared()->modalWindow(), nullptr);
    ModalDrain();
  }
}

TEST(ModalSessionTest, NestedSessionsEndInnermostFirstAndAClosedOuterOneReturnsAfterTheInner) {
  auto outer = ModalTitled();
  auto inner = ModalTitled();
  std::vector<std::string> steps;
  ModalTicker ticker;
  // Runs the inner session from inside a task of the outer one's loop, so the outer call can't
  // return before this action does.
  ticker.at.push_back({2, [&] {
    const long code = NSApplication::shared()->runModalForWindow(inner);
    steps.push_back("inner " + std::to_string(code) + " at " + std::to_string(ticker.ticks));
  }});
  // The outer window closes under the inner session: the inner one keeps running.
  ticker.at.push_back({4, [&] {
    outer->close();
    EXPECT_EQ(NSApplication::shared()->modalWindow(), inner);
  }});
  // stopModal stops the innermost session.
  ticker.at.push_back({6, [&] { NSApplication::shared()->stopModal(); }});
  ticker.start();
  const long code = NSApplication::shared()->runModalForWindow(outer);
  steps.push_back("outer " + std::to_string(code) + " at " + std::to_string(ticker.ticks));
  // The close at tick 4 settles the outer code, but that call is held up until stopModal at 6
  // frees the inner one; it then returns with no tick 7 between.
  const std::vector<std::string> want = {
      "inner " + std::to_string(NSApplication::kModalResponseStop) + " at 6",
      "outer " + std::to_string(NSApplication::kModalResponseAbort) + " at 6",
  };
  EXPECT_EQ(steps, want);
  ModalDrain();
}

TEST(ModalSessionTest, AWindowAlreadyRunningASessionIsRefusedASecondOne) {
  auto modal = ModalTitled();
  long second = 0;
  ModalTicker ticker;
  ticker.at.push_back({2, [&] {
    // Has to return at once: the tick count is still 2 afterwards, and the first session stays the
    // modal one.
    second = NSApplication::shared()->runModalForWindow(modal);
    EXPECT_EQ(ticker.ticks, 2);
    EXPECT_EQ(NSApplication::shared()->modalWindow(), modal);
  }});
  ticker.at.push_back({4, [&] { NSApplication::shared()->stopModal(); }});
  ticker.start();
  EXPECT_EQ(NSApplication::shared()->runModalForWindow(modal), NSApplication::kModalResponseStop);
  EXPECT_EQ(second, NSApplication::kModalResponseAbort);
  EXPECT_EQ(ticker.ticks, 4);
  ModalDrain();
}

TEST(ModalSessionTest, TheWindowsBehindTheModalWindowTakeNoClicksWhileItRuns) {
  struct Target {
    const char* name;
    bool reached;
  };
  auto modal = ModalTitled();
  auto sheet = NSWindow::make(NSMakeRect(0, 0, 120, 60));
  auto other = ModalTitled();
  auto later = NSWindow::make(NSMakeRect(0, 0, 120, 60));  // a pop-over it opens, say
  std::map<std::string, std::pair<std::shared_ptr<NSWindow>, std::shared_ptr<ModalHits>>> windows;
  for (auto [name, w] : {std::pair{"modal", modal}, {"sheet", sheet}, {"other", other}, {"later", later}}) {
    auto hits = std::make_shared<ModalHits>(NSMakeRect(0, 0, 100, 50));
    w->setContentView(hits);
    windows[name] = {w, hits};
  }
  other->makeKeyAndOrderFront();
  const Target targets[] = {{"modal", true}, {"sheet", true}, {"later", true}, {"other", false}};
  ModalTicker ticker;
  ticker.at.push_back({2, [&] {
    // A failed ASSERT leaves just this lambda and skips stopModal below; the session would then
    // last until the ticks run out.
    ASSERT_TRUE(modal->beginSheet(sheet));
    later->makeKeyAndOrderFront();
    // The clicks are all sent before the counts are read, so one delivered to the wrong window
    // shows up there whatever the order.
    for (const auto& t : targets) {
      auto& w = windows[t.name].first;
      for (auto type : {NSEventType::kLeftMouseDown, NSEventType::kLeftMouseUp})
        NSApplication::shared()->sendEvent(*NSEvent::mouseEvent(type, {10, 10}, 0, 1, w));
    }
    for (const auto& t : targets) EXPECT_EQ(windows[t.name].second->presses, t.reached ? 1 : 0) << t.name;
    modal->endSheet(sheet);
    NSApplication::shared()->stopModal();
  }});
  ticker.start();
  NSApplication::shared()->runModalForWindow(modal);
  // Once the session ended, the other window takes clicks again.
  NSApplication::shared()->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {10, 10}, 0, 1, other));
  // One press, not two: the click sent during the session was dropped, not kept for later.
  EXPECT_EQ(windows["other"].second->presses, 1);
  ModalDrain();
}

TEST(SheetTest, ASheetGoesWithItsParentAndAClosedSheetMakesRoomForTheNext) {
  struct Case {
    const char* name;
    bool closeParent;
  };
  for (const Case c : {Case{"the sheet closes", false}, Case{"the parent closes", true}}) {
    SCOPED_TRACE(c.name);
    auto parent = ModalTitled();
    parent->makeKeyAndOrderFront();
    auto sheet = NSWindow::make(NSMakeRect(0, 0, 120, 60));
    ASSERT_TRUE(parent->beginSheet(sheet));
    ASSERT_TRUE(sheet->isVisible());
    // Either close must hide the sheet and clear the link at both ends.
    if (c.closeParent) parent->close();
    else sheet->close();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(parent->attachedSheet(), nullptr);
    EXPECT_EQ(sheet->sheetParent(), nullptr);
    // The parent may just have been closed, so it is shown again before it takes the next sheet.
    parent->makeKeyAndOrderFront();
    auto next = NSWindow::make(NSMakeRect(0, 0, 120, 60));
    EXPECT_TRUE(parent->beginSheet(next));
    parent->endSheet(next);
  }
}

}  // namespace
