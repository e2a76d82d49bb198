/*
 * Builds small view trees, states their layout as constraints and compares the resulting frames
 * with numbers worked out by hand. Each test gives a parent a fixed frame, adds the children
 * before constraining them, lays out the parent and then reads the children's frames. In these
 * frames y grows upwards, so a top edge pinned to the parent's gives y = parent height - offset -
 * own height. Conflicts between required constraints are read back per parent from
 * LayoutSolver::unsatisfiableConstraints.
 */
#include "platform/appkit/LayoutSolver.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSView.h"

namespace {

using A = NSLayoutAttribute;

// Two views share the row: each one's width waits for the other's, which a solver that
// settles one anchor at a time cannot start.
TEST(LayoutSolverTest, SolvesCyclicSystemsOfSiblings) {
  auto parent = std::make_shared<NSView>(NSMakeRect(0, 0, 300, 200));
  auto a = NSView::make(), b = NSView::make(), c = NSView::make();
  for (const auto& v : {a, b, c}) parent->addSubview(v);
  ConstraintMaker::make(a, [&](ConstraintMaker& make) {
    make.left().equalTo(parent).offset(10);
    make.right().equalTo(b, A::kLeft).offset(-10);
    make.width().equalTo(b);
    make.top().equalTo(b);
    make.height().equalTo(parent).multipliedBy(0.5);
    make.centerY().equalTo(parent);
  });
  ConstraintMaker::make(b, [&](ConstraintMaker& make) {
    make.right().equalTo(parent).offset(-10);
    make.height().equalTo(a);
  });
  // c: a third of the parent's width less a margin found from its own size.
  ConstraintMaker::make(c, [&](ConstraintMaker& make) {
    // The left edge depends on c's own width: 0.5w + w = 300, so w = 200 and left = 100.
    make.left().equalTo(c, A::kWidth).multipliedBy(0.5);
    make.right().equalTo(parent);
    make.bottom().equalTo(parent);
    make.height().equalToConstant(10);
  });
  parent->layoutSubtreeIfNeeded();
  // Across, 10 + w + 10 + w + 10 = 300 gives w = 135, so b starts at 290 - 135 = 155. Upwards, a
  // height of 100 centred on 100 gives y = 50.
  EXPECT_EQ(a->frame(), NSMakeRect(10, 50, 135, 100));
  EXPECT_EQ(b->frame(), NSMakeRect(155, 50, 135, 100));
  EXPECT_EQ(c->frame(), NSMakeRect(100, 0, 200, 10));
  EXPECT_TRUE(LayoutSolver::unsatisfiableConstraints(*parent).empty());
}

TEST(LayoutSolverTest, PrioritiesDecideBetweenWishesAcrossResizes) {
  auto parent = std::make_shared<NSView>(NSMakeRect(0, 0, 300, 100));
  auto box = NSView::make(NSMakeRect(0, 0, 40, 20));
  parent->addSubview(box);
  ConstraintMaker::make(box, [&](ConstraintMaker& make) {
    make.left().equalTo(parent);
    make.width().lessThanOrEqualToConstant(200);
    // A wish that can't be met in full still pulls as near as the cap allows: a parent of 300 asks
    // for 280 and gets 200, not the weaker wish's 50.
    make.width().equalTo(parent).offset(-20).priority(NSLayoutPriorityDefaultHigh);
    make.width().equalToConstant(50).priority(NSLayoutPriorityDefaultLow);
    make.top().equalTo(parent);
  });
  struct Step {
    double parentWidth, boxWidth;
  } steps[] = {{300, 200}, {150, 130}, {60, 40}, {400, 200}};
  // One box goes through all the widths, narrower and then wider again, so a result that clung to
  // the previous frame would fail.
  for (const auto& s : steps) {
    parent->setFrame(NSMakeRect(0, 0, s.parentWidth, 100));
    parent->layoutSubtreeIfNeeded();
    // No constraint on the height: it keeps the box's own 20.
    EXPECT_EQ(box->frame(), NSMakeRect(0, 80, s.boxWidth, 20)) << s.parentWidth;
  }
}

TEST(LayoutSolverTest, OpenAxesKeepTheViewsSizeAndPosition) {
  auto parent = std::make_shared<NSView>(NSMakeRect(0, 0, 300, 200));
  auto pinned = NSView::make(NSMakeRect(5, 7, 40, 20));
  parent->addSubview(pinned);
  ConstraintMaker::make(pinned, [&](ConstraintMaker& make) { make.right().equalTo(parent).offset(-10); });
  parent->layoutSubtreeIfNeeded();
  EXPECT_EQ(pinned->frame(), NSMakeRect(250, 7, 40, 20));
  // The second pass starts from the frame the first one wrote; x must stay at 290 - 40 = 250.
  parent->layoutSubtreeIfNeeded();
  EXPECT_EQ(pinned->frame(), NSMakeRect(250, 7, 40, 20));
}

TEST(LayoutSolverTest, IgnoresConstraintsWhoseNumbersAreNotFinite) {
  auto parent = std::make_shared<NSView>(NSMakeRect(0, 0, 300, 200));
  auto box = NSView::make(NSMakeRect(0, 0, 40, 20));
  parent->addSubview(box);
  ConstraintMaker::make(box, [&](ConstraintMaker& make) {
    make.left().equalTo(parent).offset(10);
    make.width().equalTo(parent).multipliedBy(NAN);
    make.top().equalTo(parent).offset(1.0 / 0.0);
    // With the infinite offset left out, this weak wish decides the top: y = 200 - 30 - 20 = 150.
    make.top().equalTo(parent).offset(30).priority(NSLayoutPriorityDefaultLow);
  });
  for (int pass = 0; pass < 2; ++pass) {
    parent->layoutSubtreeIfNeeded();
    EXPECT_EQ(box->frame(), NSMakeRect(10, 150, 40, 20)) << pass;
  }
}

TEST(LayoutSolverTest, ReportsUnsatisfiableRequiredConstraintsAndRetriesThem) {
  auto parent = std::make_shared<NSView>(NSMakeRect(0, 0, 300, 200));
  auto box = NSView::make();
  parent->addSubview(box);
  auto made = ConstraintMaker::make(box, [&](ConstraintMaker& make) {
    make.left().equalTo(parent);
    make.right().equalTo(parent).offset(-100);  // width 200
    make.top().equalTo(parent);
    make.height().equalToConstant(10);
  });
  // Left 0 and right 300 - 100 already fix the width at 200, so this later required 250 is the one
  // refused.
  auto wide = ConstraintMaker::make(box, [&](ConstraintMaker& make) { make.width().equalToConstant(250); }).front();
  parent->layoutSubtreeIfNeeded();
  auto broken = LayoutSolver::unsatisfiableConstraints(*parent);
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken.front(), wide);
  EXPECT_NE(wide->description().find(".width == 250 (priority 1000)"), std::string::npos) << wide->description();
  EXPECT_EQ(box->frame().size.width, 200);
  // Once the right edge lets go, the refused width holds as required.
  parent->removeConstraint(made[1].get());
  parent->layoutSubtreeIfNeeded();
  EXPECT_TRUE(LayoutSolver::unsatisfiableConstraints(*parent).empty());
  EXPECT_EQ(box->frame(), NSMakeRect(0, 190, 250, 10));
}

}  // namespace
