#include "platform/appkit/NSScrollView.h"

#include <algorithm>

#include "platform/appkit/NSGraphics.h"
#include "platform/foundation/NSNotificationCenter.h"

const char* const NSViewBoundsDidChangeNotification = "NSViewBoundsDidChangeNotification";

bool NSClipView::isFlipped() const {
  auto doc = documentView();
  return doc && doc->isFlipped();
}

void NSClipView::setBoundsAndNotify(NSRect bounds) {
  setBounds(bounds);
  if (auto doc = documentView()) doc->clipViewBoundsDidChange();
  if (auto scroll = std::dynamic_pointer_cast<NSScrollView>(superview())) scroll->tileScroller();
  if (m_posts) NSNotificationCenter::defaultCenter().postNotification(NSViewBoundsDidChangeNotification, shared_from_this());
}

std::shared_ptr<NSScrollView> NSScrollView::make(NSRect frame) { return std::make_shared<NSScrollView>(frame); }

NSScrollView::NSScrollView(NSRect frame) : NSView(frame) {}

std::shared_ptr<NSClipView> NSScrollView::contentView() {
  if (!m_clip) {
    m_clip = std::make_shared<NSClipView>(NSMakeRect(0, 0, frame().size.width, frame().size.height));
    addSubview(m_clip);
  }
  return m_clip;
}

void NSScrollView::setFrame(NSRect frame) {
  NSView::setFrame(frame);
  if (!m_clip) return;
  m_clip->setFrame(NSMakeRect(0, 0, frame.size.width, frame.size.height));
  if (auto doc = m_clip->documentView()) doc->clipViewBoundsDidChange();
  tileScroller();
}

std::shared_ptr<NSView> NSScrollView::documentView() { return contentView()->documentView(); }

void NSScrollView::setDocumentView(const std::shared_ptr<NSView>& view) {
  auto clip = contentView();
  if (auto old = clip->documentView()) old->removeFromSuperview();
  if (view) clip->addSubview(view);
}

void NSScrollView::scrollWheel(const NSEvent& event) {
  auto clip = contentView();
  auto doc = clip->documentView();
  if (!doc) return;
  NSRect visible = clip->bounds();
  // A flipped document has its top at y 0; an unflipped one at its height.
  const double step = doc->isFlipped() ? -event.scrollingDeltaY() : event.scrollingDeltaY();
  scrollToOffsetY(visible.origin.y + step);
}

void NSScrollView::scrollToOffsetY(double y) {
  auto clip = contentView();
  auto doc = clip->documentView();
  if (!doc) return;
  NSRect visible = clip->bounds();
  const double end = std::max(0.0, doc->frame().size.height - visible.size.height);
  visible.origin.y = std::clamp(y, 0.0, end);
  if (visible.origin.y != clip->bounds().origin.y) clip->setBoundsAndNotify(visible);
}

void NSScrollView::setHasVerticalScroller(bool on) {
  m_vertical = on;
  if (!on) {
    if (m_scroller) m_scroller->removeFromSuperview();
    m_scroller.reset();
    return;
  }
  if (!m_scroller) m_scroller = std::make_shared<NSScroller>();
  contentView();
  addSubview(m_scroller);  // above the clip view
  tileScroller();
}

void NSScrollView::tileScroller() {
  if (!m_scroller) return;
  const NSSize size = frame().size;
  m_scroller->setFrame(NSMakeRect(size.width - NSScroller::kWidth, 0, NSScroller::kWidth, size.height));
  auto doc = contentView()->documentView();
  m_scroller->setHidden(!doc || doc->frame().size.height <= size.height);
  m_scroller->setNeedsDisplay();
}

std::shared_ptr<NSScrollView> NSScroller::Owner() const { return std::dynamic_pointer_cast<NSScrollView>(superview()); }

NSRect NSScroller::knobRect() const {
  auto owner = Owner();
  auto doc = owner ? owner->contentView()->documentView() : nullptr;
  const double track = frame().size.height;
  if (!doc || doc->frame().size.height <= 0) return NSMakeRect(0, 0, kWidth, track);
  const double docHeight = doc->frame().size.height;
  const NSRect visible = owner->contentView()->bounds();
  const double knob = std::min(track, std::max(kMinimumKnob, track * visible.size.height / docHeight));
  const double range = docHeight - visible.size.height;
  const double top = range > 0 ? (track - knob) * visible.origin.y / range : 0;
  return NSMakeRect(0, top, kWidth, knob);
}

void NSScroller::ScrollKnobTo(double knobTop) {
  auto owner = Owner();
  auto doc = owner ? owner->contentView()->documentView() : nullptr;
  if (!doc) return;
  const NSRect knob = knobRect();
  const double room = frame().size.height - knob.size.height;
  const double range = doc->frame().size.height - owner->contentView()->bounds().size.height;
  if (room <= 0 || range <= 0) return;
  owner->scrollToOffsetY(std::clamp(knobTop, 0.0, room) / room * range);
}

void NSScroller::mouseDown(const NSEvent& event) {
  const NSPoint at = convertPointFromView(event.locationInWindow(), nullptr);
  const NSRect knob = knobRect();
  if (at.y >= knob.minY() && at.y < knob.maxY()) {
    m_dragging = true;
    m_grabOffset = at.y - knob.minY();
    return;
  }
  // A click in the track pages towards it.
  auto owner = Owner();
  if (!owner) return;
  const NSRect visible = owner->contentView()->bounds();
  owner->scrollToOffsetY(visible.origin.y + (at.y < knob.minY() ? -visible.size.height : visible.size.height));
}

void NSScroller::mouseDragged(const NSEvent& event) {
  if (!m_dragging) return;
  ScrollKnobTo(convertPointFromView(event.locationInWindow(), nullptr).y - m_grabOffset);
}

void NSScroller::drawRect(cairo_t* cr, NSRect dirtyRect) {
  NSView::drawRect(cr, dirtyRect);
  const NSRect knob = rectForDrawing(knobRect());
  const auto grey = NSColor::colorWithRGBA(0, 0, 0, 0.35);
  NSRectFillUsingOperation(cr, NSMakeRect(knob.origin.x + 4, knob.origin.y + 2, 7, knob.size.height - 4), *grey,
                           NSCompositingOperation::kSourceOver);
}

void NSScrollViewDocumentDidResize(const NSView& document) {
  auto clip = std::dynamic_pointer_cast<NSClipView>(document.superview());
  auto scroll = clip ? std::dynamic_pointer_cast<NSScrollView>(clip->superview()) : nullptr;
  if (!scroll) return;
  // A document that shrank below the visible part pulls it back to its end, or its top.
  const NSRect visible = clip->bounds();
  if (visible.origin.y > std::max(0.0, document.frame().size.height - visible.size.height))
    scroll->scrollToOffsetY(visible.origin.y);
  scroll->tileScroller();
}
