#include "platform/appkit/NSSplitView.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/appkit/NSLayoutConstraint.h"

namespace {

// The bounds a view's own constant width (or height) inequalities put on it.
void SplitPaneLimits(const NSView& pane, bool vertical, double& low, double& high) {
  const NSLayoutAttribute want = vertical ? NSLayoutAttribute::kWidth : NSLayoutAttribute::kHeight;
  for (const auto& c : pane.constraints()) {
    if (c->firstItem().get() != &pane || c->firstAttribute() != want || c->secondItem()) continue;
    if (c->priority < NSLayoutPriorityRequired || c->relation() == NSLayoutRelation::kEqual) continue;
    if (c->relation() != NSLayoutRelation::kLessThanOrEqual) low = std::max(low, c->constant);
    if (c->relation() != NSLayoutRelation::kGreaterThanOrEqual) high = std::min(high, c->constant);
  }
}

}  // namespace

double NSSplitView::dividerThickness(long index) {
  if (isDividerHidden(index)) return 0;
  return m_dividerStyle == NSSplitViewDividerStyle::kThin ? 1 : (m_dividerStyle == NSSplitViewDividerStyle::kThick ? 9 : 10);
}

bool NSSplitView::isDividerHidden(long index) {
  auto d = delegate();
  return d && d->splitViewShouldHideDividerAtIndex(*this, index);
}

bool NSSplitView::canCollapse(NSView& subview) {
  auto d = delegate();
  return d && d->splitViewCanCollapseSubview(*this, subview);
}

void NSSplitView::adjustSubviews() {
  const auto& panes = subviews();
  const size_t n = panes.size();
  const double total = m_vertical ? frame().size.width : frame().size.height;
  const double cross = m_vertical ? frame().size.height : frame().size.width;
  std::vector<double> extent(n), low(n, 0), high(n, std::numeric_limits<double>::infinity());
  double used = 0;
  for (size_t i = 0; i < n; ++i) {
    SplitPaneLimits(*panes[i], m_vertical, low[i], high[i]);
    high[i] = std::max(low[i], high[i]);
    if (i + 1 == n) break;
    extent[i] = std::clamp(Extent(*panes[i]), low[i], high[i]);
    used += extent[i] + dividerThickness(long(i));
  }
  if (n > 0) {
    // The last pane takes the rest; when that breaks its own limits the panes before it
    // give or take the difference within theirs, the nearest first.
    double rest = total - used;
    const double want = std::clamp(rest, low[n - 1], high[n - 1]);
    for (size_t i = n - 1; i-- > 0 && rest != want;) {
      const double shift = std::clamp(want - rest, extent[i] - high[i], extent[i] - low[i]);
      extent[i] -= shift;
      rest += shift;
    }
    extent[n - 1] = std::max(0.0, std::min(rest, high[n - 1]));
  }
  double at = 0;
  for (size_t i = 0; i < n; ++i) {
    const bool last = i + 1 == n;
    // Platform layout runs top-down; an unflipped vertical split still starts at the left.
    if (m_vertical) panes[i]->setFrame(NSMakeRect(at, 0, extent[i], cross));
    else panes[i]->setFrame(NSMakeRect(0, total - at - extent[i], cross, extent[i]));
    at += extent[i] + (last ? 0 : dividerThickness(long(i)));
  }
}

void NSSplitView::setFrame(NSRect frame) {
  const NSSize before = this->frame().size;
  NSView::setFrame(frame);
  if (frame.size != before) adjustSubviews();
}

double NSSplitView::positionOfDividerAtIndex(long index) const {
  const auto& panes = subviews();
  if (index < 0 || size_t(index) + 1 >= panes.size()) return 0;
  const NSRect f = panes[size_t(index)]->frame();
  return m_vertical ? f.maxX() : frame().size.height - f.minY();
}

double NSSplitView::setPositionOfDividerAtIndex(double position, long index) {
  const auto& panes = subviews();
  if (index < 0 || size_t(index) + 1 >= panes.size()) return 0;
  NSView& before = *panes[size_t(index)];
  NSView& after = *panes[size_t(index) + 1];
  const double start = positionOfDividerAtIndex(index) - Extent(before);
  const double thickness = dividerThickness(index);
  const double end = positionOfDividerAtIndex(index) + thickness + Extent(after);
  double minPos = start, maxPos = end - thickness;
  if (auto d = delegate()) {
    position = d->splitViewConstrainSplitPosition(*this, position, index);
    minPos = d->splitViewConstrainMinCoordinate(*this, minPos, index);
    maxPos = d->splitViewConstrainMaxCoordinate(*this, maxPos, index);
  }
  double lowBefore = 0, highBefore = std::numeric_limits<double>::infinity();
  double lowAfter = 0, highAfter = std::numeric_limits<double>::infinity();
  SplitPaneLimits(before, m_vertical, lowBefore, highBefore);
  SplitPaneLimits(after, m_vertical, lowAfter, highAfter);
  minPos = std::max({minPos, start + lowBefore, end - thickness - highAfter});
  maxPos = std::min({maxPos, start + highBefore, end - thickness - lowAfter});
  if (minPos <= maxPos) position = std::clamp(position, minPos, maxPos);
  const double beforeExtent = position - start, afterExtent = end - position - thickness;
  const double cross = m_vertical ? frame().size.height : frame().size.width;
  if (m_vertical) {
    before.setFrame(NSMakeRect(start, 0, beforeExtent, cross));
    after.setFrame(NSMakeRect(position + thickness, 0, afterExtent, cross));
  } else {
    const double h = frame().size.height;
    before.setFrame(NSMakeRect(0, h - position, cross, beforeExtent));
    after.setFrame(NSMakeRect(0, h - end, cross, afterExtent));
  }
  return position;
}

std::shared_ptr<NSSplitViewItem> NSSplitViewItem::splitViewItemWithViewController(
    const std::shared_ptr<NSViewController>& controller) {
  auto item = std::make_shared<NSSplitViewItem>();
  item->m_controller = controller;
  return item;
}

std::shared_ptr<NSSplitView> NSSplitViewController::splitView() {
  if (!m_splitView) {
    m_splitView = NSSplitView::make();
    m_splitView->setVertical(true);
    m_splitView->setDelegate(std::dynamic_pointer_cast<NSSplitViewDelegate>(shared_from_this()));
  }
  return m_splitView;
}

void NSSplitViewController::loadView() {
  // A plain view holding the split view, which follows its size.
  auto root = NSView::make(splitView()->frame());
  splitView()->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  root->addSubview(splitView());
  setView(root);
}

void NSSplitViewController::addSplitViewItem(const std::shared_ptr<NSSplitViewItem>& item) {
  if (!item || !item->viewController()) return;
  m_items.push_back(item);
  splitView()->addSubview(item->viewController()->view());
  splitView()->adjustSubviews();
}

void NSSplitViewController::removeSplitViewItem(const std::shared_ptr<NSSplitViewItem>& item) {
  auto it = std::find(m_items.begin(), m_items.end(), item);
  if (it == m_items.end()) return;
  m_items.erase(it);
  if (auto c = item->viewController())
    if (c->isViewLoaded()) c->view()->removeFromSuperview();
  splitView()->adjustSubviews();
}
