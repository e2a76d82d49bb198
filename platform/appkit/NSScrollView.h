#pragma once
// A scroll view: a clip view (its content view) showing part of a document view; the
// clip view's bounds origin is the scrolled offset, and it posts
// "NSViewBoundsDidChangeNotification" when asked to. The scroll wheel moves the offset
// within the document. A vertical scroller (overlaying the right edge, shown while the
// document is higher than the clip view) scrolls by dragging its knob or by a page per
// click in its track.
// Leaves out: horizontal scrollers (the setting is kept), rulers, elasticity,
// magnification, animated scrolling.
#include <memory>

#include "platform/appkit/NSView.h"

extern const char* const NSViewBoundsDidChangeNotification;

class NSClipView final : public NSView {
 public:
  using NSView::NSView;
  bool isFlipped() const override;
  // The document shows only inside: rows scrolled out never paint over the views around.
  bool clipsToBounds() const override { return true; }
  void setPostsBoundsChangedNotifications(bool on) { m_posts = on; }
  bool postsBoundsChangedNotifications() const { return m_posts; }
  void setBoundsAndNotify(NSRect bounds);
  std::shared_ptr<NSView> documentView() const { return subviews().empty() ? nullptr : subviews().front(); }
  NSRect documentVisibleRect() const { return bounds(); }

 private:
  bool m_posts = false;
};

class NSScrollView;

// A document view tells its scroll view (when it has one) that its size changed.
void NSScrollViewDocumentDidResize(const NSView& document);

class NSScroller final : public NSView {
 public:
  static constexpr double kWidth = 15;
  static constexpr double kMinimumKnob = 20;
  using NSView::NSView;
  // The knob in this view's coordinates (top at the document's top).
  NSRect knobRect() const;
  bool isFlipped() const override { return true; }
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  void mouseDown(const NSEvent& event) override;
  void mouseDragged(const NSEvent& event) override;
  void mouseUp(const NSEvent&) override { m_dragging = false; }
  bool mouseDownCanMoveWindow() const override { return false; }

 private:
  friend class NSScrollView;

// A document view tells its scroll view (when it has one) that its size changed.
void NSScrollViewDocumentDidResize(const NSView& document);
  std::shared_ptr<NSScrollView> Owner() const;
  void ScrollKnobTo(double knobTop);
  bool m_dragging = false;
  double m_grabOffset = 0;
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
  void setHasVerticalScroller(bool on);
  // Nil without a vertical scroller.
  std::shared_ptr<NSScroller> verticalScroller() const { return m_scroller; }
  // Moves the offset to y, kept between the document's top and end (a flipped document).
  void scrollToOffsetY(double y);
  // The scroller shows only while there is something to scroll.
  void tileScroller();
  bool hasHorizontalScroller() const { return m_horizontal; }
  void setHasHorizontalScroller(bool on) { m_horizontal = on; }
  bool autohidesScrollers() const { return m_autohides; }
  void setAutohidesScrollers(bool on) { m_autohides = on; }
  bool drawsBackground() const { return m_drawsBackground; }
  void setDrawsBackground(bool on) { m_drawsBackground = on; }

 private:
  std::shared_ptr<NSClipView> m_clip;
  std::shared_ptr<NSScroller> m_scroller;
  bool m_vertical = false, m_horizontal = false, m_autohides = false, m_drawsBackground = true;
};
