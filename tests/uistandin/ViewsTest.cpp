/*
 * Builds small windows and view trees in memory and checks the geometry, event routing, layout and
 * painting that come out of them. Mouse events are made by hand and given to the window, which
 * finds the view under the point; two small view subclasses supply a downward y axis and a log of
 * what arrived. Constraints are declared first and show in the frames after a layout pass on the
 * parent. Tool tips depend on the run loop's virtual clock, which the test moves forward itself.
 * The remaining tests cover the mapping of X11 modifier bits and the ownership of child view
 * controllers.
 */
#include <gtest/gtest.h>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSViewController.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/X11Backend.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/TempDir.h"

namespace {

// Its y axis runs down from the top left corner, whereas a plain view's runs up from the lower
// left.
class FlippedView : public NSView {
 public:
  using NSView::NSView;
  bool isFlipped() const override { return true; }
};

// Logs the events and actions that reach it, in order, so a test can compare the whole sequence at
// once. It accepts first responder status so that an action can start its search here.
class Recorder : public NSView {
 public:
  using NSView::NSView;
  std::vector<std::string> log;
  void mouseDown(const NSEvent& e) override { log.push_back("down" + std::to_string(e.clickCount())); }
  void mouseEntered(const NSEvent&) override { log.push_back("entered"); }
  void mouseExited(const NSEvent&) override { log.push_back("exited"); }
  bool acceptsFirstResponder() const override { return true; }
  bool performAction(const std::string& action, const Id&) override {
    // Returning false leaves the action unhandled, so the search goes on to the next responder.
    if (action != "copy:") return false;
    log.push_back(action);
    return true;
  }
};

NSEventRef Mouse(NSEventType type, double x, double y, const NSWindowRef& w, long clicks = 1) {
  return NSEvent::mouseEvent(type, {x, y}, 0, clicks, w);
}

}  // namespace

TEST(ViewsTest, ConvertsPointsBetweenFlippedAndUnflippedViews) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 400, 300));
  auto flipped = std::make_shared<FlippedView>(NSMakeRect(50, 100, 200, 100));
  auto inner = NSView::make(NSMakeRect(10, 20, 50, 40));  // in the flipped view: 20 from its top
  window->contentView()->addSubview(flipped);
  flipped->addSubview(inner);
  // inner's origin (its lower left) is 60 points below the flipped view's top.
  EXPECT_EQ(inner->convertPointToView({0, 0}, nullptr), (NSPoint{60, 140}));
  // A flipped view's own origin is its upper left corner, so in the window it lies at y = 100 +
  // 100 = 200.
  EXPECT_EQ(flipped->convertPointToView({0, 0}, nullptr), (NSPoint{50, 200}));
  EXPECT_EQ(inner->convertPointFromView({60, 140}, nullptr), (NSPoint{0, 0}));
  // From an unflipped view into its flipped parent: x is 10 + 5, and y is 20 + 40 - 5 = 55,
  // because 5 points up in inner is 5 points less from the parent's top.
  EXPECT_EQ(inner->convertPointToView({5, 5}, flipped.get()), (NSPoint{15, 55}));
  EXPECT_EQ(flipped->rectForDrawing(NSMakeRect(10, 20, 50, 40)), NSMakeRect(10, 20, 50, 40));
  // This rect has 100 points of the 300-point height both below and above it, so its y is the same
  // from either edge.
  EXPECT_EQ(window->contentView()->rectForDrawing(NSMakeRect(50, 100, 200, 100)), NSMakeRect(50, 100, 200, 100));
}

TEST(ViewsTest, HitTestingFindsTheFrontmostVisibleView) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 400, 300));
  auto back = std::make_shared<Recorder>(NSMakeRect(0, 0, 200, 200));
  auto front = std::make_shared<Recorder>(NSMakeRect(50, 50, 100, 100));
  window->contentView()->addSubview(back);
  // Added last, so it lies in front of back where the two overlap.
  window->contentView()->addSubview(front);
  EXPECT_EQ(window->contentView()->hitTest({60, 60}), front);
  EXPECT_EQ(window->contentView()->hitTest({10, 10}), back);
  // A point outside both subviews belongs to the content view itself and does not give null.
  EXPECT_EQ(window->contentView()->hitTest({300, 250}), window->contentView());
  front->setHidden(true);
  EXPECT_EQ(window->contentView()->hitTest({60, 60}), back);
  // With front hidden the press must reach back; the click count of 2 shows in the log entry.
  window->sendEvent(*Mouse(NSEventType::kLeftMouseDown, 60, 60, window, 2));
  EXPECT_EQ(back->log, (std::vector<std::string>{"down2"}));
}

TEST(ViewsTest, ActionsTravelTheResponderChainThroughTheViewController) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 400, 300));
  auto holder = std::make_shared<Recorder>(NSMakeRect(0, 0, 400, 300));
  auto controller = std::make_shared<NSViewController>();
  auto field = NSTextField::make(NSMakeRect(10, 10, 100, 20));
  controller->setView(NSView::make(NSMakeRect(0, 0, 300, 200)));
  window->contentView()->addSubview(holder);
  holder->addSubview(controller->view());
  controller->view()->addSubview(field);
  // The controller sits in the chain between its view and that view's superview: field, view,
  // controller, holder. An action unhandled in the view thus passes through the controller before
  // going further up.
  EXPECT_EQ(field->nextResponder(), controller->view());
  EXPECT_EQ(controller->view()->nextResponder(), controller);
  EXPECT_EQ(controller->nextResponder(), holder);
  window->makeKeyAndOrderFront();
  // Without a target the action starts from the first responder of the key window. holder takes
  // \"copy:\" and refuses \"paste:\", and as nothing after it takes \"paste:\" either, sendAction
  // returns false.
  window->makeFirstResponder(holder);
  EXPECT_TRUE(NSApplication::shared()->sendAction("copy:", nullptr, nullptr));
  EXPECT_FALSE(NSApplication::shared()->sendAction("paste:", nullptr, nullptr));
  EXPECT_EQ(holder->log, (std::vector<std::string>{"copy:"}));
}

TEST(ViewsTest, TrackingAreasReportEntryAndExitAndToolTipsComeAfterTheDelay) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 400, 300));
  auto view = std::make_shared<Recorder>(NSMakeRect(100, 100, 50, 50));
  window->contentView()->addSubview(view);
  view->addTrackingRect(view->bounds(), view, nullptr, false);
  view->setToolTip("whole text");
  window->sendEvent(*Mouse(NSEventType::kMouseMoved, 120, 120, window));
  // A second move inside the area is not a new entry: the log at the end has a single \"entered\".
  window->sendEvent(*Mouse(NSEventType::kMouseMoved, 121, 121, window));
  EXPECT_EQ(window->visibleToolTip(), "");
  NSRunLoop::advance(NSWindow::kToolTipDelayMs);
  EXPECT_EQ(window->visibleToolTip(), "whole text");
  // Leaving hides the tool tip at once, without any delay, and logs the exit.
  window->sendEvent(*Mouse(NSEventType::kMouseMoved, 10, 10, window));
  EXPECT_EQ(window->visibleToolTip(), "");
  EXPECT_EQ(view->log, (std::vector<std::string>{"entered", "exited"}));
}

TEST(LayoutTest, EqualitiesApplyByPriorityAndInequalitiesClamp) {
  // The parent's own y of 50 must not show in the children's frames, which are relative to the
  // parent.
  auto parent = std::make_shared<NSView>(NSMakeRect(0, 50, 300, 200));
  auto a = NSView::make();
  auto b = NSView::make();
  parent->addSubview(a);
  parent->addSubview(b);
  ConstraintMaker::make(a, [&](ConstraintMaker& make) {
    make.left().equalTo(parent).offset(10);
    make.top().equalTo(parent).offset(20);
    make.width().equalTo(parent).multipliedBy(0.3);
    make.height().equalToConstant(40);
    make.height().equalToConstant(99).priority(NSLayoutPriorityDefaultLow);  // loses
  });
  ConstraintMaker::make(b, [&](ConstraintMaker& make) {
    // a's right edge is 10 + 0.3 * 300 = 100, so b starts at 105.
    make.left().equalTo(a, NSLayoutAttribute::kRight).offset(5);
    make.centerY().equalTo(a);
    make.width().equalToConstant(20);
    // The equality asks for 20 and this raises it to 50. The height is 0.8 * 40 = 32, and centring
    // on a's middle at 160 puts b's y at 144.
    make.width().greaterThanOrEqualToConstant(50);
    make.height().equalTo(a).multipliedBy(0.8);
  });
  parent->layoutSubtreeIfNeeded();
  // Unflipped parent: a's top 20 below the parent's top edge puts its origin at 200-20-40.
  EXPECT_EQ(a->frame(), NSMakeRect(10, 140, 90, 40));
  EXPECT_EQ(b->frame(), NSMakeRect(105, 144, 50, 32));
  // Replaces the offset of 10 in a's existing left constraint; a second left equality beside it
  // would conflict.
  ConstraintMaker::update(a, [&](ConstraintMaker& make) { make.left().equalTo(parent).offset(30); });
  // Drops b's earlier constraints first: had the minimum width of 50 stayed, b could not come out
  // 10 wide. Its right edge at 300 then gives x = 290.
  ConstraintMaker::remake(b, [&](ConstraintMaker& make) {
    make.right().equalTo(parent);
    make.bottom().equalTo(parent);
    make.width().equalToConstant(10);
    make.height().equalToConstant(10);
  });
  parent->layoutSubtreeIfNeeded();
  EXPECT_EQ(a->frame().origin.x, 30);
  EXPECT_EQ(b->frame(), NSMakeRect(290, 0, 10, 10));
}

TEST(RendererTest, PaintsTheWindowBackgroundAndLayers) {
  testsupport::TempDir dir;
  auto window = NSWindow::make(NSMakeRect(0, 0, 40, 30));
  window->setBackgroundColor(NSColor::colorWithRGBA(50 / 255.0, 55 / 255.0, 74 / 255.0, 1));
  auto box = NSView::make(NSMakeRect(0, 0, 10, 10));  // lower left, unflipped
  box->layer().backgroundColor = NSColor::colorWithRGBA(1, 0, 0, 1);
  window->contentView()->addSubview(box);
  cairo_surface_t* s = Renderer::renderWindow(*window);
  const unsigned char* px = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  // The stride is in bytes, hence x * 4. The mask removes the top byte, leaving red, green and
  // blue as 0xRRGGBB: 50, 55 and 74 read as 0x32374A.
  auto at = [&](int x, int y) {
    const uint32_t v = *reinterpret_cast<const uint32_t*>(px + y * stride + x * 4);
    return v & 0xFFFFFF;
  };
  EXPECT_EQ(at(30, 5), 0x32374Au);
  EXPECT_EQ(at(5, 25), 0xFF0000u);  // cairo rows run down: the box is at the bottom
  // px points into the surface's memory, so at() must not be called after this.
  cairo_surface_destroy(s);
  EXPECT_TRUE(Renderer::writePNG(*window, dir.path() + "/w.png"));
}

TEST(X11EventsTest, CtrlIsCommandAndSuperIsControl) {
  struct Case {
    unsigned state;
    uint64_t flags;
  } cases[] = {
      {1u << 2, NSEventModifierFlagCommand},                                  // ControlMask
      {1u << 6, NSEventModifierFlagControl},                                  // Mod4Mask (Super)
      {1u << 3, NSEventModifierFlagOption},                                   // Mod1Mask (Alt)
      {1u << 0, NSEventModifierFlagShift},                                    // ShiftMask
      {1u << 1, NSEventModifierFlagCapsLock},                                 // LockMask
      {(1u << 2) | (1u << 0), NSEventModifierFlagCommand | NSEventModifierFlagShift},
      {1u << 4, 0},                                                           // Mod2Mask (Num Lock)
  };
  // The Num Lock row must give 0: it is a lock that may stay on, and would otherwise add a
  // modifier to ordinary keys.
  for (const auto& c : cases) EXPECT_EQ(X11Display::modifierFlagsFromState(c.state), c.flags) << c.state;
  // The raw values match Cocoa's own, bits 20 and 18, so stored or compared numbers keep their
  // meaning.
  EXPECT_EQ(uint64_t(NSEventModifierFlagCommand), 0x100000u);
  EXPECT_EQ(uint64_t(NSEventModifierFlagControl), 0x40000u);
}

TEST(ViewControllerTest, ChildrenAreHeldInOrderAndMoveBetweenParents) {
  auto first = std::make_shared<NSViewController>();
  auto second = std::make_shared<NSViewController>();
  // Weak, so the test can watch the child's lifetime without extending it.
  std::weak_ptr<NSViewController> child;
  {
    auto made = std::make_shared<NSViewController>();
    child = made;
    first->addChildViewController(made);
  }
  ASSERT_FALSE(child.expired()) << "the parent holds its child";
  auto other = std::make_shared<NSViewController>();
  first->addChildViewController(other);
  first->addChildViewController(child.lock());
  // A controller that became its own child would hold a reference to itself and could not be
  // freed.
  first->addChildViewController(first);
  ASSERT_EQ(first->childViewControllers().size(), 2u) << "adding again or adding itself changes nothing";
  EXPECT_EQ(first->childViewControllers()[0], child.lock());
  EXPECT_EQ(child.lock()->parentViewController(), first);
  // Adding to a new parent takes the child out of the old one, so it is not listed under both.
  second->addChildViewController(child.lock());
  EXPECT_EQ(first->childViewControllers(), std::vector<std::shared_ptr<NSViewController>>{other});
  EXPECT_EQ(child.lock()->parentViewController(), second);
  // The temporary from lock() keeps the child alive while it removes itself, and is gone at the
  // end of this statement, which is why the child has expired below.
  child.lock()->removeFromParentViewController();
  EXPECT_TRUE(second->childViewControllers().empty());
  EXPECT_TRUE(child.expired()) << "the last reference went with the parent's";
  other->removeFromParentViewController();
  // Removing a controller that has no parent any more does nothing.
  other->removeFromParentViewController();
  EXPECT_FALSE(other->parentViewController());
}
