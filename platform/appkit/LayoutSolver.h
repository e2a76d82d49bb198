#pragma once
// Solves the auto-layout constraints of one view's subviews and sets their frames.
// A propagation solver: equalities are applied from the highest priority down, each as
// soon as the anchors it reads are known; an axis fixed by two of its anchors ignores
// the lower-priority equalities that follow; inequalities then push an anchor or a size
// into range. An axis left open keeps the view's intrinsic or current size and position.
// Leaves out: simultaneous (cyclic) systems and optimisation between soft constraints,
// which the widgets built so far do not state.
class NSView;

class LayoutSolver {
 public:
  static void solve(NSView& container);
};
