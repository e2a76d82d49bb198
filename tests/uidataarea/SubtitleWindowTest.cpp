// The caption window headless: its look, an update replacing the text and colour, the
// caption centred after a resize, and a drag on the caption moving the window.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSString.h"
#include "ui/dataarea/KQSubtitleWindowController.h"

namespace subtitle_window_test {

// Each test runs on fixed text metrics, chosen before it makes a controller because the label's
// width follows its text. Pango is put back afterwards, so later tests in the process don't
// inherit the fixed metrics.
class SubtitleWindow : public ::testing::Test {
 protected:
  void SetUp() override { TextSystem::useFixedMetrics(); }
  void TearDown() override { TextSystem::usePango(); }

  // The caption's centre against the content view's.
  static void ExpectCentred(KQSubtitleWindowController& ctrl) {
    auto content = ctrl.window()->contentView();
    // Layout has to run first: a frame read before it could still belong to the previous text or
    // window size.
    content->layoutSubtreeIfNeeded();
    const NSRect label = ctrl.subtitleLab->frame(), bounds = content->bounds();
    // Half a point is allowed for rounding: a label 101 wide in a view 400 wide may start at 149
    // or 150, which puts its centre at 199.5 or 200.5.
    EXPECT_NEAR(label.origin.x + label.size.width / 2, bounds.size.width / 2, 0.5);
    EXPECT_NEAR(label.origin.y + label.size.height / 2, bounds.size.height / 2, 0.5);
    EXPECT_GT(label.size.width, 0);
  }
};

TEST_F(SubtitleWindow, IsATransparentWindowMovedByItsBackgroundWithTheCaptionCentred) {
  auto ctrl = KQSubtitleWindowController::make();
  auto window = ctrl->window();
  EXPECT_STREQ(KQSubtitleWindowController::windowNibName(), "KQSubtitleWindowController");
  EXPECT_FALSE(window->isOpaque());
  EXPECT_TRUE(window->isMovableByWindowBackground());
  ASSERT_TRUE(ctrl->subtitleLab);
  EXPECT_EQ(ctrl->subtitleLab->stringValue(), "来个字幕");
  EXPECT_TRUE(ctrl->subtitleLab->textColor()->isEqual(NSColor::whiteColor().get()));
  ExpectCentred(*ctrl);
}

TEST_F(SubtitleWindow, ASecondUpdateReplacesTheTextAndColourAndTheCaptionStaysCentred) {
  auto ctrl = KQSubtitleWindowController::make();
  auto red = NSColor::colorWithRGBA(1, 0, 0, 1), green = NSColor::colorWithRGBA(0, 1, 0, 1);
  ctrl->OnMeetingCharNotify(1, 1, NSString::from("A much longer first caption"), 10, red, 24);
  // The width is read straight after the update, with no layout pass between, so the update itself
  // has to size the label.
  const double firstWidth = ctrl->subtitleLab->frame().size.width;
  ctrl->OnMeetingCharNotify(1, 1, NSString::from("Short"), 10, green, 24);
  EXPECT_EQ(ctrl->subtitleLab->stringValue(), "Short") << "replaced, never joined";
  EXPECT_TRUE(ctrl->subtitleLab->textColor()->isEqual(green.get()));
  EXPECT_LT(ctrl->subtitleLab->frame().size.width, firstWidth) << "the label takes the size of its text";
  ExpectCentred(*ctrl);
  // ExpectCentred lays the view out again, so the caption has to be placed from the new bounds
  // instead of keeping its old origin.
  ctrl->window()->setFrame(NSMakeRect(100, 100, 1000, 300));
  ExpectCentred(*ctrl);
}

TEST_F(SubtitleWindow, ADragOnTheCaptionMovesTheWindow) {
  auto ctrl = KQSubtitleWindowController::make();
  auto window = ctrl->window();
  window->contentView()->layoutSubtreeIfNeeded();
  // A known origin makes the expected end a plain sum: 200 + 40 = 240 and 300 - 25 = 275.
  window->setFrameOrigin({200, 300});
  const NSRect label = ctrl->subtitleLab->frame();
  const NSPoint onText{label.origin.x + label.size.width / 2, label.origin.y + label.size.height / 2};
  // Events go through the application instead of straight to the label, so finding the view under
  // the pointer is tested too.
  auto at = [&](NSEventType type, NSPoint inWindow) {
    NSApplication::shared()->sendEvent(*NSEvent::mouseEvent(type, inWindow, 0, 1, window));
  };
  at(NSEventType::kLeftMouseDown, onText);
  at(NSEventType::kLeftMouseDragged, {onText.x + 40, onText.y - 25});
  // The release repeats the last drag position and so adds no movement of its own.
  at(NSEventType::kLeftMouseUp, {onText.x + 40, onText.y - 25});
  EXPECT_EQ(window->frame().origin.x, 240);
  EXPECT_EQ(window->frame().origin.y, 275);
}

}  // namespace subtitle_window_test
