// View animations on the virtual clock: the frames between start and end through the
// linear and eased curves, the did-end call once at the end of the duration, a stop
// without it, a restart, an animation released while it runs, and a delegate that
// starts the next pass from its did-end call.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/appkit/NSAnimation.h"
#include "platform/foundation/NSRunLoop.h"

namespace view_animation_test {

// Counts the did-end calls and notes the virtual time of each, so a test can check both that the
// end came once and exactly when.
class EndCounter final : public NSAnimationDelegate {
 public:
  void animationDidEnd(NSAnimation& animation) override {
    ++ends;
    endedAtMs.push_back(NSRunLoop::nowMs());
    // Comes last because the callback may release the animation it is given; nothing here touches
    // the reference afterwards.
    if (onEnd) onEnd(animation);
  }
  int ends = 0;
  std::vector<uint64_t> endedAtMs;
  std::function<void(NSAnimation&)> onEnd;
};

// A view that travels 1200 points to the left, from x = 1000 to x = -200: at curve value v its x
// is 1000 - 1200 * v.
struct Moving {
  std::shared_ptr<NSView> view = NSView::make(NSMakeRect(1000, 50, 200, 40));
  std::shared_ptr<EndCounter> delegate = std::make_shared<EndCounter>();
  // The start frame is the view's frame at the time of this call, so a view that has moved must be
  // put back before the next animation is made. Nonblocking mode lets startAnimation return, and
  // the test then drives the clock itself.
  std::shared_ptr<NSViewAnimation> Animation(double seconds, NSAnimationCurve curve = NSAnimationCurve::kLinear) {
    auto animation = NSViewAnimation::make({{view, view->frame(), NSMakeRect(-200, 50, 200, 40)}});
    animation->setDuration(seconds);
    animation->setAnimationCurve(curve);
    animation->setAnimationBlockingMode(NSAnimationBlockingMode::kNonblocking);
    animation->setDelegate(delegate);
    return animation;
  }
};

TEST(ViewAnimation, ALinearMoveGoesAtAnEvenSpeedAndEndsOnceAtItsDuration) {
  Moving m;
  auto animation = m.Animation(12);
  // The end is checked relative to this, as the clock need not stand at 0 when the test begins.
  const uint64_t start = NSRunLoop::nowMs();
  animation->startAnimation();
  EXPECT_TRUE(animation->isAnimating());
  EXPECT_DOUBLE_EQ(m.view->frame().origin.x, 1000) << "the start frame at once";
  NSRunLoop::advance(3000);
  EXPECT_NEAR(m.view->frame().origin.x, 700, 1.7) << "100 points a second, within one frame";
  NSRunLoop::advance(3000);
  EXPECT_NEAR(m.view->frame().origin.x, 400, 1.7);
  EXPECT_EQ(m.delegate->ends, 0);
  // Brings the run to 11,999 ms, one short of the end. 12,000 is not a multiple of the 17-ms frame
  // (706 frames make 12,002), so the last frame must come early to land on the duration.
  NSRunLoop::advance(5999);
  EXPECT_TRUE(animation->isAnimating());
  NSRunLoop::advance(1);
  EXPECT_EQ(m.delegate->ends, 1);
  EXPECT_EQ(m.delegate->endedAtMs, std::vector<uint64_t>{start + 12000}) << "the last frame comes at the end itself";
  EXPECT_DOUBLE_EQ(m.view->frame().origin.x, -200);
  EXPECT_DOUBLE_EQ(m.view->frame().origin.y, 50);
  EXPECT_FALSE(animation->isAnimating());
  NSRunLoop::advance(5000);
  EXPECT_EQ(m.delegate->ends, 1);
}

TEST(ViewAnimation, AStoppedAnimationStaysWhereItIsWithoutTheDidEndCall) {
  Moving m;
  auto animation = m.Animation(2);
  animation->startAnimation();
  NSRunLoop::advance(1000);
  animation->stopAnimation();
  const double x = m.view->frame().origin.x;
  // At 600 points a second the last whole frame before 1000 ms, at 986 ms, leaves the view about
  // 8.4 points short of 400.
  EXPECT_NEAR(x, 400, 10);
  NSRunLoop::advance(5000);
  EXPECT_DOUBLE_EQ(m.view->frame().origin.x, x);
  EXPECT_EQ(m.delegate->ends, 0);
  EXPECT_FALSE(animation->isAnimating());
}

TEST(ViewAnimation, ARestartBeginsAgainFromItsStartFrame) {
  Moving m;
  auto animation = m.Animation(2);
  animation->startAnimation();
  NSRunLoop::advance(1500);
  animation->startAnimation();
  EXPECT_DOUBLE_EQ(m.view->frame().origin.x, 1000);
  // Now 3499 ms after the first start: well past the first run's end at 2000, and 1 ms before the
  // second's.
  NSRunLoop::advance(1999);
  EXPECT_EQ(m.delegate->ends, 0) << "the first run's end does not come";
  NSRunLoop::advance(1);
  EXPECT_EQ(m.delegate->ends, 1);
}

TEST(ViewAnimation, AnAnimationReleasedWhileItRunsStops) {
  Moving m;
  auto animation = m.Animation(2);
  animation->startAnimation();
  NSRunLoop::advance(500);
  const double x = m.view->frame().origin.x;
  // Drops the test's reference, so whatever drives the frames must not keep the animation alive.
  // The view and delegate live on in m and can show that nothing more happens.
  animation.reset();
  NSRunLoop::advance(3000);
  EXPECT_DOUBLE_EQ(m.view->frame().origin.x, x);
  EXPECT_EQ(m.delegate->ends, 0);
}

TEST(ViewAnimation, TheDelegateMayStartTheNextPassFromItsDidEndCall) {
  Moving m;
  std::shared_ptr<NSViewAnimation> running = m.Animation(1);
  // Captures running by reference, so each end replaces the animation that has just ended. The
  // view goes back first because Animation() takes its start frame from it.
  m.delegate->onEnd = [&](NSAnimation&) {
    m.view->setFrameOrigin({1000, 50});
    running = m.Animation(1);  // the ended one is released here
    running->startAnimation();
  };
  running->startAnimation();
  NSRunLoop::advance(3000);
  // Passes end at 1000, 2000 and 3000 ms; the third end has already started a fourth, which is why
  // the view stands at 1000 again.
  EXPECT_EQ(m.delegate->ends, 3);
  EXPECT_DOUBLE_EQ(m.view->frame().origin.x, 1000);
  running->stopAnimation();
}

TEST(ViewAnimation, CurvesShapeTheProgress) {
  struct Row {
    NSAnimationCurve curve;
    // The eased values follow from a quarter of the time: (1 - cos 45°) / 2 for ease in-out, 1 -
    // cos 22.5° for ease in and sin 22.5° for ease out.
    double atQuarter;
  } const rows[] = {
      {NSAnimationCurve::kLinear, 0.25},
      {NSAnimationCurve::kEaseInOut, 0.1464466},
      {NSAnimationCurve::kEaseIn, 0.0761205},
      {NSAnimationCurve::kEaseOut, 0.3826834},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.curve));
    Moving m;
    auto animation = m.Animation(4.08, row.curve);  // 1.02 s, a whole number of 17-ms frames, is a quarter
    animation->startAnimation();
    NSRunLoop::advance(1020);
    // Progress is the plain share of the time gone; the value is that share after the curve, and
    // it is the value that places the view. For kEaseIn x is 1000 - 1200 * 0.0761205, about
    // 908.66.
    EXPECT_NEAR(animation->currentProgress(), 0.25, 1e-9);
    EXPECT_NEAR(animation->currentValue(), row.atQuarter, 1e-6);
    EXPECT_NEAR(m.view->frame().origin.x, 1000 - 1200 * row.atQuarter, 1e-3);
    animation->stopAnimation();
  }
}

TEST(ViewAnimation, AZeroOrNegativeDurationEndsAtTheFirstFrame) {
  for (double seconds : {0.0, -3.0}) {
    Moving m;
    auto animation = m.Animation(seconds);
    animation->startAnimation();
    EXPECT_EQ(m.delegate->ends, 0) << "not inside startAnimation";
    // No time is advanced: the end is due at once but still comes from the run loop, so a caller
    // can finish its own setup after startAnimation. A negative duration behaves like zero.
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(m.delegate->ends, 1);
    EXPECT_DOUBLE_EQ(m.view->frame().origin.x, -200);
  }
}

}  // namespace view_animation_test
