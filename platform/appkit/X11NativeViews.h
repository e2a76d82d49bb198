#pragma once
// The native windows of video views on one X display (NSVideoView.h). Each video view in
// a shown NSWindow gets an X child window of that window's X window, at the view's frame,
// with the same id for the view's life (reparented when the view changes window). Each
// view drawn after a video view and overlapping it gets a child window stacked above the
// picture, showing that part of the window's drawing (drawn again when uncovered); so
// does an open pop-up menu. A window without input of its own,
// above them all, passes the mouse on to the NSWindow's X window (the render's window,
// which takes the mouse for itself, stays under it). A video view's window goes when the
// view goes.
// Threads: main thread only (the display's own connection).
#include <X11/Xlib.h>
#include <cairo.h>

#include <map>
#include <memory>
#include <vector>

class NSVideoView;
class NSView;
class NSWindow;

class X11NativeViews {
 public:
  explicit X11NativeViews(Display* display) : m_display(display) {}
  X11NativeViews(const X11NativeViews&) = delete;
  X11NativeViews& operator=(const X11NativeViews&) = delete;

  // The video view's window under `top` (made, or moved there, when needed).
  Window windowFor(NSVideoView& view, Window top, double windowHeight);
  // Places, maps and stacks the native windows of `window` (X window `top`) after a draw
  // into `picture` (the whole window); unmaps those of views no longer shown there.
  void sync(NSWindow& window, Window top, cairo_surface_t* picture);
  // The X window an overlay window belongs to; any other window as it is.
  Window topOfOverlay(Window id) const;

 private:
  struct Video {
    std::weak_ptr<NSView> view;
    Window id = 0;
    Window top = 0;
    bool mapped = false;
  };
  struct Top {
    std::vector<Window> overlays;
    Window input = 0;
  };
  void release(const NSView* view);

  Display* m_display;
  // Reached by the views' release hooks only while this lives.
  std::shared_ptr<X11NativeViews*> m_self = std::make_shared<X11NativeViews*>(this);
  std::map<const NSView*, Video> m_videos;
  std::map<Window, Top> m_tops;
  std::map<Window, Window> m_overlayTops;
};
