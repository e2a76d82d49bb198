#pragma once
// A scroll view: a clip view (its content view) showing part of a document view; the
// clip view's bounds origin is the scrolled offset, and it posts
// "NSViewBoundsDidChangeNotification" when asked to.
// Leaves out: scrollers, rulers, elasticity, magnification, animated scrolling.
#include <memory>

#include "platform/appkit/NSView.h"

extern const char* const NSViewBoundsDidChangeNotification;

class NSClipView final : public NSView {
 public:
  using NSView::NSView;
  bool isFlipped() const override;
  void setPostsBoundsChangedNotifications(bool on) { m_posts = on; }
  bool postsBoundsChangedNotifications() const { return m_posts; }
  void setBoundsAndNotify(NSRect bounds);
  std::shared_ptr<NSView> documentView() const { return subviews().empty() ? nullptr : subviews().front(); }
  NSRect documentVisibleRect() const { return bounds(); }

 private:
  bool m_posts = false;
};

class NSScrollView : public NSView {
 public:
  static std::shared_ptr<NSScrollView> make(NSRect frame = {});
  explicit NSScrollView(NSRect frame = {});
  void setFrame(NSRect frame) override;
  std::shared_ptr<NSClipView> contentView();
  std::shared_ptr<NSView> documentView();
  void setDocumentView(const std::shared_ptr<NSView>& view);

 private:
  std::shared_ptr<NSClipView> m_clip;
};
