#include "platform/appkit/X11Backend.h"

#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/cursorfont.h>
#include <cairo-xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSCursor.h"
#include "platform/appkit/NSVideoView.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/X11Clipboard.h"
#include "platform/appkit/X11NativeViews.h"
#include "platform/appkit/X11Properties.h"
#include "platform/foundation/NSRunLoop.h"

struct X11Display::Impl {
  Display* display = nullptr;
  Atom deleteAtom = 0;
  double screenHeight = 0;
  std::map<Window, std::weak_ptr<NSWindow>> windows;
  std::map<const NSWindow*, Window> ids;
  Time lastClickTime = 0;
  int lastClickX = -100, lastClickY = -100;
  long clickCount = 0;
  std::shared_ptr<X11Clipboard> clipboard;
  std::unique_ptr<X11NativeViews> nativeViews;
  std::map<NSCursor::Shape, Cursor> cursors;
  Cursor cursor = 0;  // the one shown over every window; 0 until one is set
  // Windows whose full screen a window manager was asked for, until it has taken it away.
  std::set<Window> managedFullScreen;
  Atom wmStateAtom = 0;  // _NET_WM_STATE
};

namespace {

// X's top-left corner of a window whose frame is in screen points from the bottom left.
int XTop(const X11Display::Impl& impl, const NSRect& frame) {
  return int(std::lround(impl.screenHeight - frame.maxY()));
}

Display* g_probingDisplay = nullptr;
XErrorHandler g_handlerBeforeProbe = nullptr;

// A window gone between reading its id and asking about it is no error of ours.
int IgnoreGoneWindowError(Display* display, XErrorEvent* error) {
  if (display == g_probingDisplay) return 0;
  return g_handlerBeforeProbe ? g_handlerBeforeProbe(display, error) : 0;
}

std::vector<unsigned long> PropertyValues(Display* d, Window id, const char* name, Atom type) {
  return platform::X11LongProperty(d, id, XInternAtom(d, name, False), type);
}

bool Holds(const std::vector<unsigned long>& values, unsigned long value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// A window manager runs (EWMH): the root names a window that names itself back.
// fullScreen: it also says it does full screen.
bool WindowManagerRuns(Display* d, bool fullScreen) {
  const Window root = DefaultRootWindow(d);
  const auto check = PropertyValues(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (check.size() != 1) return false;
  g_probingDisplay = d;
  g_handlerBeforeProbe = XSetErrorHandler(IgnoreGoneWindowError);
  const auto self = PropertyValues(d, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  XSync(d, False);
  XSetErrorHandler(g_handlerBeforeProbe);
  g_probingDisplay = nullptr;
  if (self.size() != 1 || self[0] != check[0]) return false;
  return !fullScreen || Holds(PropertyValues(d, root, "_NET_SUPPORTED", XA_ATOM),
                              XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
}

bool InFullScreenState(Display* d, Window id) {
  return Holds(PropertyValues(d, id, "_NET_WM_STATE", XA_ATOM), XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
}

// Where the window is on the screen, in screen points from the bottom left.
NSRect FrameOnScreen(const X11Display::Impl& impl, Window id, unsigned width, unsigned height) {
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(impl.display, id, DefaultRootWindow(impl.display), 0, 0, &x, &y, &child);
  return NSMakeRect(x, impl.screenHeight - y - height, width, height);
}

// A full screen asked of the window manager completes once the window's state says it
// is applied; while it lasts the frame follows the size the manager gives.
void FollowManagedFullScreen(X11Display::Impl& impl, Window id, NSWindow& window) {
  if (!impl.managedFullScreen.count(id)) return;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(impl.display, id, &attributes)) return;
  const NSRect frame = FrameOnScreen(impl, id, unsigned(attributes.width), unsigned(attributes.height));
  const bool inFullScreen = (window.styleMask() & NSWindowStyleMaskFullScreen) != 0;
  if (!window.isInFullScreenTransition()) {
    if (inFullScreen) window.frameChangedOnScreen(frame);
    return;
  }
  if (InFullScreenState(impl.display, id) == inFullScreen) return;  // not yet applied
  if (inFullScreen) impl.managedFullScreen.erase(id);
  window.fullScreenAppliedOnScreen(frame);
}

class LiveBackend final : public WindowBackend {
 public:
  LiveBackend(X11Display::Impl& impl, Window id) : m_impl(impl), m_id(id) {}
  void show(NSWindow& window) override {
    // A child window stays above its parent: the window manager is told whose it is, and
    // the child is raised after the parent (NSWindow shows children after their parent).
    if (auto parent = window.parentWindow()) {
      auto it = m_impl.ids.find(parent.get());
      if (it != m_impl.ids.end()) XSetTransientForHint(m_impl.display, m_id, it->second);
    }
    // A window above the normal level asks the window manager to keep it on top; set
    // before mapping, as a client may for a window not yet shown.
    if (window.level() > 0) {
      const Atom above = XInternAtom(m_impl.display, "_NET_WM_STATE_ABOVE", False);
      XChangeProperty(m_impl.display, m_id, XInternAtom(m_impl.display, "_NET_WM_STATE", False), XA_ATOM, 32,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(&above), 1);
    }
    XMapRaised(m_impl.display, m_id);
    needsDisplay(window);
  }
  void frameChanged(NSWindow& window) override {
    const NSRect frame = window.frame();
    XMoveResizeWindow(m_impl.display, m_id, int(std::lround(frame.origin.x)), XTop(m_impl, frame),
                      unsigned(std::max(1.0, std::ceil(frame.size.width))),
                      unsigned(std::max(1.0, std::ceil(frame.size.height))));
    XFlush(m_impl.display);
  }
  bool requestFullScreen(NSWindow&, bool entering) override {
    Display* d = m_impl.display;
    if (!WindowManagerRuns(d, true)) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_id;
    event.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = entering ? 1 : 0;  // add, remove
    event.xclient.data.l[1] = long(XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1;  // source: an application
    m_impl.managedFullScreen.insert(m_id);
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(d);
    return true;
  }
  bool iconify(NSWindow&) override {
    Display* d = m_impl.display;
    if (!WindowManagerRuns(d, false)) return false;
    XIconifyWindow(d, m_id, DefaultScreen(d));
    XFlush(d);
    return true;
  }
  void hide(NSWindow&) override {
    XUnmapWindow(m_impl.display, m_id);
    XFlush(m_impl.display);
  }
  void needsDisplay(NSWindow& window) override {
    const NSSize size = window.frame().size;
    cairo_surface_t* picture = Renderer::renderWindow(window);
    cairo_surface_t* target = cairo_xlib_surface_create(m_impl.display, m_id,
                                                        DefaultVisual(m_impl.display, DefaultScreen(m_impl.display)),
                                                        int(std::ceil(size.width)), int(std::ceil(size.height)));
    cairo_t* cr = cairo_create(target);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    m_impl.nativeViews->sync(window, m_id, picture);
    cairo_surface_destroy(picture);
    XFlush(m_impl.display);
  }
  uintptr_t nativeWindowOf(NSVideoView& view) override {
    const uintptr_t id = m_impl.nativeViews->windowFor(view, m_id, view.window()->frame().size.height);
    // Placed and mapped with the next drawing of the window.
    view.setNeedsDisplay();
    return id;
  }

 private:
  X11Display::Impl& m_impl;
  Window m_id;
};

}  // namespace

X11Display::X11Display(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

std::shared_ptr<X11Display> X11Display::open(const std::string& name) {
  Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (!display) {
    std::fprintf(stderr, "x11: cannot open display %s\n", name.empty() ? "(DISPLAY)" : name.c_str());
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->display = display;
  impl->deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
  impl->wmStateAtom = XInternAtom(display, "_NET_WM_STATE", False);
  impl->screenHeight = DisplayHeight(display, DefaultScreen(display));
  impl->clipboard = std::make_shared<X11Clipboard>(display);
  impl->nativeViews = std::make_unique<X11NativeViews>(display);
  NSPasteboard::generalPasteboard().setBackend(impl->clipboard);
  auto opened = std::make_shared<X11Display>(std::move(impl));
  std::weak_ptr<X11Display> weak = opened;
  NSCursor::setBackend([weak](NSCursor::Shape shape) {
    if (auto self = weak.lock()) self->showCursor(shape);
  });
  return opened;
}

void X11Display::showCursor(NSCursor::Shape shape) {
  Display* d = m_impl->display;
  Cursor& cursor = m_impl->cursors[shape];
  if (!cursor) {
    const unsigned glyph = shape == NSCursor::Shape::kOpenHand       ? XC_hand1
                           : shape == NSCursor::Shape::kPointingHand ? XC_hand2
                                                                     : XC_left_ptr;
    cursor = XCreateFontCursor(d, glyph);
  }
  m_impl->cursor = cursor;
  for (const auto& [id, window] : m_impl->windows) XDefineCursor(d, id, cursor);
  XFlush(d);
}

X11Display::~X11Display() {
  NSCursor::setBackend(nullptr);
  if (m_impl->clipboard) {
    NSPasteboard::generalPasteboard().setBackend(nullptr);
    m_impl->clipboard.reset();
  }
  if (m_impl->display) XCloseDisplay(m_impl->display);
}

void X11Display::attach(const std::shared_ptr<NSWindow>& window) {
  Display* d = m_impl->display;
  const NSRect frame = window->frame();
  const Window id = XCreateSimpleWindow(d, DefaultRootWindow(d), int(frame.origin.x), XTop(*m_impl, frame),
                                        unsigned(std::ceil(frame.size.width)), unsigned(std::ceil(frame.size.height)),
                                        0, 0, 0);
  XSelectInput(d, id, ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask | KeyPressMask |
                          KeyReleaseMask | StructureNotifyMask | PropertyChangeMask);
  XSetWMProtocols(d, id, &m_impl->deleteAtom, 1);
  XStoreName(d, id, window->title().c_str());
  // A window manager keeps the window itself where it is asked to go (its frame around
  // it), so moving by a drag's offset moves it by that much.
  XSizeHints hints{};
  hints.flags = PPosition | PWinGravity;
  hints.x = int(frame.origin.x);
  hints.y = XTop(*m_impl, frame);
  hints.win_gravity = StaticGravity;
  XSetWMNormalHints(d, id, &hints);
  // The owner's pid, by which the workspace brings a running program's windows forward.
  const long pid = getpid();
  XChangeProperty(d, id, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  if (m_impl->cursor) XDefineCursor(d, id, m_impl->cursor);
  m_impl->windows[id] = window;
  m_impl->ids[window.get()] = id;
  window->setBackend(std::make_unique<LiveBackend>(*m_impl, id));
  // A window already on screen in the model comes up at once.
  if (window->isVisible()) window->backend()->show(*window);
}

void X11Display::startPumping(uint32_t intervalMs) {
  std::weak_ptr<X11Display> weak = shared_from_this();
  NSRunLoop::postAfter(intervalMs, [weak, intervalMs] {
    auto self = weak.lock();
    if (!self) return;
    self->startPumping(intervalMs);
    self->pumpEvents();
  });
}

unsigned long X11Display::windowId(const NSWindow& window) const {
  auto found = m_impl->ids.find(&window);
  return found == m_impl->ids.end() ? 0 : found->second;
}

uint64_t X11Display::modifierFlagsFromState(unsigned state) {
  uint64_t flags = 0;
  if (state & ShiftMask) flags |= NSEventModifierFlagShift;
  if (state & LockMask) flags |= NSEventModifierFlagCapsLock;
  if (state & ControlMask) flags |= NSEventModifierFlagCommand;
  if (state & Mod1Mask) flags |= NSEventModifierFlagOption;
  if (state & Mod4Mask) flags |= NSEventModifierFlagControl;
  return flags;
}

int X11Display::pumpEvents() {
  Display* d = m_impl->display;
  int count = 0;
  while (XPending(d)) {
    XEvent ev;
    XNextEvent(d, &ev);
    ++count;
    if (m_impl->clipboard && m_impl->clipboard->handleEvent(ev)) continue;
    Window target = ev.xany.window;
    // An overlay over a video view was uncovered: its window draws it again.
    if (ev.type == Expose) target = m_impl->nativeViews->topOfOverlay(target);
    auto found = m_impl->windows.find(target);
    if (found == m_impl->windows.end()) continue;
    auto window = found->second.lock();
    if (!window) continue;
    // In the window, as X gives it against the window itself: a window manager may have
    // put the window elsewhere than its frame says. On the screen, from the root.
    const NSRect frame = window->frame();
    auto onScreen = [&](int xRoot, int yRoot) { return NSPoint{double(xRoot), m_impl->screenHeight - yRoot}; };
    auto inWindow = [&](int x, int y) { return NSPoint{double(x), frame.size.height - y}; };
    auto app = NSApplication::shared();
    switch (ev.type) {
      case Expose:
        if (ev.xexpose.count == 0 && window->backend()) window->backend()->needsDisplay(*window);
        break;
      case ConfigureNotify: {
        // In a window manager's full screen, the manager's geometry is the frame.
        if (m_impl->managedFullScreen.count(target)) {
          FollowManagedFullScreen(*m_impl, target, *window);
          break;
        }
        // Where the window is now on the screen (a window manager may have placed or
        // moved it): the frame follows, so moves count from there.
        int x = 0, y = 0;
        Window child = 0;
        if (XTranslateCoordinates(m_impl->display, ev.xconfigure.window, DefaultRootWindow(m_impl->display), 0, 0, &x,
                                  &y, &child))
          window->frameMovedOnScreen({double(x), m_impl->screenHeight - y - frame.size.height});
        break;
      }
      case PropertyNotify:
        if (ev.xproperty.atom == m_impl->wmStateAtom) FollowManagedFullScreen(*m_impl, target, *window);
        break;
      case ButtonPress:
      case ButtonRelease: {
        const bool press = ev.type == ButtonPress;
        const NSPoint at = inWindow(ev.xbutton.x, ev.xbutton.y);
        if (ev.xbutton.button == Button2 || ev.xbutton.button == Button3) {
          const bool right = ev.xbutton.button == Button3;
          const NSEventType type = right ? (press ? NSEventType::kRightMouseDown : NSEventType::kRightMouseUp)
                                         : (press ? NSEventType::kOtherMouseDown : NSEventType::kOtherMouseUp);
          app->sendEvent(*NSEvent::mouseEvent(type, at, modifierFlagsFromState(ev.xbutton.state), 1, window));
          break;
        }
        // Wheel notches come as presses of buttons 4 (up) and 5 (down): one line each.
        if (ev.xbutton.button == Button4 || ev.xbutton.button == Button5) {
          if (!press) break;
          constexpr double kLinePoints = 10;
          auto wheel = NSEvent::scrollWheelEvent(at, ev.xbutton.button == Button4 ? kLinePoints : -kLinePoints,
                                                 modifierFlagsFromState(ev.xbutton.state), window);
          wheel->setLocationOnScreen(onScreen(ev.xbutton.x_root, ev.xbutton.y_root));
          app->sendEvent(*wheel);
          break;
        }
        if (ev.xbutton.button != Button1) break;
        if (ev.type == ButtonPress) {
          const bool again = ev.xbutton.time - m_impl->lastClickTime < 500 &&
                             std::abs(ev.xbutton.x - m_impl->lastClickX) < 4 &&
                             std::abs(ev.xbutton.y - m_impl->lastClickY) < 4;
          m_impl->clickCount = again ? m_impl->clickCount + 1 : 1;
          m_impl->lastClickTime = ev.xbutton.time;
          m_impl->lastClickX = ev.xbutton.x;
          m_impl->lastClickY = ev.xbutton.y;
        }
        auto button = NSEvent::mouseEvent(press ? NSEventType::kLeftMouseDown : NSEventType::kLeftMouseUp, at,
                                          modifierFlagsFromState(ev.xbutton.state), m_impl->clickCount, window);
        button->setLocationOnScreen(onScreen(ev.xbutton.x_root, ev.xbutton.y_root));
        app->sendEvent(*button);
        break;
      }
      case MotionNotify:
        // Motion with the left button held is a drag.
      {
        auto motion = NSEvent::mouseEvent(
            (ev.xmotion.state & Button1Mask) ? NSEventType::kLeftMouseDragged : NSEventType::kMouseMoved,
            inWindow(ev.xmotion.x, ev.xmotion.y), modifierFlagsFromState(ev.xmotion.state), 0, window);
        motion->setLocationOnScreen(onScreen(ev.xmotion.x_root, ev.xmotion.y_root));
        app->sendEvent(*motion);
      }
        break;
      case LeaveNotify: {
        // Into a native view's window (NSVideoView): still inside.
        if (ev.xcrossing.detail == NotifyInferior) break;
        // The pointer left: a move to where it went, outside, ends every hover.
        auto motion = NSEvent::mouseEvent(NSEventType::kMouseMoved, inWindow(ev.xcrossing.x, ev.xcrossing.y),
                                          modifierFlagsFromState(ev.xcrossing.state), 0, window);
        motion->setLocationOnScreen(onScreen(ev.xcrossing.x_root, ev.xcrossing.y_root));
        app->sendEvent(*motion);
        break;
      }
      case KeyPress:
      case KeyRelease: {
        char text[16] = {};
        KeySym sym = 0;
        const int n = XLookupString(&ev.xkey, text, sizeof text - 1, &sym, nullptr);
        // The characters without modifiers: the key's own symbol, shifted only by Shift.
        XKeyEvent plain = ev.xkey;
        plain.state &= ShiftMask;
        char bare[16] = {};
        const int m = XLookupString(&plain, bare, sizeof bare - 1, nullptr, nullptr);
        auto key = NSEvent::keyEvent(ev.type == KeyPress ? NSEventType::kKeyDown : NSEventType::kKeyUp,
                                     modifierFlagsFromState(ev.xkey.state), std::string(text, size_t(n > 0 ? n : 0)),
                                     std::string(bare, size_t(m > 0 ? m : 0)), window);
        if (sym == XK_Escape) key->setKeyCode(NSEvent::kKeyCodeEscape);
        app->sendEvent(*key);
        break;
      }
      case ClientMessage:
        // The window manager's close is the user's close button: the delegate is asked.
        if (Atom(ev.xclient.data.l[0]) == m_impl->deleteAtom && (window->styleMask() & NSWindowStyleMaskClosable))
          window->performAction("performClose:", nullptr);
        break;
      default: break;
    }
  }
  return count;
}
