#pragma once
// Solves the auto-layout constraints of one view's subviews and sets their frames, as
// the platform's layout engine does: every constraint at once, so simultaneous and
// cyclic systems solve. A view inside a laid-out subview (a button's own label, to size
// the button by) counts as that subview's edges plus where it sits in it now; what a
// subview holds about its own content is left to that subview's pass. Each container keeps its SimplexSolver between passes; a pass
// adds and removes only the constraints that changed (a changed constant or an outside
// view that moved is one removal and one addition). Required constraints (priority
// 1000) hold exactly; the others are weighted by their priority. An axis no constraint
// fixes keeps the view's intrinsic or current size and its current position, through
// edit variables far weaker than any priority. A view with an intrinsic size also
// wishes, on each axis that has one, to be no larger than it at its content hugging
// priority and no smaller at its compression resistance priority (250 and 750 unless
// the view says otherwise).
// A required constraint that contradicts those already held (bounds are added before
// equalities of the same priority, so a bound wins over an equality) is reported on
// stderr, listed by unsatisfiableConstraints, and kept as the strongest non-required
// wish; it is tried again as required once another constraint goes.
// Leaves out: baselines.
#include <memory>
#include <vector>

class NSView;
class NSLayoutConstraint;

class LayoutSolver {
 public:
  static void solve(NSView& container);
  // The required constraints the last pass over `container` could not satisfy.
  static std::vector<std::shared_ptr<NSLayoutConstraint>> unsatisfiableConstraints(const NSView& container);
};
