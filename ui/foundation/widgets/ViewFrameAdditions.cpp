/*
 * Reads and writes view frames by edge, size and corner, and gives any NSView background, border,
 * interaction and tracking settings without a subclass. Edge setters move the view and keep its
 * size; size setters keep the origin. The bottom edge is maxY, so y grows downward. On/off
 * settings are flag objects associated with the view, and a hit-test hook shared by all views
 * reads the interaction flag.
 */
#include "ui/foundation/widgets/ViewFrameAdditions.h"

#include <mutex>

#include "ui/foundation/support/KQObjectAdditions.h"

namespace {

// The address of each constant is the key, not its value, so the three must remain separate
// objects.
const char kDisabledKey = 0;
const char kTrackingKey = 0;
const char kTrackingAreaKey = 0;

struct ViewFlag {
  bool value = false;
};

bool ReadViewFlag(const NSView& v, const char* key) {
  auto f = v.associatedAs<ViewFlag>(key);
  // A view that was never given the flag reads as false.
  return f && f->value;
}

void WriteViewFlag(NSView& v, const char* key, bool value) {
  auto f = std::make_shared<ViewFlag>();
  f->value = value;
  v.setAssociated(key, f);
}

void InstallHitTestSwitch() {
  // The hook applies to NSView as a whole, so it is installed once, at the first use of the
  // interaction flag.
  static std::once_flag once;
  std::call_once(once, [] {
    NSView::setHitTestHook([](NSView& view, NSPoint, const std::function<std::shared_ptr<NSView>()>& original) {
      // Returning null skips the original search, so the view's subviews get no clicks either.
      return bl_userInteractionDisenabled(view) ? nullptr : original();
    });
  });
}

}  // namespace

NSPoint origin(const NSView& v) { return v.frame().origin; }
void setOrigin(NSView& v, NSPoint p) { v.setFrame({p, v.frame().size}); }
NSSize size(const NSView& v) { return v.frame().size; }
void setSize(NSView& v, NSSize s) { v.setFrame({v.frame().origin, s}); }
double left(const NSView& v) { return v.frame().origin.x; }
void setLeft(NSView& v, double x) { setOrigin(v, {x, v.frame().origin.y}); }
double top(const NSView& v) { return v.frame().origin.y; }
void setTop(NSView& v, double y) { setOrigin(v, {v.frame().origin.x, y}); }
double right(const NSView& v) { return v.frame().maxX(); }
// Moves the view without resizing it: with width 100, a right edge of 200 puts x at 100.
void setRight(NSView& v, double x) { setLeft(v, x - v.frame().size.width); }
double bottom(const NSView& v) { return v.frame().maxY(); }
void setBottom(NSView& v, double y) { setTop(v, y - v.frame().size.height); }
double width(const NSView& v) { return v.frame().size.width; }
void setWidth(NSView& v, double w) { setSize(v, {w, v.frame().size.height}); }
double height(const NSView& v) { return v.frame().size.height; }
void setHeight(NSView& v, double h) { setSize(v, {v.frame().size.width, h}); }
NSPoint bottomLeft(const NSView& v) { return {v.frame().minX(), v.frame().maxY()}; }
NSPoint bottomRight(const NSView& v) { return {v.frame().maxX(), v.frame().maxY()}; }
NSPoint topRight(const NSView& v) { return {v.frame().maxX(), v.frame().minY()}; }
void scaleBy(NSView& v, double factor) { setSize(v, {width(v) * factor, height(v) * factor}); }

// Only shrinks, keeping the proportions: 200 by 100 into 50 by 50 becomes 100 by 50 after the
// height step, then 50 by 25. The zero checks prevent a division by zero.
void fitInSize(NSView& v, NSSize target) {
  double w = width(v), h = height(v);
  if (h != 0 && h > target.height) {
    w = w * target.height / h;
    h = target.height;
  }
  if (w != 0 && w >= target.width) {
    h = h * target.width / w;
    w = target.width;
  }
  setSize(v, {w, h});
}

void setBl_backgroundColor(NSView& v, const NSColorRef& color) {
  v.layer().backgroundColor = color;
  v.setNeedsDisplay();
}

NSColorRef bl_backgroundColor(NSView& v) { return v.layer().backgroundColor; }

void setBorderWithCornerRadius(NSView& v, double radius, const NSColorRef& color, double borderWidth) {
  CALayer& layer = v.layer();
  layer.masksToBounds = true;
  // A radius of 0 or a null colour leaves the earlier value in place, while the border width is
  // always overwritten.
  if (radius > 0) layer.cornerRadius = radius;
  layer.borderWidth = borderWidth;
  if (color) layer.borderColor = color;
  v.setNeedsDisplay();
}

void setBl_userInteractionDisenabled(NSView& v, bool disabled) {
  InstallHitTestSwitch();
  WriteViewFlag(v, &kDisabledKey, disabled);
}

bool bl_userInteractionDisenabled(const NSView& v) { return ReadViewFlag(v, &kDisabledKey); }

std::shared_ptr<NSView> bl_hitTest(NSView& v, NSPoint point) { return v.hitTestImpl(point); }

void setBl_isTrackingRect(const std::shared_ptr<NSView>& v, bool on) {
  if (!v) return;
  WriteViewFlag(*v, &kTrackingKey, on);
  if (!on) return;
  bl_addObserveWithKeyPath(v, "frame", [](const Id& observer, const Id&, NSDictionary&) {
    auto view = ns_cast<NSView>(observer);
    if (!view) return;
    // One rectangle per view: the one added at the last frame change goes first.
    if (auto previous = view->associatedAs<NSTrackingArea>(&kTrackingAreaKey)) view->removeTrackingArea(previous.get());
    auto area = view->addTrackingRect(view->bounds(), view, nullptr, true);
    view->setAssociated(&kTrackingAreaKey, area);
  });
}

bool bl_isTrackingRect(const NSView& v) { return ReadViewFlag(v, &kTrackingKey); }

std::shared_ptr<NSViewController> bl_viewController(const NSView& v) {
  // Starts above the view and climbs the responder chain to the nearest controller; null when the
  // chain ends without one.
  for (auto responder = v.nextResponder(); responder; responder = responder->nextResponder())
    if (auto controller = ns_cast<NSViewController>(responder)) return controller;
  return nullptr;
}

void bl_removeAllSubView(NSView& v) {
  // Loops over a copy, because each removal changes the view's own list of subviews.
  for (const auto& sub : std::vector(v.subviews())) sub->removeFromSuperview();
}
