#include "platform/appkit/X11NativeViews.h"

#include <cairo-xlib.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/appkit/NSVideoView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/ComboListDrawing.h"
#include "platform/appkit/PopUpMenuDrawing.h"

namespace {

struct XRectangleOf {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

// A rectangle of window coordinates (bottom-left origin) on the X window, edges rounded.
XRectangleOf ToX(NSRect r, double windowHeight) {
  const long left = std::lround(r.origin.x), right = std::lround(r.maxX());
  const long top = std::lround(windowHeight - r.maxY()), bottom = std::lround(windowHeight - r.origin.y);
  return {int(left), int(top), int(right - left), int(bottom - top)};
}

NSRect Intersect(NSRect a, NSRect b) {
  const double x0 = std::max(a.origin.x, b.origin.x), y0 = std::max(a.origin.y, b.origin.y);
  const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
  if (x1 <= x0 || y1 <= y0) return {};
  return NSMakeRect(x0, y0, x1 - x0, y1 - y0);
}

bool Shown(const NSView& view) { return !view.isHidden() && view.alphaValue() > 0; }

bool HoldsVideo(const NSView& view) {
  if (!Shown(view)) return false;
  if (dynamic_cast<const NSVideoView*>(&view)) return true;
  return std::any_of(view.subviews().begin(), view.subviews().end(),
                     [](const std::shared_ptr<NSView>& sub) { return HoldsVideo(*sub); });
}

struct Placed {
  NSView* video = nullptr;  // null for an overlay
  NSRect rect;              // window coordinates
};

// The video views and the overlapping views drawn after them, bottom to top. A view
// over a picture is taken whole (its subviews are in its part of the drawing), unless
// it holds a video view itself. `clip` is where the view's drawing can reach (window
// coordinates): a view reaching past an ancestor that clips covers nothing out there.
void Collect(NSView& view, std::vector<Placed>& out, std::vector<NSRect>& pictures, NSRect clip) {
  if (!Shown(view)) return;
  const NSRect rect = Intersect(view.convertRectToView(view.bounds(), nullptr), clip);
  if (dynamic_cast<NSVideoView*>(&view)) {
    out.push_back({&view, rect});
    pictures.push_back(rect);
  } else if (!pictures.empty() && !HoldsVideo(view)) {
    bool over = false;
    for (const NSRect& picture : pictures) {
      const NSRect part = Intersect(rect, picture);
      if (part.size.width <= 0) continue;
      out.push_back({nullptr, part});
      over = true;
    }
    if (over) return;
  }
  const bool clips = view.clipsToBounds() || (view.hasLayer() && view.layer().masksToBounds);
  for (const auto& sub : std::vector(view.subviews())) Collect(*sub, out, pictures, clips ? rect : clip);
}

// Video views, shown or not, that asked for their native window before their window
// was on a display.
void CollectAwaiting(NSView& view, std::vector<NSVideoView*>& out) {
  if (auto* video = dynamic_cast<NSVideoView*>(&view); video && video->awaitsNativeWindow()) out.push_back(video);
  for (const auto& sub : view.subviews()) CollectAwaiting(*sub, out);
}

}  // namespace

Window X11NativeViews::windowFor(NSVideoView& view, Window top, double windowHeight) {
  Video& entry = m_videos[&view];
  if (entry.id && entry.view.expired()) {
    // Another view at the address of one that is gone.
    XDestroyWindow(m_display, entry.id);
    entry = {};
  }
  const XRectangleOf at = ToX(view.convertRectToView(view.bounds(), nullptr), windowHeight);
  if (!entry.id) {
    entry.view = std::static_pointer_cast<NSView>(view.shared_from_this());
    entry.id = XCreateSimpleWindow(m_display, top, at.x, at.y, unsigned(std::max(1, at.width)),
                                   unsigned(std::max(1, at.height)), 0, 0, BlackPixel(m_display, DefaultScreen(m_display)));
    entry.top = top;
    std::weak_ptr<X11NativeViews*> self = m_self;
    view.setNativeWindowRelease([self, key = static_cast<const NSView*>(&view)] {
      if (auto alive = self.lock()) (*alive)->release(key);
    });
  } else if (entry.top != top) {
    XReparentWindow(m_display, entry.id, top, at.x, at.y);
    entry.top = top;
    entry.mapped = false;
  }
  // The render opens the window on a connection of its own: it must exist there now.
  XSync(m_display, False);
  return entry.id;
}

void X11NativeViews::sync(NSWindow& window, Window top, cairo_surface_t* picture) {
  const double height = window.frame().size.height;
  std::vector<Placed> placed;
  std::vector<NSRect> pictures;
  if (auto root = window.rootView())
    Collect(*root, placed, pictures, NSMakeRect(0, 0, window.frame().size.width, height));
  // An open pop-up menu is drawn over every view, pictures included.
  if (!pictures.empty())
    for (const NSRect& area : PopUpMenuDrawing::areas(window)) placed.push_back({nullptr, area});
  if (!pictures.empty())
    for (const NSRect& area : ComboListDrawing::areas(window)) placed.push_back({nullptr, area});

  std::vector<NSVideoView*> awaiting;
  if (auto root = window.rootView()) CollectAwaiting(*root, awaiting);
  for (NSVideoView* view : awaiting) view->nativeWindowMade(windowFor(*view, top, height));
  // A window that never had a picture in it has nothing to place: no round trip either.
  const bool hadPictures = m_tops.count(top) ||
                           std::any_of(m_videos.begin(), m_videos.end(), [top](const auto& v) { return v.second.top == top; });
  if (pictures.empty() && !hadPictures) return;

  Top& state = m_tops[top];
  std::vector<Window> bottomUp;
  std::set<const NSView*> shown;
  size_t overlays = 0;
  for (const Placed& p : placed) {
    const XRectangleOf at = ToX(p.rect, height);
    if (p.video) {
      const Window id = windowFor(static_cast<NSVideoView&>(*p.video), top, height);
      Video& entry = m_videos[p.video];
      if (at.empty()) continue;
      shown.insert(p.video);
      XMoveResizeWindow(m_display, id, at.x, at.y, unsigned(at.width), unsigned(at.height));
      if (!entry.mapped) XMapWindow(m_display, id);
      entry.mapped = true;
      bottomUp.push_back(id);
      continue;
    }
    if (at.empty()) continue;
    if (overlays == state.overlays.size()) {
      XSetWindowAttributes attributes{};
      attributes.background_pixmap = None;  // keeps its drawing when exposed again
      // Uncovered parts are drawn again by the window (its Expose).
      attributes.event_mask = ExposureMask;
      state.overlays.push_back(XCreateWindow(m_display, top, at.x, at.y, unsigned(at.width), unsigned(at.height), 0,
                                             CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap | CWEventMask,
                                             &attributes));
      m_overlayTops[state.overlays.back()] = top;
    }
    const Window id = state.overlays[overlays++];
    XMoveResizeWindow(m_display, id, at.x, at.y, unsigned(at.width), unsigned(at.height));
    XMapWindow(m_display, id);
    cairo_surface_t* target = cairo_xlib_surface_create(
        m_display, id, DefaultVisual(m_display, DefaultScreen(m_display)), at.width, at.height);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_surface(cr, picture, -at.x, -at.y);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    bottomUp.push_back(id);
  }
  // Overlays no longer needed go (made again when a view comes over a picture).
  for (size_t i = overlays; i < state.overlays.size(); ++i) {
    XDestroyWindow(m_display, state.overlays[i]);
    m_overlayTops.erase(state.overlays[i]);
  }
  state.overlays.resize(overlays);

  for (auto it = m_videos.begin(); it != m_videos.end();) {
    Video& entry = it->second;
    if (entry.view.expired()) {
      XDestroyWindow(m_display, entry.id);
      it = m_videos.erase(it);
      continue;
    }
    if (entry.top == top && entry.mapped && !shown.count(it->first)) {
      XUnmapWindow(m_display, entry.id);
      entry.mapped = false;
    }
    ++it;
  }

  if (!shown.empty()) {
    const NSSize size = window.frame().size;
    const auto w = unsigned(std::max(1.0, std::ceil(size.width))), h = unsigned(std::max(1.0, std::ceil(size.height)));
    if (!state.input) {
      state.input = XCreateWindow(m_display, top, 0, 0, w, h, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    }
    XMoveResizeWindow(m_display, state.input, 0, 0, w, h);
    XMapWindow(m_display, state.input);
    bottomUp.push_back(state.input);
  } else if (state.input) {
    XDestroyWindow(m_display, state.input);
    state.input = 0;
  }
  if (state.overlays.empty() && !state.input) m_tops.erase(top);
  if (!bottomUp.empty()) {
    std::vector<Window> topDown(bottomUp.rbegin(), bottomUp.rend());
    XRaiseWindow(m_display, topDown.front());
    XRestackWindows(m_display, topDown.data(), int(topDown.size()));
  }
  // The render draws from another connection: the places must hold before it draws again.
  XSync(m_display, False);
}

void X11NativeViews::release(const NSView* view) {
  auto found = m_videos.find(view);
  if (found == m_videos.end()) return;
  XDestroyWindow(m_display, found->second.id);
  m_videos.erase(found);
  // Gone before the caller goes on: a render of another connection draws no more there.
  XSync(m_display, False);
}

Window X11NativeViews::topOfOverlay(Window id) const {
  auto found = m_overlayTops.find(id);
  return found == m_overlayTops.end() ? id : found->second;
}
