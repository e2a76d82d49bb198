#include "platform/appkit/NSScrollView.h"

#include <algorithm>

#include "platform/foundation/NSNotificationCenter.h"

const char* const NSViewBoundsDidChangeNotification = "NSViewBoundsDidChangeNotification";

bool NSClipView::isFlipped() const {
  auto doc = documentView();
  return doc && doc->isFlipped();
}

void NSClipView::setBoundsAndNotify(NSRect bounds) {
  setBounds(bounds);
  if (auto doc = documentView()) doc->clipViewBoundsDidChange();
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
  const double end = std::max(0.0, doc->frame().size.height - visible.size.height);
  visible.origin.y = std::clamp(visible.origin.y + step, 0.0, end);
  if (visible.origin.y != clip->bounds().origin.y) clip->setBoundsAndNotify(visible);
}
