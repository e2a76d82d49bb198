/*
 * Wraps the clip and document views of a scroll view in direct accessors and a scroll hook.
 * Scrolling moves the clip view's bounds; while listening is on, the resulting notification is
 * passed to bl_scrollViewDidScroll. The offset goes through the clip view and the sizes through
 * the document view, so the size accessors depend on a document being set.
 */
#include "ui/foundation/widgets/BLScrollView.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

std::shared_ptr<BLScrollView> BLScrollView::make(NSRect frame) { return std::make_shared<BLScrollView>(frame); }

void BLScrollView::setIsListenSrcoll(bool listen) {
  m_listen = listen;
  if (!listen) {
    NSNotificationCenter::defaultCenter().removeObserver(this, NSViewBoundsDidChangeNotification);
    return;
  }
  // The clip view must post its bounds changes, or the observer below would hear nothing from it.
  contentView()->setPostsBoundsChangedNotifications(true);
  std::weak_ptr<BLScrollView> weak = std::static_pointer_cast<BLScrollView>(shared_from_this());
  bl_addNotificationWithName(shared_from_this(), NSViewBoundsDidChangeNotification, nullptr,
                             [weak](const NSNotification& note) {
                               auto self = weak.lock();
                               // The observer is registered without a sender, so it can hear other
                               // clip views too; the comparison lets through only this view's own.
                               if (self && note.object().get() == self->contentView().get())
                                 self->bl_scrollViewDidScroll(*self);
                             });
}

NSPoint BLScrollView::bl_contentOffset() { return contentView()->documentVisibleRect().origin; }

void BLScrollView::setBl_contentOffset(NSPoint offset) {
  auto clip = contentView();
  clip->setBoundsAndNotify({offset, clip->bounds().size});
}

NSSize BLScrollView::bl_contentSize() {
  auto doc = documentView();
  // Without a document the size reads as zero, and the size setters do nothing.
  return doc ? size(*doc) : NSSize{};
}

void BLScrollView::setBl_contentSize(NSSize s) {
  if (auto doc = documentView()) setSize(*doc, s);
}

double BLScrollView::contentWidth() { return bl_contentSize().width; }
void BLScrollView::setContentWidth(double w) {
  if (auto doc = documentView()) setWidth(*doc, w);
}
double BLScrollView::contentHeight() { return bl_contentSize().height; }
void BLScrollView::setContentHeight(double h) {
  if (auto doc = documentView()) setHeight(*doc, h);
}

std::shared_ptr<NSView> BLScrollView::bl_contentView() {
  if (m_plainDocument) return m_plainDocument;
  m_plainDocument = NSView::make();
  // Takes the place of a document view set before; later calls return the same view without
  // installing it again.
  setDocumentView(m_plainDocument);
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  ConstraintMaker::make(m_plainDocument, [&self](ConstraintMaker& make) {
    make.left().equalTo(self);
    make.right().equalTo(self);
    make.top().equalTo(self);
    make.bottom().equalTo(self);
  });
  return m_plainDocument;
}
