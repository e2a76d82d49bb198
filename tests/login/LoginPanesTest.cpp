// The back button in a window driven by mouse events, the login panes' base with its
// lazily made back button, the interpretation-language panel as a sheet, and what the
// login window is made of: its picture, pane, navigation bar and settings sheet.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/FakeAppWindows.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiFakes.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/app/login/KQXViewController.h"
#include "ui/app/login/LanguagePanel.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/foundation/windows/KQPresentCustomAnimator.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"

namespace {

// A responder that counts the back button's actions and the senders they carried.
class ActionCounter final : public NSResponder {
 public:
  // Returning false for other actions leaves them unhandled, so the count holds goBack alone.
  bool performAction(const std::string& action, const Id& sender) override {
    if (action != "goBack") return false;
    ++count;
    // Adds one when the action arrives with a sender, so a test can tell a bare action from one
    // that names its button.
    withSender += sender != nullptr;
    return true;
  }
  int count = 0;
  int withSender = 0;
};

// A window of 200 by 100 with the button at (20, 30), wired to a counter. Tests drive it with
// events sent to the window, so hit testing and tracking take part.
struct BackButtonWindow {
  BackButtonWindow() {
    window = NSWindow::make(NSMakeRect(0, 0, 200, 100));
    button = KQBackButton::make(NSMakeRect(20, 30, KQBackButton::kWidth, KQBackButton::kHeight));
    window->contentView()->addSubview(button);
    button->setTarget(counter);
    button->setAction("goBack");
    window->makeKeyAndOrderFront();
  }
  // Closed explicitly, so a window of one test does not stay on screen for the next.
  ~BackButtonWindow() { window->close(); }
  // The point is in window coordinates. The click count marks the second press of a double click,
  // which carries 2.
  void Send(NSEventType type, NSPoint at, long clicks = 1) {
    window->sendEvent(*NSEvent::mouseEvent(type, at, 0, clicks, window));
  }
  // The name of the picture is compared, not its pixels.
  std::string Picture() const { return button->backgroundImageView()->image()->name(); }

  std::shared_ptr<NSWindow> window;
  std::shared_ptr<KQBackButton> button;
  // The initialiser makes the counter before the constructor body runs, where it becomes the
  // button's target.
  std::shared_ptr<ActionCounter> counter = std::make_shared<ActionCounter>();
};

constexpr NSPoint kInside{40, 40};
// To the right of the button and above it, yet still within the window.
constexpr NSPoint kOutside{150, 80};

TEST(BackButton, ADoubleClickFiresOnce) {
  BackButtonWindow w;
  w.Send(NSEventType::kLeftMouseDown, kInside, 1);
  w.Send(NSEventType::kLeftMouseUp, kInside, 1);
  // The second press and release carry a click count of 2, and the action count has to stay at the
  // one the first click made.
  w.Send(NSEventType::kLeftMouseDown, kInside, 2);
  w.Send(NSEventType::kLeftMouseUp, kInside, 2);
  EXPECT_EQ(w.counter->count, 1);
  // The action arrives without a sender, so a handler must not rely on getting the button from it.
  EXPECT_EQ(w.counter->withSender, 0);
  // A press let go outside the button does not fire either.
  w.Send(NSEventType::kLeftMouseDown, kInside, 1);
  w.Send(NSEventType::kLeftMouseUp, kOutside, 1);
  EXPECT_EQ(w.counter->count, 1);
}

// Press and hover are tracked apart: dragging out clears entered but leaves press and its picture.
// After the release the plain picture shows although the pointer is still inside; the hot one is
// not put back.
TEST(BackButton, ThePressedPictureHoldsWhileThePointerLeavesAndComesBack) {
  BackButtonWindow w;
  struct Step {
    NSEventType type;
    NSPoint at;
    const char* picture;
    bool press, entered;
  } steps[] = {
      {NSEventType::kMouseMoved, kInside, "login_back_hot", false, true},
      {NSEventType::kLeftMouseDown, kInside, "login_back_press", true, true},
      {NSEventType::kLeftMouseDragged, kOutside, "login_back_press", true, false},
      {NSEventType::kLeftMouseDragged, kInside, "login_back_press", true, true},
      {NSEventType::kLeftMouseUp, kInside, "login_back", false, true},
      {NSEventType::kMouseMoved, kOutside, "login_back", false, false},
  };
  for (const auto& s : steps) {
    // The steps build on one another, since each starts from the state the previous event left
    // behind.
    w.Send(s.type, s.at);
    EXPECT_EQ(w.Picture(), s.picture);
    EXPECT_EQ(w.button->isPress(), s.press);
    EXPECT_EQ(w.button->isEntered(), s.entered);
  }
  // The drag out and back ends with a release inside, which counts as one click.
  EXPECT_EQ(w.counter->count, 1);
}

TEST(BackButton, AThousandRedrawsLeaveOneTrackingArea) {
  BackButtonWindow w;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 28);
  cairo_t* cr = cairo_create(surface);
  // A button that added a tracking area on every draw would hold a thousand of them after this
  // loop.
  for (int i = 0; i < 1000; ++i) w.button->drawRect(cr, w.button->bounds());
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  ASSERT_EQ(w.button->trackingAreas().size(), 1u);
  // Masked with the option itself, so other options may be set beside it.
  EXPECT_EQ(w.button->trackingAreas()[0]->options() & NSTrackingActiveInKeyWindow, NSTrackingActiveInKeyWindow);
  // The one area still reports entering and leaving.
  w.Send(NSEventType::kMouseMoved, kInside);
  EXPECT_TRUE(w.button->isEntered());
  w.Send(NSEventType::kMouseMoved, kOutside);
  EXPECT_FALSE(w.button->isEntered());
}

TEST(BackButton, ItsLabelSaysBackRightOfTheCentre) {
  auto button = KQBackButton::make(NSMakeRect(0, 0, KQBackButton::kWidth, KQBackButton::kHeight));
  ASSERT_TRUE(button->titleLabel());
  EXPECT_FALSE(button->titleLabel()->text().empty());
  const NSRect label = button->titleLabel()->frame();
  // The middle of the label lies 10 points right of the button's middle.
  EXPECT_DOUBLE_EQ(label.origin.x + label.size.width / 2, KQBackButton::kWidth / 2 + 10);
  // The words come from the separate label. A title of the button's own would be drawn as well.
  EXPECT_TRUE(button->title().empty());
  EXPECT_FALSE(button->isBordered());
}

// The panes' base.

class CountingPane final : public KQXViewController {
 public:
  // Counts the call and then runs the base's action, which is what dismisses a presented pane.
  void backBtnAction(const Id& sender) override {
    ++backs;
    KQXViewController::backBtnAction(sender);
  }
  int backs = 0;
};

TEST(KQXViewController, APaneGetsItsBackButtonOnlyWhenPresentedOrAsked) {
  auto pane = std::make_shared<CountingPane>();
  pane->view()->setFrame(NSMakeRect(0, 0, 380, 340));
  // Appearing without having been presented must not create the button; asking for it through
  // backBtn does, and a second request returns the same one.
  pane->viewDidAppear();
  EXPECT_FALSE(pane->hasBackBtn());
  auto button = pane->backBtn();
  EXPECT_EQ(pane->backBtn(), button);
  EXPECT_EQ(button->frame().origin.x, 1);
  // With y counted from the bottom, the button's upper edge lies 10 points below the pane's. In a
  // pane 340 high its top is at 330.
  EXPECT_EQ(button->frame().origin.y, 340 - 10 - KQBackButton::kHeight);
  EXPECT_EQ(button->frame().size.width, KQBackButton::kWidth);

  auto host = std::make_shared<NSViewController>();
  host->setView(NSView::make(NSMakeRect(0, 0, 380, 340)));
  auto window = NSWindow::make(NSMakeRect(0, 0, 380, 340));
  // Presenting is done from a host inside a visible window, which gives the second pane a
  // presenting controller.
  window->setContentViewController(host);
  window->makeKeyAndOrderFront();
  auto presented = std::make_shared<CountingPane>();
  host->presentViewController(presented, KQPresentCustomAnimator::make());
  // Called by hand here; it is this call, after the presentation, that the button's existence is
  // checked against.
  presented->viewDidAppear();
  ASSERT_TRUE(presented->hasBackBtn());
  presented->backBtn()->performClick();
  EXPECT_EQ(presented->backs, 1);
  EXPECT_FALSE(presented->presentingViewController());  // dismissed
  window->close();
}

// The language panel.

TEST(LanguagePanel, ShowsTheLanguageViewAsASheetWhichTheViewEnds) {
  std::vector<std::string> calls;
  testsupport::FakeAppWindows windows(&calls);
  auto parent = NSWindow::make(NSMakeRect(0, 0, 600, 400), NSWindowStyleMaskTitled);
  parent->makeKeyAndOrderFront();
  auto panel = LanguagePanel::make();
  EXPECT_STREQ(panel->className(), "NSPanel");
  EXPECT_EQ(panel->frame().size.width, LanguagePanel::kWidth);
  EXPECT_EQ(panel->frame().size.height, LanguagePanel::kHeight);
  // Making the panel asks the app for one language view and puts it in as the content.
  ASSERT_EQ(windows.languageViews.size(), 1u);
  EXPECT_EQ(panel->contentViewController(), windows.languageViews[0]);
  // The view's confirm is handed the parent by reference below, so the parent must be set before
  // that.
  panel->setParent(parent);
  ASSERT_TRUE(parent->beginSheet(panel));
  // Plays the user confirming: the view itself ends the sheet, after which the parent has none
  // attached.
  windows.languageViews[0]->confirm(*panel->parent(), panel);
  EXPECT_FALSE(parent->attachedSheet());
  EXPECT_EQ(calls, std::vector<std::string>{"language confirmed"});
  panel->close();
  parent->close();
}

// The login window's parts.

TEST(LoginWindowParts, PictureLeftPaneRightNavigationBarAndLoadingCover) {
  // The fakes note what they are asked in this list through a pointer, so it is declared before
  // them and outlives them.
  std::vector<std::string> calls;
  testsupport::FakeAppWindows windows(&calls);
  testsupport::FakeHomeWindow home(&calls);
  auto login = KQWndLoginCtrl::instance();
  auto window = login->window();
  EXPECT_EQ(window->contentView()->frame().size.width, KQWndLoginCtrl::kWidth);
  // The picture fills the left 260 points and the pane the next 380, both 370 high.
  EXPECT_EQ(login->imgView_Image()->frame(), NSMakeRect(0, 0, 260, 370));
  EXPECT_EQ(login->rightPane()->frame(), NSMakeRect(260, 0, 380, 370));
  // The loading cover lies exactly over the right pane and starts hidden, leaving the picture
  // visible while it shows.
  EXPECT_EQ(login->view_Load()->frame(), login->rightPane()->frame());
  EXPECT_TRUE(login->view_Load()->isHidden());
  // The bar takes the top 30 of the pane's 370 points, 340 to 370. The frames of its buttons are
  // relative to the bar.
  EXPECT_EQ(login->navigationBar()->frame(), NSMakeRect(0, 340, 380, 30));
  EXPECT_TRUE(login->backBtn()->isHidden());
  EXPECT_TRUE(login->helpButton()->isHidden());
  EXPECT_FALSE(login->settingButton()->isHidden());
  EXPECT_EQ(login->settingButton()->frame(), NSMakeRect(340, 0, 30, 30));
  EXPECT_EQ(login->wnd_SetLogin()->defaultButton(), login->btn_Save());
  EXPECT_EQ(login->btn_CustomServer()->buttonType(), NSButtonType::kSwitch);
  ASSERT_EQ(windows.entryViews.size(), 1u);
  EXPECT_EQ(windows.entryViews[0]->view()->superview(), login->rightPane());

  // The entry view shows the back button when it pushes a pane; the pop hides it, and
  // the settings button opens the preferences.
  login->setIsHiddenBackButton(false);
  EXPECT_FALSE(login->backBtn()->isHidden());
  // The notification is posted to the default centre rather than called on the window, which shows
  // that the window observes it.
  NSNotificationCenter::defaultCenter().postNotification(KQWndLoginCtrl::kNotificationLoginPop);
  EXPECT_TRUE(login->backBtn()->isHidden());
  login->settingButton()->performClick();
  EXPECT_EQ(calls, std::vector<std::string>{"preferences"});
  login->showLoadingView(true);
  EXPECT_TRUE(login->isLoadingViewShown());
  // The controller is one shared instance. Dropping it here keeps this test's state, and its use
  // of the local fakes, out of the next test.
  KQWndLoginCtrl::resetInstance();
}

// The login type the check box follows lives in the user defaults: a home of the
// test's own, so that no other program's settings decide it.
struct OwnDefaults {
  // Members are built before this body runs, so the temporary home is in place when the defaults
  // are reset. The destructor's body likewise runs while that home still stands.
  OwnDefaults() { NSUserDefaults::resetStandardUserDefaults(); }
  ~OwnDefaults() { NSUserDefaults::resetStandardUserDefaults(); }
  testsupport::TempHome home;
};

TEST(LoginWindowParts, ShowingSetsStepOneAndTheCheckBoxFollowsTheLoginType) {
  OwnDefaults defaults;
  std::vector<std::string> calls;
  testsupport::FakeAppWindows windows(&calls);
  testsupport::FakeHomeWindow home(&calls);
  // A step other than the login one, so that the change made by showing the window can be seen.
  home.step = 2;
  auto login = KQWndLoginCtrl::instance();
  login->showKQWindow();
  EXPECT_EQ(home.step, IHomeWindow::kStepLogin);
  EXPECT_TRUE(login->window()->isVisible());
  // Return in the sheet with the box ticked and nothing typed: the address is asked for.
  login->showSettingSheet();
  // Both fields are still empty, so saving now has to complain about the address.
  login->btn_CustomServer()->performClick();
  EXPECT_EQ(login->btn_CustomServer()->state(), NSControlStateValueOn);
  login->wnd_SetLogin()->sendEvent(*NSEvent::keyEvent(NSEventType::kKeyDown, 0, "\r", "\r", login->wnd_SetLogin()));
  ASSERT_TRUE(login->alert());
  // The alert belongs to the settings sheet and not to the login window beneath it.
  EXPECT_EQ(login->alert()->sheetParent(), login->wnd_SetLogin());
  // With Command held, Return is not the default button's.
  login->closeAlert();
  // The first alert was closed beforehand, so one found after this key could have come from
  // nowhere else.
  login->wnd_SetLogin()->sendEvent(
      *NSEvent::keyEvent(NSEventType::kKeyDown, NSEventModifierFlagCommand, "\r", "\r", login->wnd_SetLogin()));
  EXPECT_FALSE(login->alert());
  login->btn_Cancel()->performClick();
  // Nothing was saved, so Cancel takes the tick back and the box again follows the stored login
  // type.
  EXPECT_EQ(login->btn_CustomServer()->state(), NSControlStateValueOff);
  KQWndLoginCtrl::resetInstance();
}

}  // namespace
