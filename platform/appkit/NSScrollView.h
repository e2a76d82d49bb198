#pragma once
// A scroll view: a clip view (its content view) showing part of a document view; the
// clip view's bounds origin is the scrolled offset, and it posts
// "NSViewBoundsDidChangeNotification" when asked to. The offset stays within the
// document widened by the content insets (an unflipped document has its top at its
// height). The scroll wheel moves it both ways; a vertical scroller overlays the right
// edge and a horizontal one the bottom edge, each shown while the document is longer
// than the clip view that way, scrolling by dragging its knob or by a page per click in
// its track. The user's own scrolling (wheel, scrollers) posts
// "NSScrollViewWillStartLiveScrollNotification", "NSScrollViewDidLiveScrollNotification"
// after each move, and "NSScrollViewDidEndLiveScrollNotification" (a wheel event is a
// whole gesture); scrolling by the program (scrollPoint:, offsets) posts none of them.
// Leaves out: rulers, elasticity, magnification, animated scrolling, momentum, scrollers
// kept clear of the insets.
#include <memory>

#include "platform/appkit/NSView.h"

extern const char* const NSViewBoundsDidChangeNotification;
extern const char* const NSScrollViewWillStartLiveScrollNotification;
extern const char* const NSScrollViewDidLiveScrollNotification;
extern const char* const NSScrollViewDidEndLiveScrollNotification;

class NSClipView final : public NSView {
 public:
  using NSView::NSView;
  bool isFlipped() const override;
  // The document shows only inside: rows scrolled out never paint over the views around.
  bool clipsToBounds() const override { return true; }
  void setPostsBoundsChangedNotifications(bool on) { m_posts = on; }
  bool postsBoundsChangedNotifications() const { return m_posts; }
  void setBoundsAndNotify(NSRect bounds);
  // Moves the bounds' origin there, kept within what the document can show.
  void scrollToPoint(NSPoint point);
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
  explicit NSScroller(bool vertical) : m_vertical(vertical) {}
  bool isVertical() const { return m_vertical; }
  // The knob in this view's coordinates (the top or left end is the document's top or
  // left edge).
  NSRect knobRect() const;
  bool isFlipped() const override { return true; }
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  void mouseDown(const NSEvent& event) override;
  void mouseDragged(const NSEvent& event) override;
  void mouseUp(const NSEvent&) override;
  bool mouseDownCanMoveWindow() const override { return false; }

 private:
  std::shared_ptr<NSScrollView> Owner() const;
  // The point's place along the scroller's length.
  double Along(NSPoint p) const { return m_vertical ? p.y : p.x; }
  // Scrolls so that the knob's top (or left) end is there.
  void ScrollKnobTo(double knobStart);
  bool m_vertical;
  bool m_dragging = false, m_live = false;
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
  // The user's scrolling: moves the offset by the event's distances.
  void scrollWheel(const NSEvent& event) override;
  bool hasVerticalScroller() const { return m_vertical; }
  void setHasVerticalScroller(bool on);
  bool hasHorizontalScroller() const { return m_horizontal; }
  void setHasHorizontalScroller(bool on);
  // Nil without that scroller.
  std::shared_ptr<NSScroller> verticalScroller() const { return m_verticalScroller; }
  std::shared_ptr<NSScroller> horizontalScroller() const { return m_horizontalScroller; }
  // Moves the offset to y, kept within the document (a flipped document's top is 0).
  void scrollToOffsetY(double y);
  // The offsets the clip view's bounds origin may take, each way.
  NSRect offsetRange();
  NSEdgeInsets contentInsets() const { return m_insets; }
  void setContentInsets(NSEdgeInsets insets);
  bool automaticallyAdjustsContentInsets() const { return m_adjustsInsets; }
  void setAutomaticallyAdjustsContentInsets(bool on) { m_adjustsInsets = on; }
  // Each scroller shows only while there is something to scroll that way.
  void tileScroller();
  bool autohidesScrollers() const { return m_autohides; }
  void setAutohidesScrollers(bool on) { m_autohides = on; }
  bool drawsBackground() const { return m_drawsBackground; }
  void setDrawsBackground(bool on) { m_drawsBackground = on; }
  // The user's scrolling, as a scroller or the wheel tells it.
  void beginLiveScroll();
  void liveScrollTo(NSPoint offset);
  void endLiveScroll();

 private:
  std::shared_ptr<NSScroller>& ScrollerFor(bool vertical) { return vertical ? m_verticalScroller : m_horizontalScroller; }
  void SetHasScroller(bool vertical, bool on);
  std::shared_ptr<NSClipView> m_clip;
  std::shared_ptr<NSScroller> m_verticalScroller, m_horizontalScroller;
  NSEdgeInsets m_insets;
  bool m_vertical = false, m_horizontal = false, m_autohides = false, m_drawsBackground = true;
  bool m_adjustsInsets = true;
};
