// Event sequences through the filter's queue and emulation scenarios, each with the
// virtual clock moved by the test, read back as what reached the view's key and pointer
// functions. The recording view maps a view point (x, y) to the frame point (x, 100 - y).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonvix/WVncMP/vncviewer/EventFilter.h"
#include "Sonvix/WVncMP/vncviewer/ViewerKeys.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/vncviewer/ViewerFakes.h"

namespace vncviewer {
namespace {

using testing::InputCall;
using testing::Key;
using testing::Pointer;
using testing::ProfileWith;
using testing::RecordingView;

ViewerEvent Flags(uint32_t flags, double at) {
  ViewerEvent event;
  event.modifierFlags = flags;
  event.timestamp = at;
  return event;
}

ViewerEvent Mouse(double x, double y, double at) {
  ViewerEvent event;
  event.location = {x, y};
  event.timestamp = at;
  return event;
}

ViewerEvent Keys(std::u16string characters, std::u16string ignoring, double at, uint32_t flags = 0) {
  ViewerEvent event;
  event.characters = std::move(characters);
  event.charactersIgnoringModifiers = std::move(ignoring);
  event.timestamp = at;
  event.modifierFlags = flags;
  return event;
}

Id Int(long long v) { return NSNumber::numberWithInteger(v); }
Id Real(double v) { return NSNumber::numberWithDouble(v); }

class FilterTest : public ::testing::Test {
 protected:
  void Make(const std::vector<std::pair<std::string, Id>>& settings) {
    filter = std::make_unique<EventFilter>(ProfileWith(settings));
    filter->setView(&view);
  }
  void TearDown() override {
    filter.reset();
    NSRunLoop::advance(10000);
  }
  std::string Sent() const { return testing::Describe(view.calls); }
  static std::string Expect(const std::vector<InputCall>& calls) { return testing::Describe(calls); }

  RecordingView view;
  std::unique_ptr<EventFilter> filter;
};

// Button 2 none; button 3 by a click while Control is held (the default profile's).
TEST_F(FilterTest, ControlWithButtonOneClicksButtonThreeAndNothingElse) {
  Make({});
  filter->flagsChanged(Flags(kControlMask, 0.0));
  filter->mouseDown(Mouse(10, 90, 0.1));
  filter->mouseUp(Mouse(10, 90, 0.2));
  filter->flagsChanged(Flags(0, 0.3));
  EXPECT_EQ(Sent(), Expect({Pointer(10, 10, 4), Pointer(10, 10, 0)}));
}

TEST_F(FilterTest, ControlThenAKeySendsBothInOrder) {
  Make({});
  filter->flagsChanged(Flags(kControlMask, 0.0));
  EXPECT_EQ(Sent(), "");
  filter->keyDown(Keys(u"\x01", u"a", 0.1, kControlMask));
  EXPECT_EQ(Sent(), Expect({Key(0xFFE3, true), Key(0x61, true)}));
}

const std::vector<std::pair<std::string, Id>> kMultiTap = {
    {"Button2EmulationScenario", Int(2)},      {"Button3EmulationScenario", Int(0)},
    {"MultiTapModifierForButton2", Int(kCommandMask)}, {"MultiTapCountForButton2", Int(2)},
    {"MultiTapDelayForButton2", Real(0.4)}};

TEST_F(FilterTest, TwoCommandTapsClickButtonTwoAtThePointer) {
  Make(kMultiTap);
  filter->flagsChanged(Flags(kCommandMask, 0.0));
  filter->flagsChanged(Flags(0, 0.1));
  NSRunLoop::advance(200);
  filter->flagsChanged(Flags(kCommandMask, 0.3));
  filter->flagsChanged(Flags(0, 0.4));
  NSRunLoop::advance(1000);
  EXPECT_EQ(Sent(), Expect({Pointer(10, 10, 2), Pointer(10, 10, 0)}));
}

TEST_F(FilterTest, OneCommandTapIsSentWhenTheDelayRunsOut) {
  Make(kMultiTap);
  filter->flagsChanged(Flags(kCommandMask, 0.0));
  NSRunLoop::advance(100);
  filter->flagsChanged(Flags(0, 0.1));
  NSRunLoop::advance(399);
  EXPECT_EQ(Sent(), "");
  NSRunLoop::advance(1);
  EXPECT_EQ(Sent(), Expect({Key(0xFFE9, true), Key(0xFFE9, false)}));
}

const std::vector<std::pair<std::string, Id>> kTapAndClick = {
    {"Button2EmulationScenario", Int(3)},          {"Button3EmulationScenario", Int(0)},
    {"TapAndClickModifierForButton2", Int(kOptionMask)}, {"TapAndClickButtonSpeedForButton2", Real(0.3)},
    {"TapAndClickTimeoutForButton2", Real(5.0)}};

TEST_F(FilterTest, AnOptionTapThenButtonOnePressesButtonTwo) {
  Make(kTapAndClick);
  filter->flagsChanged(Flags(kOptionMask, 0.0));
  filter->flagsChanged(Flags(0, 0.2));
  EXPECT_EQ(view.cursor, "rfbCursor2");
  filter->mouseDown(Mouse(20, 80, 0.3));
  EXPECT_EQ(Sent(), Expect({Pointer(20, 20, 2)}));
  // The release is for the emulated button.
  filter->mouseUp(Mouse(20, 80, 0.4));
  EXPECT_EQ(Sent(), Expect({Pointer(20, 20, 2), Pointer(20, 20, 0)}));
}

TEST_F(FilterTest, AnOptionTapThenEscapeSendsNothing) {
  Make(kTapAndClick);
  filter->flagsChanged(Flags(kOptionMask, 0.0));
  filter->flagsChanged(Flags(0, 0.2));
  filter->keyDown(Keys(u"\x1b", u"\x1b", 0.3));
  NSRunLoop::advance(6000);
  EXPECT_EQ(Sent(), "");
}

TEST_F(FilterTest, AnOptionTapHeldTooLongIsAPlainOption) {
  Make(kTapAndClick);
  filter->flagsChanged(Flags(kOptionMask, 0.0));
  filter->flagsChanged(Flags(0, 0.5));
  EXPECT_EQ(Sent(), Expect({Key(0xFFE7, true), Key(0xFFE7, false)}));
}

TEST_F(FilterTest, AnOptionTapWithoutAClickIsSentAtTheTimeout) {
  Make(kTapAndClick);
  filter->flagsChanged(Flags(kOptionMask, 0.0));
  filter->flagsChanged(Flags(0, 0.2));
  NSRunLoop::advance(4999);
  EXPECT_EQ(Sent(), "");
  NSRunLoop::advance(1);
  EXPECT_EQ(Sent(), Expect({Key(0xFFE7, true), Key(0xFFE7, false)}));
}

TEST_F(FilterTest, AReleaseNeverPressedSendsNothing) {
  Make({});
  filter->keyUp(Keys(u"x", u"x", 0.0));
  filter->mouseUp(Mouse(5, 5, 0.1));
  filter->flagsChanged(Flags(0, 0.2));
  EXPECT_EQ(Sent(), "");
}

TEST_F(FilterTest, MouseMovesAreCoalescedExceptTheFirstAndEveryEleventh) {
  Make({});
  EventFilter::ResetMouseMoveCounter();
  for (int i = 1; i <= 20; ++i) filter->mouseMoved(Mouse(i, 100 - i, 0.001 * i));
  EXPECT_EQ(Sent(), Expect({Pointer(1, 1, 0), Pointer(12, 12, 0)}));
  NSRunLoop::advance(49);
  EXPECT_EQ(view.calls.size(), 2u);
  NSRunLoop::advance(1);
  EXPECT_EQ(Sent(), Expect({Pointer(1, 1, 0), Pointer(12, 12, 0), Pointer(20, 20, 0)}));
}

// A move still waiting for its timer goes out before the key or click that follows it,
// and the timer firing afterwards sends it no second time.
TEST_F(FilterTest, AWaitingMoveGoesOutOnceBeforeTheNextKeyOrClick) {
  Make({});
  EventFilter::ResetMouseMoveCounter();
  filter->mouseMoved(Mouse(1, 99, 0.00));
  filter->mouseMoved(Mouse(2, 98, 0.01));
  filter->keyDown(Keys(u"a", u"a", 0.02));
  filter->mouseMoved(Mouse(3, 97, 0.03));
  filter->mouseDown(Mouse(4, 96, 0.04));
  const std::string expected =
      Expect({Pointer(1, 1, 0), Pointer(2, 2, 0), Key(0x61, true), Pointer(4, 4, 1)});
  EXPECT_EQ(Sent(), expected);
  NSRunLoop::advance(100);
  EXPECT_EQ(Sent(), expected);
}

TEST_F(FilterTest, TheWheelPressesAndReleasesItsButtonAtThePointer) {
  Make({});
  const std::pair<double, int> cases[] = {{0.0, 16}, {-1.0, 16}, {1.0, 8}};
  for (const auto& [delta, button] : cases) {
    view.calls.clear();
    ViewerEvent wheel = Mouse(0, 0, 0);
    wheel.deltaY = delta;
    filter->scrollWheel(wheel);
    EXPECT_EQ(Sent(), Expect({Pointer(10, 10, button), Pointer(10, 10, 0)})) << delta;
  }
}

TEST_F(FilterTest, PastedTextIsTypedWithLineFeedsAsReturn) {
  Make({});
  filter->pasteString(u"a\nb");
  EXPECT_EQ(Sent(), Expect({Key(0x61, true), Key(0x61, false), Key(0xFF0D, true), Key(0xFF0D, false),
                            Key(0x62, true), Key(0x62, false)}));
}

TEST_F(FilterTest, CapsLockUpperCasesTypedKeysButNotPastedText) {
  Make({});
  filter->flagsChanged(Flags(kCapsLockMask, 0.0));
  filter->pasteString(u"a");
  filter->keyDown(Keys(u"A", u"a", 0.1, kCapsLockMask));
  filter->keyUp(Keys(u"A", u"a", 0.2, kCapsLockMask));
  EXPECT_EQ(Sent(), Expect({Key(0xFFE5, true), Key(0x61, true), Key(0x61, false), Key(0x41, true),
                            Key(0x41, false)}));
}

TEST_F(FilterTest, CapsLockTurnedOnWhileAwayIsSentBeforeTheFirstKey) {
  Make({});
  filter->applicationDidBecomeActive();
  filter->keyDown(Keys(u"A", u"a", 0.0, kCapsLockMask));
  filter->keyDown(Keys(u"B", u"b", 0.1, kCapsLockMask));
  EXPECT_EQ(Sent(), Expect({Key(0xFFE5, true), Key(0x41, true), Key(0x42, true)}));
}

TEST_F(FilterTest, GoingAwayReleasesWhatTheServerStillSeesPressed) {
  Make({});
  filter->flagsChanged(Flags(kShiftMask, 0.0));
  filter->keyDown(Keys(u"Q", u"q", 0.1, kShiftMask));
  filter->mouseDown(Mouse(30, 70, 0.2));
  view.calls.clear();
  filter.reset();
  EXPECT_EQ(Sent(), Expect({Pointer(0, 100, 0), Key(0x71, false), Key(0xFFE1, false)}));
}

TEST_F(FilterTest, AnUnsupportedScenarioCountsAsNone) {
  Make({{"Button3EmulationScenario", Int(7)}});
  filter->flagsChanged(Flags(kControlMask, 0.0));
  EXPECT_EQ(Sent(), Expect({Key(0xFFE3, true)}));
}

}  // namespace
}  // namespace vncviewer
