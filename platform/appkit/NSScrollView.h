#pragma once
// A scroll view: a clip view (its content view) showing part of a document view; the
// clip view's bounds origin is the scrolled offset, and it posts
// "NSViewBoundsDidChangeNotification" when asked to. The scroll wheel moves the offset
// within the document. Scroller settings are kept (the stand-in draws no scrollers).
// Leaves out: rulers, elasticity, magnification, animated scrolling.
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
  // Moves the offset by the event's distance, kept between the document's top and end.
  void scrollWheel(const NSEvent& event) override;
  bool hasVerticalScroller() const { return m_vertical; }
  void setHasVerticalScroller(bool on) { m_vertical = on; }
  bool hasHorizontalScroller() const { return m_horizontal; }
  void setHasHorizontalScroller(bool on) { m_horizontal = on; }
  bool autohidesScrollers() const { return m_autohides; }
  void setAutohidesScrollers(bool on) { m_autohides = on; }
  bool drawsBackground() const { return m_drawsBackground; }
  void setDrawsBackground(bool on) { m_drawsBackground = on; }

 private:
  std::shared_ptr<NSClipView> m_clip;
  bool m_vertical = false, m_horizontal = false, m_autohides = false, m_drawsBackground = true;
};
