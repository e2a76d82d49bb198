// The shared loading overlay (where it goes, what hides it, the clicks it swallows) and
// the small loading picture's start and stop.
#include <gtest/gtest.h>

#include <memory>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSButton.h"
#include "ui/foundation/widgets/BLLoadingView.h"
#include "ui/foundation/widgets/KQLoading.h"

namespace {

// Takes only the "press:" action and refuses every other name, so clicks counts presses of the
// button wired to it and nothing else.
class LoadingTarget final : public NSResponder {
 public:
  int clicks = 0;
  bool performAction(const std::string& action, const Id&) override {
    if (action != "press:") return false;
    ++clicks;
    return true;
  }
};

// Sends the press and the release straight to the window, which has to find the view under the
// point. That hit test is what the overlay must win.
void ClickAt(const std::shared_ptr<NSWindow>& window, NSPoint at) {
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, at, 0, 1, window));
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, at, 0, 1, window));
}

TEST(LoadingOverlay, NeedsAWindowCoversItsContentAndSwallowsClicksUntilRemoved) {
  // The overlay is one shared object and the key window belongs to the shared application, so both
  // are cleared first. With no key window, showLoading has nothing to cover and must leave the
  // overlay detached and not loading.
  BLLoadingView::remove();
  NSApplication::shared()->windowBecameKey(nullptr);
  BLLoadingView::showLoading();
  EXPECT_FALSE(BLLoadingView::shared()->isLoading());
  EXPECT_EQ(BLLoadingView::shared()->superview(), nullptr);

  auto window = NSWindow::make(NSMakeRect(0, 0, 400, 300));
  auto target = std::make_shared<LoadingTarget>();
  auto button = NSButton::make(NSMakeRect(20, 20, 100, 30));
  button->setTarget(target);
  button->setAction("press:");
  window->contentView()->addSubview(button);
  window->makeKeyAndOrderFront();
  // The button spans x 20..120 and y 20..50, so this point is inside it. The count of 1 shows that
  // clicks arrive before the overlay is up, which gives the later unchanged count its meaning.
  ClickAt(window, {60, 35});
  EXPECT_EQ(target->clicks, 1);

  BLLoadingView::showLoading();
  auto overlay = BLLoadingView::shared();
  EXPECT_TRUE(overlay->isLoading());
  EXPECT_EQ(overlay->superview(), window->contentView());
  EXPECT_EQ(overlay->frame(), window->contentView()->bounds());
  EXPECT_EQ(overlay->loadingView()->titleLab()->stringValue(), "Loading...");
  ClickAt(window, {60, 35});
  ClickAt(window, {200, 150});  // on the box itself
  EXPECT_EQ(target->clicks, 1);

  struct Step {
    const char* name;
    void (*act)();
    bool hidden;
    bool loading;
  };
  // The steps share one overlay and depend on their order. Hiding changes visibility alone and
  // loading stays true; only remove ends loading, after which isHidden(false) must not bring it
  // back.
  const Step steps[] = {
      {"hidden", [] { BLLoadingView::isHidden(true); }, true, true},
      {"shown again while loading", [] { BLLoadingView::isHidden(false); }, false, true},
      {"removed", [] { BLLoadingView::remove(); }, false, false},
      {"not shown again after remove", [] { BLLoadingView::isHidden(false); }, false, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_EQ(overlay->isHidden(), step.hidden);
    EXPECT_EQ(overlay->isLoading(), step.loading);
  }
  EXPECT_EQ(overlay->superview(), nullptr);
  // The same point as before reaches the button again once the overlay has left the content view,
  // so the count goes from 1 to 2.
  ClickAt(window, {60, 35});
  EXPECT_EQ(target->clicks, 2);

  // A second view takes the one overlay; a single remove ends both requests.
  auto other = NSView::make(NSMakeRect(0, 0, 50, 50));
  BLLoadingView::showLoadingInView(window->contentView(), NSString::from("Common_String_Ok"));
  BLLoadingView::showLoadingInView(other, nullptr);
  EXPECT_EQ(overlay->superview(), other);
  // Only the button is left here, so the overlay moved to the other view instead of being added
  // twice.
  EXPECT_EQ(window->contentView()->subviews().size(), 1u);
  BLLoadingView::remove();
  EXPECT_FALSE(overlay->isLoading());
  window->orderOut();
}

size_t ImageViewsIn(const NSView& view) {
  size_t count = 0;
  for (const auto& sub : view.subviews()) count += std::dynamic_pointer_cast<NSImageView>(sub) ? 1 : 0;
  return count;
}

TEST(LoadingPicture, ShowsAtOnceAndAStopRemovesItUntilTheNextStart) {
  auto loading = KQLoading::make(NSMakeRect(0, 0, 100, 80));
  loading->layoutSubtreeIfNeeded();
  ASSERT_EQ(ImageViewsIn(*loading), 1u);
  EXPECT_FALSE(loading->imageView()->isHidden());
  // The 32 by 32 picture is centred in the 100 by 80 view: (100 - 32) / 2 = 34 and (80 - 32) / 2 =
  // 24.
  EXPECT_EQ(loading->imageView()->frame(), NSMakeRect(34, 24, 32, 32));
  struct Step {
    const char* name;
    void (KQLoading::*act)();
    size_t imageViews;
    bool animating;
  };
  // Each row starts from the state the row before it left. A stop takes the picture away only
  // after a start, so the first row still counts 1 while the fourth counts 0.
  const Step steps[] = {
      {"stop before any start leaves it", &KQLoading::stopLoading, 1, false},
      {"start", &KQLoading::startLoading, 1, true},
      {"start again adds none", &KQLoading::startLoading, 1, true},
      {"stop removes it", &KQLoading::stopLoading, 0, false},
      {"stop again", &KQLoading::stopLoading, 0, false},
      {"start makes it anew", &KQLoading::startLoading, 1, true},
      {"and once only", &KQLoading::startLoading, 1, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    ((*loading).*step.act)();
    EXPECT_EQ(ImageViewsIn(*loading), step.imageViews);
    EXPECT_EQ(loading->bAnimating(), step.animating);
  }
}

}  // namespace
