#pragma once
// Views: a tree of rectangles in doubles. Reproduces frame and bounds (unflipped unless
// a class flips), subview order, hidden, alpha, the backing layer (CALayer.h: colour,
// border, corner radius, clipping, anchor point, sublayers), drawRect: over Cairo,
// conversion of points between views, hit testing with one process-wide hook (for the UI
// code that reroutes it), the responder chain (a view controller sits between its view
// and the superview), tracking areas, tool tips, auto-layout constraints (solved by
// LayoutSolver) and autoresizing masks (applied when a view's size changes).
// A view that clips (clipsToBounds, a clip view) cuts its subviews' drawing to itself.
// Bounds may be scaled (scaleUnitSquareToSize:): conversion, hit testing and drawing
// follow the scale, and a frame change keeps it.
// Leaves out: rotation, layer animation, drag and drop.
// Threads: main thread only.
#include <cairo.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/CALayer.h"
#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSResponder.h"
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSString.h"

class NSWindow;
class NSViewController;
class NSLayoutConstraint;

enum NSTrackingAreaOptions : unsigned {
  NSTrackingMouseEnteredAndExited = 0x01,
  NSTrackingMouseMoved = 0x02,
  NSTrackingCursorUpdate = 0x04,
  NSTrackingActiveWhenFirstResponder = 0x10,
  NSTrackingActiveInKeyWindow = 0x20,
  NSTrackingActiveInActiveApp = 0x40,
  NSTrackingActiveAlways = 0x80,
  NSTrackingAssumeInside = 0x100,
  NSTrackingInVisibleRect = 0x200,
};

class NSTrackingArea final : public NSObject {
 public:
  NSTrackingArea(NSRect rect, unsigned options, const std::shared_ptr<NSResponder>& owner, Id userInfo)
      : m_rect(rect), m_options(options), m_owner(owner), m_userInfo(std::move(userInfo)) {}
  NSRect rect() const { return m_rect; }
  unsigned options() const { return m_options; }
  std::shared_ptr<NSResponder> owner() const { return m_owner.lock(); }
  const Id& userInfo() const { return m_userInfo; }
  bool mouseInside = false;  // the window's record of the last crossing

 private:
  NSRect m_rect;
  unsigned m_options;
  std::weak_ptr<NSResponder> m_owner;
  Id m_userInfo;
};

enum class NSLayoutConstraintOrientation { kHorizontal = 0, kVertical = 1 };

enum class NSWindowOrderingMode { kBelow = -1, kOut = 0, kAbove = 1 };

enum NSAutoresizingMaskOptions : unsigned {
  NSViewNotSizable = 0,
  NSViewMinXMargin = 1,
  NSViewWidthSizable = 2,
  NSViewMaxXMargin = 4,
  NSViewMinYMargin = 8,
  NSViewHeightSizable = 16,
  NSViewMaxYMargin = 32,
};

class NSView : public NSResponder {
 public:
  static std::shared_ptr<NSView> make(NSRect frame = {});
  explicit NSView(NSRect frame = {}) : m_frame(frame), m_bounds{{}, frame.size} { m_layer.setFrame(frame); }

  NSRect frame() const { return m_frame; }
  // Reports "frame" to its observers; keeps the bounds size in step.
  virtual void setFrame(NSRect frame);
  NSRect bounds() const { return m_bounds; }
  void setBounds(NSRect bounds);
  void setBoundsOrigin(NSPoint origin) { setBounds({origin, m_bounds.size}); }
  // Multiplies the size of one bounds unit in the frame by `size` (the bounds shrink by
  // it); a side that is not finite or not above 0 is refused.
  void scaleUnitSquareToSize(NSSize size);
  // Frame points per bounds point on each axis; (1, 1) unless scaled.
  NSSize boundsScale() const { return m_boundsScale; }
  void setFrameOrigin(NSPoint origin) { setFrame({origin, m_frame.size}); }
  void setFrameSize(NSSize size) { setFrame({m_frame.origin, size}); }
  virtual bool isFlipped() const { return false; }
  // Whether the subviews' drawing is cut to this view's bounds (a clip view's always is;
  // hit testing never reaches a subview outside its superview).
  virtual bool clipsToBounds() const { return m_clipsToBounds; }
  void setClipsToBounds(bool clips) {
    m_clipsToBounds = clips;
    setNeedsDisplay();
  }
  // The number its owner finds the view by; -1 until set.
  long tag() const { return m_tag; }
  void setTag(long tag) { m_tag = tag; }
  // This view or the first descendant (depth first, in subview order) with the tag; nil.
  std::shared_ptr<NSView> viewWithTag(long tag);
  // The name a table or collection reuses the view under.
  const std::string& identifier() const { return m_identifier; }
  void setIdentifier(std::string identifier) { m_identifier = std::move(identifier); }
  // The clip view showing this view as its document moved or changed size.
  virtual void clipViewBoundsDidChange() {}

  std::shared_ptr<NSView> superview() const { return m_superview.lock(); }
  const std::vector<std::shared_ptr<NSView>>& subviews() const { return m_subviews; }
  void addSubview(const std::shared_ptr<NSView>& view);
  // Below or above `other` (a subview), or below or above all subviews when it is nil.
  void addSubview(const std::shared_ptr<NSView>& view, NSWindowOrderingMode place, const NSView* other);
  void removeFromSuperview();
  std::shared_ptr<NSWindow> window() const;
  bool isDescendantOf(const NSView* ancestor) const;
  // The view Tab moves the focus to from this one (held weakly).
  std::shared_ptr<NSView> nextKeyView() const { return m_nextKeyView.lock(); }
  void setNextKeyView(const std::shared_ptr<NSView>& view) { m_nextKeyView = view; }

  bool isHidden() const { return m_hidden; }
  void setHidden(bool hidden);
  double alphaValue() const { return m_alpha; }
  void setAlphaValue(double alpha);
  bool wantsLayer() const { return m_wantsLayer; }
  void setWantsLayer(bool wants) { m_wantsLayer = wants; }
  // The backing layer; made (and the view layer-backed) on first use. Its frame and
  // bounds follow the view's.
  CALayer& layer();
  bool hasLayer() const { return m_wantsLayer; }

  bool needsDisplay() const { return m_needsDisplay; }
  void setNeedsDisplay(bool needs = true);
  // Draws the view's own content; `cr` is in this view's drawing space (see Renderer).
  virtual void drawRect(cairo_t* cr, NSRect dirtyRect);
  // A rectangle of this view's coordinates in Cairo's space of drawRect (y down).
  NSRect rectForDrawing(NSRect rect) const;

  NSPoint convertPointToView(NSPoint point, const NSView* view) const;
  NSPoint convertPointFromView(NSPoint point, const NSView* view) const;
  NSRect convertRectToView(NSRect rect, const NSView* view) const;

  // Hit testing; `point` is in the superview's coordinates. Goes through the hook when
  // one is set; hitTestImpl is the platform's own test.
  std::shared_ptr<NSView> hitTest(NSPoint point);
  virtual std::shared_ptr<NSView> hitTestImpl(NSPoint point);
  using HitTestHook = std::function<std::shared_ptr<NSView>(NSView& view, NSPoint point,
                                                            const std::function<std::shared_ptr<NSView>()>& original)>;
  // One hook for the process; false when one is already set.
  static bool setHitTestHook(HitTestHook hook);
  static bool hasHitTestHook();

  std::shared_ptr<NSResponder> nextResponder() const override;
  // Offers the key to the subviews, front to back, hidden ones excepted.
  bool performKeyEquivalent(const NSEvent& event) override;
  void setViewController(const std::shared_ptr<NSViewController>& controller) { m_controller = controller; }

  // Tracking areas and rectangles (a rectangle is an area with enter/exit options).
  void addTrackingArea(const std::shared_ptr<NSTrackingArea>& area) { m_trackingAreas.push_back(area); }
  void removeTrackingArea(const NSTrackingArea* area);
  const std::vector<std::shared_ptr<NSTrackingArea>>& trackingAreas() const { return m_trackingAreas; }
  std::shared_ptr<NSTrackingArea> addTrackingRect(NSRect rect, const std::shared_ptr<NSResponder>& owner, Id userData,
                                                  bool assumeInside);
  virtual void updateTrackingAreas() {}
  // Scrolls the nearest clip view above so that the point (this view's coordinates)
  // shows at its bounds' origin, kept within what the document can show.
  void scrollPoint(NSPoint point);

  // Tool tips: the whole-view tip, or tips over rectangles of the view.
  void setToolTip(const std::string& tip);
  std::string toolTip() const { return m_toolTip; }
  void addToolTipRect(NSRect rect, const std::string& tip) { m_toolTipRects.push_back({rect, tip}); }
  void removeAllToolTips();
  // The tip shown with the mouse at `point` (this view's coordinates); "" for none.
  std::string toolTipAt(NSPoint point) const;

  // Auto layout.
  bool translatesAutoresizingMaskIntoConstraints() const { return m_translatesMask; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool on) { m_translatesMask = on; }
  void addConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint);
  void removeConstraint(const NSLayoutConstraint* constraint);
  const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints() const { return m_constraints; }
  // Solves the constraints held by this view and its descendants and sets the frames.
  void layoutSubtreeIfNeeded();
  // This view's own layout, done by the layout pass before its window draws, after its
  // constraints are solved and before its subviews'.
  virtual void layout() {}

  virtual NSSize intrinsicContentSize() const { return {-1, -1}; }
  // How strongly a laid-out view keeps to its intrinsic size on an axis: against growing
  // (hugging, 250 unless set) and against shrinking (compression resistance, 750).
  float contentHuggingPriority(NSLayoutConstraintOrientation orientation) const {
    return m_hugging[int(orientation)];
  }
  void setContentHuggingPriority(float priority, NSLayoutConstraintOrientation orientation) {
    m_hugging[int(orientation)] = priority;
  }
  float contentCompressionResistancePriority(NSLayoutConstraintOrientation orientation) const {
    return m_compression[int(orientation)];
  }
  void setContentCompressionResistancePriority(float priority, NSLayoutConstraintOrientation orientation) {
    m_compression[int(orientation)] = priority;
  }

  // How the view follows a change of its superview's size (NSAutoresizingMaskOptions);
  // a view with no flag keeps its frame.
  unsigned autoresizingMask() const { return m_autoresizingMask; }
  void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
  // Applies each subview's autoresizing mask after this view's size changed from oldSize.
  void resizeSubviewsWithOldSize(NSSize oldSize);
  // A press here may drag a window that is movable by its background (when every view
  // it lies in allows it too).
  virtual bool mouseDownCanMoveWindow() const { return true; }
  // The text this view draws in its window's title bar, in its own coordinates (empty:
  // none): the main menu's strip ends before it.
  virtual NSRect titleBarTextRect() const { return {}; }

 protected:
  virtual void viewDidMoveToWindow() {}

 private:
  struct ToolTipRect {
    NSRect rect;
    std::string tip;
  };
  // The point of this view's coordinates in the superview's.
  NSPoint ToSuperview(NSPoint p) const;
  NSPoint FromSuperview(NSPoint p) const;

  NSRect m_frame;
  NSRect m_bounds;
  NSSize m_boundsScale{1, 1};
  std::weak_ptr<NSView> m_superview;
  std::weak_ptr<NSView> m_nextKeyView;
  std::vector<std::shared_ptr<NSView>> m_subviews;
  std::weak_ptr<NSViewController> m_controller;
  std::weak_ptr<NSWindow> m_window;  // set on the content view only
  friend class NSWindow;
  bool m_hidden = false;
  bool m_clipsToBounds = false;
  float m_hugging[2] = {250, 250};
  float m_compression[2] = {750, 750};
  double m_alpha = 1;
  bool m_wantsLayer = false;
  CALayer m_layer;
  bool m_needsDisplay = true;
  std::vector<std::shared_ptr<NSTrackingArea>> m_trackingAreas;
  std::string m_toolTip;
  std::string m_identifier;
  long m_tag = -1;
  std::vector<ToolTipRect> m_toolTipRects;
  bool m_translatesMask = true;
  unsigned m_autoresizingMask = NSViewNotSizable;
  std::vector<std::shared_ptr<NSLayoutConstraint>> m_constraints;
};
using NSViewRef = std::shared_ptr<NSView>;
