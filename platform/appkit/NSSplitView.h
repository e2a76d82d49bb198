#pragma once
// Split views: panes side by side (vertical) or stacked, with dividers the user drags;
// the delegate's answers hide dividers, forbid collapsing and bound a dragged position,
// and each pane's constant width constraints (>= and <=) bound it as well. The split
// view controller shows one item per pane, each a view controller's view, and is its
// split view's delegate.
// Leaves out: holding priorities, autosaving, animated collapse, the divider's drawing.
// Threads: main thread only.
#include <memory>
#include <vector>

#include "platform/appkit/NSViewController.h"

class NSSplitView;

// What a split view asks; each answer defaults to the platform's.
class NSSplitViewDelegate {
 public:
  virtual ~NSSplitViewDelegate() = default;
  virtual bool splitViewShouldHideDividerAtIndex(NSSplitView&, long) { return false; }
  virtual bool splitViewCanCollapseSubview(NSSplitView&, NSView&) { return false; }
  virtual double splitViewConstrainSplitPosition(NSSplitView&, double proposed, long) { return proposed; }
  virtual double splitViewConstrainMinCoordinate(NSSplitView&, double proposedMin, long) { return proposedMin; }
  virtual double splitViewConstrainMaxCoordinate(NSSplitView&, double proposedMax, long) { return proposedMax; }
};

enum class NSSplitViewDividerStyle { kThick = 1, kThin = 2, kPaneSplitter = 3 };

class NSSplitView : public NSView {
 public:
  static std::shared_ptr<NSSplitView> make(NSRect frame = {}) { return std::make_shared<NSSplitView>(frame); }
  using NSView::NSView;

  bool isVertical() const { return m_vertical; }
  void setVertical(bool vertical) { m_vertical = vertical; }
  NSSplitViewDividerStyle dividerStyle() const { return m_dividerStyle; }
  void setDividerStyle(NSSplitViewDividerStyle style) { m_dividerStyle = style; }
  // 0 where the delegate hides the divider.
  double dividerThickness(long index);
  std::shared_ptr<NSSplitViewDelegate> delegate() const { return m_delegate.lock(); }
  void setDelegate(const std::shared_ptr<NSSplitViewDelegate>& delegate) { m_delegate = delegate; }
  bool isDividerHidden(long index);
  bool canCollapse(NSView& subview);

  // Lays the subviews out in a row (or column): each keeps its size but the last,
  // which takes the rest.
  void adjustSubviews();
  // A new size lays the panes out again, as the platform does.
  void setFrame(NSRect frame) override;
  // A drag of divider `index` to `position` (along the split axis, from the left or
  // top): the delegate's answers and the panes' width limits bound it. Answers where
  // the divider ended.
  double setPositionOfDividerAtIndex(double position, long index);
  // The divider's position: the end of the pane before it.
  double positionOfDividerAtIndex(long index) const;

 private:
  double Extent(const NSView& v) const { return m_vertical ? v.frame().size.width : v.frame().size.height; }
  bool m_vertical = false;
  NSSplitViewDividerStyle m_dividerStyle = NSSplitViewDividerStyle::kThick;
  std::weak_ptr<NSSplitViewDelegate> m_delegate;
};

class NSSplitViewItem final : public NSObject {
 public:
  static std::shared_ptr<NSSplitViewItem> splitViewItemWithViewController(
      const std::shared_ptr<NSViewController>& controller);
  std::shared_ptr<NSViewController> viewController() const { return m_controller; }

 private:
  std::shared_ptr<NSViewController> m_controller;
};

class NSSplitViewController : public NSViewController, public NSSplitViewDelegate {
 public:
  // Made on first read, with this controller as its delegate.
  std::shared_ptr<NSSplitView> splitView();
  const std::vector<std::shared_ptr<NSSplitViewItem>>& splitViewItems() const { return m_items; }
  void addSplitViewItem(const std::shared_ptr<NSSplitViewItem>& item);
  void removeSplitViewItem(const std::shared_ptr<NSSplitViewItem>& item);

 protected:
  void loadView() override;

 private:
  std::shared_ptr<NSSplitView> m_splitView;
  std::vector<std::shared_ptr<NSSplitViewItem>> m_items;
};
