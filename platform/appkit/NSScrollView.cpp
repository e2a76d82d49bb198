/*
 * Keeps a clip view's bounds origin, the scrolled offset, inside the range that OffsetRange works
 * out from the document, the visible size and the insets. Scrolling by the program goes to
 * scrollToPoint directly, while the wheel and the scrollers go through liveScrollTo between
 * beginLiveScroll and endLiveScroll, which add the live notifications. A move then passes through
 * setBoundsAndNotify, which tells the document and places the scrollers. The scrollers store no
 * offset of their own: they read it from the clip view to place the knob and change it through
 * their owner.
 */
#include "platform/appkit/NSScrollView.h"

#include <algorithm>

#include "platform/appkit/NSGraphics.h"
#include "platform/foundation/NSNotificationCenter.h"

const char* const NSViewBoundsDidChangeNotification = "NSViewBoundsDidChangeNotification";
const char* const NSScrollViewWillStartLiveScrollNotification = "NSScrollViewWillStartLiveScrollNotification";
const char* const NSScrollViewDidLiveScrollNotification = "NSScrollViewDidLiveScrollNotification";
const char* const NSScrollViewDidEndLiveScrollNotification = "NSScrollViewDidEndLiveScrollNotification";

namespace {

std::shared_ptr<NSScrollView> ScrollViewOf(const NSClipView& clip) {
  return std::dynamic_pointer_cast<NSScrollView>(clip.superview());
}

// The offsets the clip view's bounds origin may take: the document, widened by the
// insets, less what shows.
NSRect OffsetRange(const NSClipView& clip, NSEdgeInsets insets) {
  auto doc = clip.documentView();
  // Without a document the range is empty at zero, so scrollToPoint puts the offset back to 0, 0.
  if (!doc) return {};
  const NSSize size = doc->frame().size, visible = clip.bounds().size;
  // An unflipped document's top is at its height: the top inset widens the far end.
  const double low = doc->isFlipped() ? insets.top : insets.bottom, high = doc->isFlipped() ? insets.bottom : insets.top;
  const double minX = -insets.left, minY = -low;
  // The maximum never falls below the minimum, which std::clamp needs. A flipped document 300
  // high, seen through 100 with a top inset of 20, gives y from -20 to 200; unflipped it gives 0
  // to 220.
  const double maxX = std::max(minX, size.width - visible.width + insets.right);
  const double maxY = std::max(minY, size.height - visible.height + high);
  return NSMakeRect(minX, minY, maxX - minX, maxY - minY);
}

void Post(const char* name, const std::shared_ptr<NSObject>& object) {
  NSNotificationCenter::defaultCenter().postNotification(name, object);
}

}  // namespace

// Follows the document, so the offset grows the same way as the document's own y.
bool NSClipView::isFlipped() const {
  auto doc = documentView();
  return doc && doc->isFlipped();
}

void NSClipView::setBoundsAndNotify(NSRect bounds) {
  // The bounds change first, so the document, the scrollers and observers all read the new offset.
  // Nothing is clamped here; scrollToPoint does that.
  setBounds(bounds);
  if (auto doc = documentView()) doc->clipViewBoundsDidChange();
  if (auto scroll = ScrollViewOf(*this)) scroll->tileScroller();
  if (m_posts) NSNotificationCenter::defaultCenter().postNotification(NSViewBoundsDidChangeNotification, shared_from_this());
}

void NSClipView::scrollToPoint(NSPoint point) {
  auto scroll = ScrollViewOf(*this);
  const NSRect range = OffsetRange(*this, scroll ? scroll->contentInsets() : NSEdgeInsets{});
  NSRect visible = bounds();
  visible.origin = {std::clamp(point.x, range.minX(), range.maxX()), std::clamp(point.y, range.minY(), range.maxY())};
  // An unchanged offset stops here, so nobody is told and the scrollers are not tiled; callers
  // that changed a size or the insets tile them themselves.
  if (visible.origin.x != bounds().origin.x || visible.origin.y != bounds().origin.y) setBoundsAndNotify(visible);
}

void NSView::scrollPoint(NSPoint point) {
  // Only the nearest clip view above moves, even when scroll views are nested; with none above,
  // the call does nothing.
  for (auto up = superview(); up; up = up->superview()) {
    auto clip = std::dynamic_pointer_cast<NSClipView>(up);
    if (!clip) continue;
    clip->scrollToPoint(clip->convertPointFromView(point, this));
    return;
  }
}

std::shared_ptr<NSScrollView> NSScrollView::make(NSRect frame) { return std::make_shared<NSScrollView>(frame); }

NSScrollView::NSScrollView(NSRect frame) : NSView(frame) {}

std::shared_ptr<NSClipView> NSScrollView::contentView() {
  // Made on first use. The clip view is the scroll view's first subview when made before any
  // other, and the scrollers rely on being added after it.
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
  // The old document goes first because the clip view takes its first subview as the document; a
  // new one added behind it would not count. Null leaves the clip view empty.
  if (auto old = clip->documentView()) old->removeFromSuperview();
  if (view) clip->addSubview(view);
}

NSRect NSScrollView::offsetRange() { return OffsetRange(*contentView(), m_insets); }

void NSScrollView::setContentInsets(NSEdgeInsets insets) {
  m_insets = insets;
  auto clip = contentView();
  // Scrolling to the present offset clamps it to the range the new insets give.
  clip->scrollToPoint(clip->bounds().origin);
  tileScroller();
}

void NSScrollView::beginLiveScroll() { Post(NSScrollViewWillStartLiveScrollNotification, shared_from_this()); }

void NSScrollView::liveScrollTo(NSPoint offset) {
  auto clip = contentView();
  const NSPoint before = clip->bounds().origin;
  clip->scrollToPoint(offset);
  const NSPoint after = clip->bounds().origin;
  // Compared after clamping, so a push against the end of the document posts no move.
  if (after.x != before.x || after.y != before.y) Post(NSScrollViewDidLiveScrollNotification, shared_from_this());
}

void NSScrollView::endLiveScroll() { Post(NSScrollViewDidEndLiveScrollNotification, shared_from_this()); }

void NSScrollView::scrollWheel(const NSEvent& event) {
  auto clip = contentView();
  auto doc = clip->documentView();
  if (!doc) return;
  const NSPoint at = clip->bounds().origin;
  // A flipped document has its top at y 0; an unflipped one at its height.
  const double stepY = doc->isFlipped() ? -event.scrollingDeltaY() : event.scrollingDeltaY();
  beginLiveScroll();
  liveScrollTo({at.x - event.scrollingDeltaX(), at.y + stepY});
  endLiveScroll();
}

void NSScrollView::scrollToOffsetY(double y) {
  auto clip = contentView();
  // Goes past liveScrollTo, so no live notification is posted; x stays as it is.
  clip->scrollToPoint({clip->bounds().origin.x, y});
}

void NSScrollView::setHasVerticalScroller(bool on) {
  m_vertical = on;
  SetHasScroller(true, on);
}

void NSScrollView::setHasHorizontalScroller(bool on) {
  m_horizontal = on;
  SetHasScroller(false, on);
}

void NSScrollView::SetHasScroller(bool vertical, bool on) {
  auto& scroller = ScrollerFor(vertical);
  if (!on) {
    if (scroller) scroller->removeFromSuperview();
    scroller.reset();
    // Tiled again so that the other scroller can take over the corner this one leaves.
    tileScroller();
    return;
  }
  if (!scroller) scroller = std::make_shared<NSScroller>(vertical);
  // Called for its effect: the clip view must exist before the scroller is added, or it would be
  // added later and cover it.
  contentView();
  addSubview(scroller);  // above the clip view
  tileScroller();
}

void NSScrollView::tileScroller() {
  const NSSize size = frame().size;
  const NSRect range = OffsetRange(*contentView(), m_insets);
  const bool doc = static_cast<bool>(contentView()->documentView());
  if (m_horizontalScroller) m_horizontalScroller->setHidden(!doc || range.size.width <= 0);
  if (m_verticalScroller) m_verticalScroller->setHidden(!doc || range.size.height <= 0);
  // Read after both setHidden calls, since each bar's length depends on whether the other shows.
  // In a 200 by 100 view with both, the vertical bar is 85 long from y 15 and the horizontal one
  // 185 long, leaving the corner free.
  const bool across = m_horizontalScroller && !m_horizontalScroller->isHidden();
  const bool down = m_verticalScroller && !m_verticalScroller->isHidden();
  const double bar = NSScroller::kWidth;
  // Drawn again only when placed anew: the layout that runs while drawing tiles them too.
  auto place = [](NSScroller& scroller, NSRect frame) {
    if (scroller.frame() == frame) return;
    scroller.setFrame(frame);
    scroller.setNeedsDisplay();
  };
  if (m_verticalScroller)
    place(*m_verticalScroller, NSMakeRect(size.width - bar, across ? bar : 0, bar, size.height - (across ? bar : 0)));
  if (m_horizontalScroller) place(*m_horizontalScroller, NSMakeRect(0, 0, size.width - (down ? bar : 0), bar));
}

std::shared_ptr<NSScrollView> NSScroller::Owner() const { return std::dynamic_pointer_cast<NSScrollView>(superview()); }

// The knob's share of the track is the visible part's share of the whole scrollable length, span
// plus shown. With a track of 200, 100 shown and a span of 300 the knob is 50 long; at offset 150
// from the top it starts at 75, halfway along the free 150.
NSRect NSScroller::knobRect() const {
  const double track = m_vertical ? frame().size.height : frame().size.width;
  const auto whole = [&](double start, double length) {
    return m_vertical ? NSMakeRect(0, start, kWidth, length) : NSMakeRect(start, 0, length, kWidth);
  };
  auto owner = Owner();
  auto doc = owner ? owner->contentView()->documentView() : nullptr;
  if (!doc) return whole(0, track);
  const NSRect range = owner->offsetRange(), visible = owner->contentView()->bounds();
  const double span = m_vertical ? range.size.height : range.size.width;
  const double shown = m_vertical ? visible.size.height : visible.size.width;
  if (span <= 0 || shown <= 0) return whole(0, track);
  // The outer min keeps the knob inside a track shorter than kMinimumKnob.
  const double knob = std::min(track, std::max(kMinimumKnob, track * shown / (span + shown)));
  // How far along the document the view is, from its top or left edge.
  const double fraction = !m_vertical       ? (visible.origin.x - range.minX()) / span
                          : doc->isFlipped() ? (visible.origin.y - range.minY()) / span
                                             : (range.maxY() - visible.origin.y) / span;
  // Clamped because setBoundsAndNotify can set an offset outside the range.
  return whole((track - knob) * std::clamp(fraction, 0.0, 1.0), knob);
}

// The reverse of knobRect: in a track of 200 with a knob of 50, a start of 75 is half of the free
// 150, so the offset goes halfway through the range.
void NSScroller::ScrollKnobTo(double knobStart) {
  auto owner = Owner();
  auto doc = owner ? owner->contentView()->documentView() : nullptr;
  if (!doc) return;
  const NSRect knob = knobRect(), range = owner->offsetRange();
  const double room = (m_vertical ? frame().size.height - knob.size.height : frame().size.width - knob.size.width);
  // A knob that fills the track has nowhere to go, and the division below needs room above zero.
  if (room <= 0) return;
  const double fraction = std::clamp(knobStart, 0.0, room) / room;
  NSPoint offset = owner->contentView()->bounds().origin;
  if (!m_vertical) offset.x = range.minX() + fraction * range.size.width;
  else if (doc->isFlipped()) offset.y = range.minY() + fraction * range.size.height;
  else offset.y = range.maxY() - fraction * range.size.height;
  owner->liveScrollTo(offset);
}

void NSScroller::mouseDown(const NSEvent& event) {
  auto owner = Owner();
  if (!owner) return;
  owner->beginLiveScroll();
  // Set for a track click as well as a knob drag, so that mouseUp ends the gesture in both cases.
  m_live = true;
  const double at = Along(convertPointFromView(event.locationInWindow(), nullptr));
  const NSRect knob = knobRect();
  const double start = m_vertical ? knob.minY() : knob.minX(), end = m_vertical ? knob.maxY() : knob.maxX();
  if (at >= start && at < end) {
    m_dragging = true;
    // Keeps the grabbed spot under the pointer; without it the knob's start would jump to the
    // pointer on the first drag.
    m_grabOffset = at - start;
    return;
  }
  // A click in the track pages towards it: a page is what shows.
  auto doc = owner->contentView()->documentView();
  const NSRect visible = owner->contentView()->bounds();
  const double towards = at < start ? -1 : 1;
  NSPoint offset = visible.origin;
  if (!m_vertical) offset.x += towards * visible.size.width;
  else offset.y += (doc && !doc->isFlipped() ? -towards : towards) * visible.size.height;
  owner->liveScrollTo(offset);
}

void NSScroller::mouseDragged(const NSEvent& event) {
  if (!m_dragging) return;
  ScrollKnobTo(Along(convertPointFromView(event.locationInWindow(), nullptr)) - m_grabOffset);
}

void NSScroller::mouseUp(const NSEvent&) {
  m_dragging = false;
  // Posts the end once for each start, and not at all for a release without a press here.
  if (!m_live) return;
  m_live = false;
  if (auto owner = Owner()) owner->endLiveScroll();
}

void NSScroller::drawRect(cairo_t* cr, NSRect dirtyRect) {
  NSView::drawRect(cr, dirtyRect);
  const NSRect knob = rectForDrawing(knobRect());
  const auto grey = NSColor::colorWithRGBA(0, 0, 0, 0.35);
  // A bar 7 thick with 4 on either side fills the 15 of kWidth.
  const NSRect bar = m_vertical ? NSMakeRect(knob.origin.x + 4, knob.origin.y + 2, 7, knob.size.height - 4)
                                : NSMakeRect(knob.origin.x + 2, knob.origin.y + 4, knob.size.width - 4, 7);
  NSRectFillUsingOperation(cr, bar, *grey, NSCompositingOperation::kSourceOver);
}

void NSScrollViewDocumentDidResize(const NSView& document) {
  auto clip = std::dynamic_pointer_cast<NSClipView>(document.superview());
  auto scroll = clip ? ScrollViewOf(*clip) : nullptr;
  if (!scroll) return;
  // A document that shrank below the visible part pulls it back within its end.
  clip->scrollToPoint(clip->bounds().origin);
  scroll->tileScroller();
}
