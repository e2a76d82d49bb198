#pragma once
// Live windows on an X display (Xlib, cairo-xlib): each shown NSWindow gets an X window
// of its content size, painted from the renderer; X input becomes stand-in events sent
// to the application: buttons (left, middle, right, and the wheel as 4 and 5), motion,
// keys. Ctrl gives the Command flag and Super the
// Control flag, so the editing shortcuts sit under the usual Linux keys.
// Motion with the left button held is a drag; the pointer leaving a window is a move to
// where it went. Moving or resizing an NSWindow moves or resizes its X window; a window
// manager's placing or moving it moves the NSWindow's frame. The window manager's close
// (WM_DELETE_WINDOW) of a closable window is its close button (performClose:). A child
// window is marked transient for its parent and raised above it whenever the parent is
// shown.
// Under a window manager (EWMH: _NET_SUPPORTING_WM_CHECK names a live window), full
// screen is asked of it (a _NET_WM_STATE message adding or removing
// _NET_WM_STATE_FULLSCREEN, when it lists that state as supported) and completes when the
// window's _NET_WM_STATE says so, at the geometry the manager gave; miniaturising
// iconifies the window (XIconifyWindow). Without one the window does both itself.
// While the display is open, the general pasteboard is its CLIPBOARD selection.
// Video views (NSVideoView) get native child windows, with the views over them shown
// above the picture (X11NativeViews.h). NSCursor's shapes come from the X cursor font.
// Keys go through an X input method (the server XMODIFIERS names, such as ibus or
// fcitx, else Xlib's own, with the compose key): their characters come as UTF-8 in any
// layout, a method's commit as typed text, and its composition as the focused editor's
// marked text. A named server that does not answer within a second at the start is
// passed over for Xlib's own method. Function keys carry the platform's function-key
// characters (NSEvent.h).
// Leaves out: window-manager decorations, resizing, several screens, placing a method's
// candidate window at the caret, a server that stops answering after the start (Xlib's
// calls to it then wait).
// Threads: main thread; the run loop waits on the connection's descriptor.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSCursor.h"

class NSWindow;

class X11Display : public std::enable_shared_from_this<X11Display> {
 public:
  // Opens the display named (or $DISPLAY); nil when it cannot be opened.
  static std::shared_ptr<X11Display> open(const std::string& name = {});
  ~X11Display();
  // Gives the window a live backend on this display, shown at once when it is visible.
  void attach(const std::shared_ptr<NSWindow>& window);
  // Reads and dispatches what the display has queued; answers how many events.
  int pumpEvents();
  // Reads the display whenever its connection has input, on the main run loop from now
  // on, nested loops (a drag's tracking loop) included: the loop sleeps on the
  // connection's descriptor, so an idle window costs no wake-ups.
  void startPumping();
  // The same: a period once asked for is not needed, input alone drives the reads.
  void startPumping(uint32_t /*intervalMs*/) { startPumping(); }
  // The X window id of an attached window (0 when none).
  unsigned long windowId(const NSWindow& window) const;
  static uint64_t modifierFlagsFromState(unsigned state);
  // Shows the cursor over every attached window (NSCursor set goes here while the
  // display is open).
  void showCursor(NSCursor::Shape shape);

  struct Impl;
  explicit X11Display(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> m_impl;
};
