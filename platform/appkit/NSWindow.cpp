#include "platform/appkit/NSWindow.h"

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSRunLoop.h"

std::shared_ptr<NSWindow> NSWindow::make(NSRect contentRect) {
  auto window = std::make_shared<NSWindow>(contentRect);
  window->setContentView(NSView::make(NSMakeRect(0, 0, contentRect.size.width, contentRect.size.height)));
  return window;
}

void NSWindow::setFrame(NSRect frame) {
  m_frame = frame;
  if (m_contentView) m_contentView->setFrame(NSMakeRect(0, 0, frame.size.width, frame.size.height));
  setViewsNeedDisplay();
}

void NSWindow::setContentView(const std::shared_ptr<NSView>& view) {
  if (m_contentView) m_contentView->m_window.reset();
  m_contentView = view;
  if (!view) return;
  view->removeFromSuperview();
  view->m_window = std::static_pointer_cast<NSWindow>(shared_from_this());
  view->setFrame(NSMakeRect(0, 0, m_frame.size.width, m_frame.size.height));
  setViewsNeedDisplay();
}

void NSWindow::setBackgroundColor(NSColorRef color) {
  m_background = std::move(color);
  setViewsNeedDisplay();
}

void NSWindow::makeKeyAndOrderFront() {
  m_visible = true;
  NSApplication::shared()->windowBecameKey(std::static_pointer_cast<NSWindow>(shared_from_this()));
  if (m_backend) m_backend->show(*this);
}

void NSWindow::orderOut() {
  m_visible = false;
  if (m_backend) m_backend->hide(*this);
}

bool NSWindow::isKeyWindow() const { return NSApplication::shared()->keyWindow().get() == this; }

std::shared_ptr<NSResponder> NSWindow::firstResponder() const {
  if (auto held = m_firstResponder.lock()) return held;
  return std::const_pointer_cast<NSResponder>(std::static_pointer_cast<const NSResponder>(shared_from_this()));
}

bool NSWindow::makeFirstResponder(const std::shared_ptr<NSResponder>& responder) {
  if (responder && !responder->acceptsFirstResponder()) return false;
  m_firstResponder = responder;
  return true;
}

void NSWindow::sendEvent(const NSEvent& event) {
  switch (event.type()) {
    case NSEventType::kLeftMouseDown:
      if (auto hit = m_contentView ? m_contentView->hitTest(event.locationInWindow()) : nullptr) {
        m_mouseDownView = hit;
        hit->mouseDown(event);
      }
      break;
    case NSEventType::kLeftMouseUp:
      if (auto view = m_mouseDownView.lock()) view->mouseUp(event);
      m_mouseDownView.reset();
      break;
    case NSEventType::kMouseMoved:
      UpdateTracking(event);
      UpdateToolTip(event.locationInWindow());
      if (auto hit = m_contentView ? m_contentView->hitTest(event.locationInWindow()) : nullptr) hit->mouseMoved(event);
      break;
    case NSEventType::kKeyDown: firstResponder()->keyDown(event); break;
    case NSEventType::kKeyUp: firstResponder()->keyUp(event); break;
    default: break;
  }
}

namespace {
void CollectViews(const std::shared_ptr<NSView>& view, std::vector<std::shared_ptr<NSView>>& out) {
  if (!view || view->isHidden()) return;
  out.push_back(view);
  for (const auto& sub : view->subviews()) CollectViews(sub, out);
}
}  // namespace

void NSWindow::UpdateTracking(const NSEvent& event) {
  std::vector<std::shared_ptr<NSView>> views;
  CollectViews(m_contentView, views);
  const auto self = std::static_pointer_cast<NSWindow>(shared_from_this());
  for (const auto& view : views) {
    const NSPoint local = view->convertPointFromView(event.locationInWindow(), nullptr);
    for (const auto& area : std::vector(view->trackingAreas())) {
      const NSRect rect = (area->options() & NSTrackingInVisibleRect) ? view->bounds() : area->rect();
      const bool inside = rect.contains(local);
      if (inside == area->mouseInside) continue;
      area->mouseInside = inside;
      auto owner = area->owner();
      if (!owner || !(area->options() & NSTrackingMouseEnteredAndExited)) continue;
      auto crossing = NSEvent::mouseEvent(inside ? NSEventType::kMouseEntered : NSEventType::kMouseExited,
                                          event.locationInWindow(), event.modifierFlags(), 0, self);
      crossing->setTrackingArea(area);
      inside ? owner->mouseEntered(*crossing) : owner->mouseExited(*crossing);
    }
  }
}

void NSWindow::UpdateToolTip(NSPoint location) {
  std::string tip;
  if (m_contentView) {
    // The deepest visible view under the mouse with a tip, whatever hit testing says.
    std::vector<std::shared_ptr<NSView>> views;
    CollectViews(m_contentView, views);
    for (auto it = views.rbegin(); it != views.rend() && tip.empty(); ++it) {
      const NSPoint local = (*it)->convertPointFromView(location, nullptr);
      if ((*it)->bounds().contains(local)) tip = (*it)->toolTipAt(local);
    }
  }
  if (tip == m_pendingToolTip) return;
  m_pendingToolTip = tip;
  const uint64_t generation = ++m_toolTipGeneration;
  if (!m_visibleToolTip.empty()) {
    m_visibleToolTip.clear();
    setViewsNeedDisplay();
  }
  if (tip.empty()) return;
  std::weak_ptr<NSWindow> weak = std::static_pointer_cast<NSWindow>(shared_from_this());
  NSRunLoop::postAfter(kToolTipDelayMs, [weak, generation, tip, location] {
    auto self = weak.lock();
    if (!self || self->m_toolTipGeneration != generation) return;
    self->m_visibleToolTip = tip;
    self->m_toolTipAt = location;
    self->setViewsNeedDisplay();
  });
}

void NSWindow::setViewsNeedDisplay() {
  if (!m_backend || m_displayPending) return;
  m_displayPending = true;
  std::weak_ptr<NSWindow> weak = std::static_pointer_cast<NSWindow>(shared_from_this());
  NSRunLoop::post([weak] {
    if (auto self = weak.lock()) self->displayIfNeeded();
  });
}

void NSWindow::displayIfNeeded() {
  m_displayPending = false;
  if (m_contentView) m_contentView->layoutSubtreeIfNeeded();
  if (m_backend) m_backend->needsDisplay(*this);
}
