/*
 * Keeps the view tree and carries geometry, redraw requests, events and layout through it. A
 * parent owns its subviews in back-to-front order, while the link up is weak; the window link is
 * set at the root, so window(), and the redraw requests that use it, climb the tree. Frames are in
 * the superview's coordinates and bounds in the view's own, and ToSuperview and FromSuperview are
 * the one-level steps under point conversion and hit testing. A size change runs down through
 * setFrame and resizeSubviewsWithOldSize, a layout pass through layoutSubtreeIfNeeded.
 */
#include "platform/appkit/NSView.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/LayoutSolver.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSViewController.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSValue.h"

namespace {
NSView::HitTestHook& Hook() {
  static NSView::HitTestHook hook;
  return hook;
}
}  // namespace

std::shared_ptr<NSView> NSView::make(NSRect frame) { return std::make_shared<NSView>(frame); }

namespace {
// One axis of a subview's autoresizing: the superview grew by delta; the flexible parts
// among (lower margin, size, upper margin) share it in proportion to what they are now,
// or evenly when they are all zero.
void AutoresizeAxis(double& lower, double& size, double upper, double delta, bool flexLower, bool flexSize,
                    bool flexUpper) {
  const int count = int(flexLower) + int(flexSize) + int(flexUpper);
  if (count == 0 || delta == 0) return;
  // A negative margin, of a subview reaching past its superview's edge, weighs 0 instead of
  // pulling the shares the wrong way.
  const double parts[3] = {flexLower ? std::max(0.0, lower) : 0, flexSize ? std::max(0.0, size) : 0,
                           flexUpper ? std::max(0.0, upper) : 0};
  const double total = parts[0] + parts[1] + parts[2];
  // With margins 20 and 20, size 60 and delta 40, a flexible lower margin and size weigh 20 and 60
  // of 80: the margin grows by 10, the size by 30, and the upper margin stays 20 (30 + 90 + 20 =
  // 140).
  auto share = [&](int i, bool flexible) {
    if (!flexible) return 0.0;
    return total > 0 ? delta * parts[i] / total : delta / count;
  };
  const double lowerShare = share(0, flexLower), sizeShare = share(1, flexSize);
  lower += lowerShare;
  size = std::max(0.0, size + sizeShare);
}
}  // namespace

void NSView::setFrame(NSRect frame) {
  if (frame == m_frame) return;
  const NSSize oldSize = m_frame.size;
  willChangeValueForKey("frame", NSValue::valueWithRect(m_frame));
  m_frame = frame;
  // A frame 200 wide at scale 2 shows 100 bounds units; the bounds origin is kept.
  m_bounds.size = {frame.size.width / m_boundsScale.width, frame.size.height / m_boundsScale.height};
  m_layer.setFrame(frame);
  m_layer.setBounds(m_bounds);
  setNeedsDisplay();
  if (auto w = window()) w->setNeedsTrackingCheck();
  didChangeValueForKey("frame", NSValue::valueWithRect(frame));
  // Runs last, because the subviews are measured against the new m_frame; a pure move leaves them
  // alone.
  if (oldSize != frame.size) resizeSubviewsWithOldSize(oldSize);
}

void NSView::resizeSubviewsWithOldSize(NSSize oldSize) {
  const NSSize size = m_frame.size;
  // Iterates over a copy, since setFrame tells observers and may be overridden, and either could
  // change the subview list.
  for (const auto& sub : std::vector(m_subviews)) {
    const unsigned mask = sub->m_autoresizingMask;
    if (mask == NSViewNotSizable) continue;
    NSRect f = sub->frame();
    // The upper margin is not stored, so it is worked out from the superview's old size; the new
    // size would count the growth twice.
    AutoresizeAxis(f.origin.x, f.size.width, oldSize.width - f.maxX(), size.width - oldSize.width,
                   mask & NSViewMinXMargin, mask & NSViewWidthSizable, mask & NSViewMaxXMargin);
    AutoresizeAxis(f.origin.y, f.size.height, oldSize.height - f.maxY(), size.height - oldSize.height,
                   mask & NSViewMinYMargin, mask & NSViewHeightSizable, mask & NSViewMaxYMargin);
    sub->setFrame(f);
  }
}

void NSView::setBounds(NSRect bounds) {
  m_bounds = bounds;
  m_layer.setBounds(bounds);
  setNeedsDisplay();
  if (auto w = window()) w->setNeedsTrackingCheck();
}

void NSView::scaleUnitSquareToSize(NSSize size) {
  const bool usable = std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
  if (!usable) return;
  // Scales accumulate: 2 and then 3 make 6, and a frame 600 wide then shows 100 bounds units.
  m_boundsScale = {m_boundsScale.width * size.width, m_boundsScale.height * size.height};
  setBounds({m_bounds.origin, {m_frame.size.width / m_boundsScale.width, m_frame.size.height / m_boundsScale.height}});
}

void NSView::addSubview(const std::shared_ptr<NSView>& view) {
  if (!view || view.get() == this) return;
  // Leaving the old superview first keeps a view in one list at a time; adding a view to its
  // present superview again moves it to the front.
  view->removeFromSuperview();
  view->m_superview = std::static_pointer_cast<NSView>(shared_from_this());
  m_subviews.push_back(view);
  view->viewDidMoveToWindow();
  setNeedsDisplay();
}

void NSView::addSubview(const std::shared_ptr<NSView>& view, NSWindowOrderingMode place, const NSView* other) {
  if (!view || view.get() == this || place == NSWindowOrderingMode::kOut) return;
  view->removeFromSuperview();
  // Looked up only after the removal, which may have shifted this same list. If other is not
  // found, or is the view itself, the view goes in front.
  auto at = m_subviews.end();
  if (other) {
    at = std::find_if(m_subviews.begin(), m_subviews.end(), [other](const auto& v) { return v.get() == other; });
    if (at != m_subviews.end() && place == NSWindowOrderingMode::kAbove) ++at;
  } else if (place == NSWindowOrderingMode::kBelow) {
    at = m_subviews.begin();
  }
  view->m_superview = std::static_pointer_cast<NSView>(shared_from_this());
  m_subviews.insert(at, view);
  view->viewDidMoveToWindow();
  setNeedsDisplay();
}

std::shared_ptr<NSView> NSView::viewWithTag(long tag) {
  if (m_tag == tag) return std::static_pointer_cast<NSView>(shared_from_this());
  for (const auto& sub : m_subviews)
    if (auto found = sub->viewWithTag(tag)) return found;
  return nullptr;
}

void NSView::removeFromSuperview() {
  auto parent = superview();
  if (!parent) return;
  auto self = std::static_pointer_cast<NSView>(shared_from_this());  // keeps this alive to the end
  // Constraints the parent holds about this view go with it, as on the platform.
  std::erase_if(parent->m_constraints, [this](const std::shared_ptr<NSLayoutConstraint>& c) { return c->involves(this); });
  std::erase(parent->m_subviews, self);
  m_superview.reset();
  // The link up is already cut, so the parent has to ask for the redraw of the area the view
  // leaves.
  parent->setNeedsDisplay();
}

std::shared_ptr<NSWindow> NSView::window() const {
  const NSView* v = this;
  while (auto parent = v->superview()) v = parent.get();
  return v->m_window.lock();
}

bool NSView::isDescendantOf(const NSView* ancestor) const {
  for (const NSView* v = this; v; v = v->superview().get())
    if (v == ancestor) return true;
  return false;
}

void NSView::setHidden(bool hidden) {
  // No change, nothing to draw again: layout passes that run while drawing set it often.
  if (hidden == m_hidden) return;
  m_hidden = hidden;
  if (auto parent = superview()) parent->setNeedsDisplay();
}

void NSView::setAlphaValue(double alpha) {
  m_alpha = std::clamp(alpha, 0.0, 1.0);
  setNeedsDisplay();
}

CALayer& NSView::layer() {
  m_wantsLayer = true;
  return m_layer;
}

void NSView::setNeedsDisplay(bool needs) {
  m_needsDisplay = needs;
  if (!needs) return;
  if (auto w = window()) w->viewNeedsDisplay(std::static_pointer_cast<NSView>(weak_from_this().lock()));
}

void NSView::drawRect(cairo_t*, NSRect) {}

// Unflipped, in bounds 100 high with origin 0, a rect at y 10 with height 20 has its top at 30 and
// so lands at y 70, measured down from the top.
NSRect NSView::rectForDrawing(NSRect r) const {
  const double y = isFlipped() ? r.origin.y - m_bounds.origin.y : m_bounds.size.height - (r.maxY() - m_bounds.origin.y);
  return NSMakeRect(r.origin.x - m_bounds.origin.x, y, r.size.width, r.size.height);
}

// Goes through the height above the frame's bottom edge, which serves both orientations. In a
// flipped view 100 high, framed at (10, 20) in an unflipped superview, with scale 1 and bounds
// origin 0, the point (5, 30) is 70 above the bottom and becomes (15, 90).
NSPoint NSView::ToSuperview(NSPoint p) const {
  auto parent = superview();
  const double h = m_frame.size.height, sx = m_boundsScale.width, sy = m_boundsScale.height;
  const double fromBottom = isFlipped() ? h - (p.y - m_bounds.origin.y) * sy : (p.y - m_bounds.origin.y) * sy;
  const double x = m_frame.origin.x + (p.x - m_bounds.origin.x) * sx;
  if (parent && parent->isFlipped()) return {x, m_frame.origin.y + (h - fromBottom)};
  return {x, m_frame.origin.y + fromBottom};
}

// Inverse of ToSuperview; the two must change together or points stop surviving the round trip:
// (15, 90) in the example there gives back (5, 30).
NSPoint NSView::FromSuperview(NSPoint p) const {
  auto parent = superview();
  const double h = m_frame.size.height, sx = m_boundsScale.width, sy = m_boundsScale.height;
  const double fromBottom = parent && parent->isFlipped() ? h - (p.y - m_frame.origin.y) : p.y - m_frame.origin.y;
  const double x = (p.x - m_frame.origin.x) / sx + m_bounds.origin.x;
  if (isFlipped()) return {x, (h - fromBottom) / sy + m_bounds.origin.y};
  return {x, fromBottom / sy + m_bounds.origin.y};
}

NSPoint NSView::convertPointToView(NSPoint point, const NSView* view) const {
  // Up to the root (window coordinates when view is nil), then down to the view.
  const NSView* v = this;
  // The root's own frame origin is not added, because its coordinates already serve as the
  // window's.
  for (; v->superview(); v = v->superview().get()) point = v->ToSuperview(point);
  if (!view) return point;
  return view->convertPointFromView(point, nullptr);
}

NSPoint NSView::convertPointFromView(NSPoint point, const NSView* view) const {
  if (view) point = view->convertPointToView(point, nullptr);
  std::vector<const NSView*> chain;
  for (const NSView* v = this; v->superview(); v = v->superview().get()) chain.push_back(v);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) point = (*it)->FromSuperview(point);
  return point;
}

NSRect NSView::convertRectToView(NSRect rect, const NSView* view) const {
  const NSPoint a = convertPointToView(rect.origin, view);
  const NSPoint b = convertPointToView({rect.maxX(), rect.maxY()}, view);
  // A flip swaps the corners' order: y 10 to 30 in a flipped view 100 high becomes 90 to 70, so
  // the minimum and absolute difference restore y 70 and height 20.
  return NSMakeRect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

std::shared_ptr<NSView> NSView::hitTest(NSPoint point) {
  // hitTestImpl calls hitTest on the subviews, so the hook runs at each view the search reaches,
  // not just at the top; its last argument runs the built-in test.
  if (Hook()) return Hook()(*this, point, [this, point] { return hitTestImpl(point); });
  return hitTestImpl(point);
}

bool NSView::performKeyEquivalent(const NSEvent& event) {
  const auto subviews = m_subviews;  // a handler may change the tree
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
    if (!(*it)->isHidden() && (*it)->performKeyEquivalent(event)) return true;
  return false;
}

std::shared_ptr<NSView> NSView::hitTestImpl(NSPoint point) {
  if (m_hidden) return nullptr;
  auto parent = superview();
  // The point is in the superview's coordinates; a root view takes it as its own frame's.
  NSRect frameInParent = m_frame;
  if (!parent) frameInParent.origin = {};
  if (!frameInParent.contains(point)) return nullptr;
  const NSPoint local = parent ? FromSuperview(point) : point;
  for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it)
    if (auto hit = (*it)->hitTest(local)) return hit;
  return std::static_pointer_cast<NSView>(shared_from_this());
}

bool NSView::setHitTestHook(HitTestHook hook) {
  // The first hook stays; an empty one passed in returns true yet leaves the place free.
  if (Hook()) return false;
  Hook() = std::move(hook);
  return true;
}

bool NSView::hasHitTestHook() { return static_cast<bool>(Hook()); }

std::shared_ptr<NSResponder> NSView::nextResponder() const {
  // The controller's own nextResponder goes on to this view's superview, so the chain does not
  // come back here.
  if (auto controller = m_controller.lock()) return controller;
  if (auto parent = superview()) return parent;
  if (auto w = m_window.lock()) return w;
  return NSResponder::nextResponder();
}

void NSView::removeTrackingArea(const NSTrackingArea* area) {
  std::erase_if(m_trackingAreas, [area](const std::shared_ptr<NSTrackingArea>& a) { return a.get() == area; });
}

std::shared_ptr<NSTrackingArea> NSView::addTrackingRect(NSRect rect, const std::shared_ptr<NSResponder>& owner,
                                                        Id userData, bool assumeInside) {
  auto area = std::make_shared<NSTrackingArea>(
      rect, NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways | (assumeInside ? NSTrackingAssumeInside : 0u),
      owner, std::move(userData));
  addTrackingArea(area);
  return area;
}

void NSView::setToolTip(const std::string& tip) { m_toolTip = tip; }

void NSView::removeAllToolTips() {
  m_toolTip.clear();
  m_toolTipRects.clear();
}

std::string NSView::toolTipAt(NSPoint point) const {
  // Where tip rectangles overlap, the one added last wins.
  for (auto it = m_toolTipRects.rbegin(); it != m_toolTipRects.rend(); ++it)
    if (it->rect.contains(point)) return it->tip;
  return m_toolTip;
}

void NSView::addConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint) { m_constraints.push_back(constraint); }

void NSView::removeConstraint(const NSLayoutConstraint* constraint) {
  std::erase_if(m_constraints, [constraint](const std::shared_ptr<NSLayoutConstraint>& c) { return c.get() == constraint; });
}

void NSView::layoutSubtreeIfNeeded() {
  LayoutSolver::solve(*this);
  layout();
  // Copied after layout(), so subviews it added are included and later changes do not upset the
  // loop.
  for (const auto& sub : std::vector(m_subviews)) sub->layoutSubtreeIfNeeded();
}
