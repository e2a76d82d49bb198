#include "platform/appkit/X11Backend.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>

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
#include "platform/appkit/NSTextView.h"
#include "platform/appkit/NSVideoView.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/X11Clipboard.h"
#include "platform/appkit/X11NativeViews.h"
#include "platform/appkit/X11Properties.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/Utf8Text.h"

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
  // The input method (a server such as ibus or fcitx named by XMODIFIERS, else Xlib's
  // own), one input context per window, and the composition each shows.
  XIM im = nullptr;
  XIMStyle style = 0;
  struct Composition {
    Impl* impl = nullptr;
    Window window = 0;
    std::u32string text;
  };
  std::map<Window, XIC> contexts;
  std::map<Window, std::unique_ptr<Composition>> compositions;
  int watch = 0;  // the run loop's watch of the connection
};

namespace {

// How long a named input method server has to answer before the program goes on
// without it.
constexpr int kMethodAnswerMs = 1000;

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

// With no window manager to give it, a clicked window takes the keyboard focus itself, so
// its keys and its input method's focus follow the click. Only a window on screen that
// takes input can.
void TakeFocusOnClick(Display* d, Window id, Time time) {
  if (WindowManagerRuns(d, false)) return;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(d, id, &attributes) || attributes.map_state != IsViewable) return;
  if (XWMHints* hints = XGetWMHints(d, id)) {
    const bool refuses = (hints->flags & InputHint) && !hints->input;
    XFree(hints);
    if (refuses) return;
  }
  Window focused = 0;
  int revert = 0;
  XGetInputFocus(d, &focused, &revert);
  if (focused != id) XSetInputFocus(d, id, RevertToParent, time);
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

std::u32string CodePoints(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    char32_t c = n == 1 ? (b < 0x80 ? b : 0xFFFD) : char32_t(b & (0x7F >> n));
    for (int k = 1; k < n && i + size_t(k) < utf8.size(); ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + size_t(k)]) & 0x3F);
    out += c;
    i += size_t(n);
  }
  return out;
}

// Latin-1 bytes (XLookupString's) as UTF-8.
std::string Latin1ToUtf8(const char* text, int n) {
  std::u32string points;
  for (int i = 0; i < n; ++i) points += char32_t(static_cast<unsigned char>(text[i]));
  return Utf8FromCodePoints(points);
}

// What a function key's event carries instead of the characters X gives it.
char32_t FunctionKeyCharacter(KeySym sym) {
  switch (sym) {
    case XK_Left: case XK_KP_Left: return NSLeftArrowFunctionKey;
    case XK_Right: case XK_KP_Right: return NSRightArrowFunctionKey;
    case XK_Up: case XK_KP_Up: return NSUpArrowFunctionKey;
    case XK_Down: case XK_KP_Down: return NSDownArrowFunctionKey;
    case XK_Home: case XK_KP_Home: return NSHomeFunctionKey;
    case XK_End: case XK_KP_End: return NSEndFunctionKey;
    case XK_Delete: case XK_KP_Delete: return NSDeleteFunctionKey;
    case XK_BackSpace: return NSDeleteCharacter;
    default: return 0;
  }
}

// The editor in focus in the window the composition belongs to.
std::shared_ptr<NSTextView> ComposingEditor(X11Display::Impl::Composition& c) {
  auto found = c.impl->windows.find(c.window);
  auto window = found == c.impl->windows.end() ? nullptr : found->second.lock();
  return window ? std::dynamic_pointer_cast<NSTextView>(window->firstResponder()) : nullptr;
}

// The input method's composition, shown as the editor's marked text.
void ShowComposition(X11Display::Impl::Composition& c, int caret) {
  auto editor = ComposingEditor(c);
  if (!editor) return;
  const std::u32string before = c.text.substr(0, std::min<size_t>(size_t(std::max(caret, 0)), c.text.size()));
  const unsigned long caretUnits = NSString::from(Utf8FromCodePoints(before))->length();
  editor->setMarkedText(Utf8FromCodePoints(c.text), {caretUnits, 0});
}

int PreeditStart(XIC, XPointer data, XPointer) {
  static_cast<X11Display::Impl::Composition*>(static_cast<void*>(data))->text.clear();
  return -1;  // no limit on its length
}

void PreeditDone(XIC, XPointer data, XPointer) {
  auto& c = *static_cast<X11Display::Impl::Composition*>(static_cast<void*>(data));
  c.text.clear();
  ShowComposition(c, 0);
}

void PreeditDraw(XIC, XPointer data, XPointer call) {
  auto& c = *static_cast<X11Display::Impl::Composition*>(static_cast<void*>(data));
  const auto& draw = *reinterpret_cast<XIMPreeditDrawCallbackStruct*>(call);
  const size_t first = std::min<size_t>(size_t(std::max(draw.chg_first, 0)), c.text.size());
  const size_t length = std::min<size_t>(size_t(std::max(draw.chg_length, 0)), c.text.size() - first);
  std::u32string replacement;
  if (draw.text) {
    if (draw.text->encoding_is_wchar) {
      for (unsigned short i = 0; draw.text->string.wide_char && i < draw.text->length; ++i)
        replacement += char32_t(draw.text->string.wide_char[i]);
    } else if (draw.text->string.multi_byte) {
      replacement = CodePoints(draw.text->string.multi_byte);  // the UTF-8 locale the method was opened in
    }
  }
  c.text.replace(first, length, replacement);
  ShowComposition(c, draw.caret);
}

void PreeditCaret(XIC, XPointer, XPointer) {}

// Whether the method server XMODIFIERS names (@im=NAME) answers a request for its
// locales within the time: Xlib's XOpenIM waits for that answer without end, so a
// server that hangs (stopped, busy forever) would hold the program at its start. True
// when no server is named or none owns the name (XOpenIM then fails at once).
bool MethodServerAnswers(Display* d, int timeoutMs) {
  const char* modifiers = std::getenv("XMODIFIERS");
  const char* at = modifiers ? std::strstr(modifiers, "@im=") : nullptr;
  if (!at) return true;
  std::string name(at + 4);
  name = name.substr(0, name.find('@'));
  if (name.empty() || name == "none") return true;
  const Atom server = XInternAtom(d, ("@server=" + name).c_str(), True);
  if (server == None || XGetSelectionOwner(d, server) == None) return true;
  const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom locales = XInternAtom(d, "LOCALES", False);
  XConvertSelection(d, server, locales, locales, probe, CurrentTime);
  XFlush(d);
  XEvent ev;
  bool answered = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!(answered = XCheckTypedWindowEvent(d, probe, SelectionNotify, &ev))) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd connection{ConnectionNumber(d), POLLIN, 0};
    poll(&connection, 1, int(std::min<long long>(left.count(), 20)));
  }
  XDestroyWindow(d, probe);
  if (!answered)
    std::fprintf(stderr, "x11: the input method \"%s\" does not answer; keys are read without it\n", name.c_str());
  return answered;
}

// Opens the input method in a UTF-8 locale, so compositions and commits come as UTF-8
// whatever the process's own locale; Xlib's built-in method when no server answers.
XIM OpenInputMethod(Display* d) {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string before = current ? current : "C";
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!utf8 && !std::setlocale(LC_CTYPE, "C.UTF-8")) std::fprintf(stderr, "x11: no UTF-8 locale for input\n");
  XIM im = nullptr;
  if (XSupportsLocale()) {
    if (MethodServerAnswers(d, kMethodAnswerMs) && XSetLocaleModifiers("")) im = XOpenIM(d, nullptr, nullptr, nullptr);
    if (!im && XSetLocaleModifiers("@im=none")) im = XOpenIM(d, nullptr, nullptr, nullptr);
  }
  if (!im) std::fprintf(stderr, "x11: no input method; keys are read without one\n");
  if (!utf8) std::setlocale(LC_CTYPE, before.c_str());
  return im;
}

// Compositions drawn by us when the method can hand them over, else by the method or
// not at all; no status area.
XIMStyle ChooseStyle(XIM im) {
  XIMStyles* styles = nullptr;
  if (XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) || !styles) return XIMPreeditNothing | XIMStatusNothing;
  XIMStyle chosen = 0;
  for (const XIMStyle wanted : {XIMStyle(XIMPreeditCallbacks | XIMStatusNothing), XIMStyle(XIMPreeditNothing | XIMStatusNothing),
                                XIMStyle(XIMPreeditNone | XIMStatusNone)}) {
    for (unsigned short i = 0; i < styles->count_styles && !chosen; ++i)
      if (styles->supported_styles[i] == wanted) chosen = wanted;
    if (chosen) break;
  }
  XFree(styles);
  return chosen ? chosen : XIMPreeditNothing | XIMStatusNothing;
}

class LiveBackend final : public WindowBackend {
 public:
  // visual and depth: the window's own (an ARGB visual for a window that is not opaque).
  LiveBackend(X11Display::Impl& impl, Window id, Visual* visual, int depth)
      : m_impl(impl), m_id(id), m_visual(visual), m_depth(depth) {}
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
    SyncTitle(window);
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
    SyncTitle(window);
    const NSSize size = window.frame().size;
    cairo_surface_t* picture = Renderer::renderWindow(window, m_picture);
    if (picture != m_picture) {
      if (m_picture) cairo_surface_destroy(m_picture);
      m_picture = cairo_surface_reference(picture);
    }
    if (!PutPicture(picture)) {
      cairo_surface_t* target = cairo_xlib_surface_create(m_impl.display, m_id, m_visual, int(std::ceil(size.width)),
                                                          int(std::ceil(size.height)));
      cairo_t* cr = cairo_create(target);
      cairo_set_source_surface(cr, picture, 0, 0);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
      cairo_destroy(cr);
      cairo_surface_flush(target);
      cairo_surface_destroy(target);
    }
    m_impl.nativeViews->sync(window, m_id, picture);
    cairo_surface_destroy(picture);
    XFlush(m_impl.display);
  }
  // The window manager's (and xwininfo's) name follows a title set after attaching.
  void SyncTitle(NSWindow& window) {
    if (window.title() == m_title) return;
    m_title = window.title();
    XStoreName(m_impl.display, m_id, m_title.c_str());
  }
  ~LiveBackend() override {
    if (m_gc) XFreeGC(m_impl.display, m_gc);
    if (m_picture) cairo_surface_destroy(m_picture);
  }
  // The picture straight into the window when the window's visual takes cairo's pixels
  // as they are (32 bits a pixel, 24 deep or 32 with premultiplied alpha, true colour):
  // one request and no round trip, where cairo's upload through shared memory waits
  // twice on the server every frame.
  bool PutPicture(cairo_surface_t* picture) {
    Display* d = m_impl.display;
    Visual* visual = m_visual;
    if ((m_depth != 24 && m_depth != 32) || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
        visual->blue_mask != 0xFF || ImageByteOrder(d) != LSBFirst)
      return false;
    cairo_surface_flush(picture);
    const int width = cairo_image_surface_get_width(picture), height = cairo_image_surface_get_height(picture);
    XImage* image = XCreateImage(d, visual, unsigned(m_depth), ZPixmap, 0, reinterpret_cast<char*>(cairo_image_surface_get_data(picture)),
                                 unsigned(width), unsigned(height), 32, cairo_image_surface_get_stride(picture));
    if (!image) return false;
    if (image->bits_per_pixel != 32) {
      image->data = nullptr;
      XDestroyImage(image);
      return false;
    }
    if (!m_gc) m_gc = XCreateGC(d, m_id, 0, nullptr);
    XPutImage(d, m_id, m_gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
    image->data = nullptr;  // cairo's
    XDestroyImage(image);
    return true;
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
  Visual* m_visual;
  int m_depth;
  GC m_gc = nullptr;
  // The last picture drawn, drawn into again while the window keeps its size.
  cairo_surface_t* m_picture = nullptr;
  std::string m_title;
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
  impl->im = OpenInputMethod(display);
  if (impl->im) impl->style = ChooseStyle(impl->im);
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
                           : shape == NSCursor::Shape::kCrosshair    ? XC_crosshair
                           : shape == NSCursor::Shape::kDisappearingItem ? XC_pirate
                           : shape == NSCursor::Shape::kResizeUpDown ? XC_sb_v_double_arrow
                                                                     : XC_left_ptr;
    cursor = XCreateFontCursor(d, glyph);
  }
  m_impl->cursor = cursor;
  for (const auto& [id, window] : m_impl->windows) XDefineCursor(d, id, cursor);
  XFlush(d);
}

X11Display::~X11Display() {
  if (m_impl->watch) NSRunLoop::unwatchDescriptor(m_impl->watch);
  // Windows that outlive the display go on headless: their backends would draw on a
  // closed connection.
  for (const auto& [id, weak] : m_impl->windows)
    if (auto window = weak.lock(); window && m_impl->ids.count(window.get())) window->setBackend(nullptr);
  for (const auto& [id, context] : m_impl->contexts) XDestroyIC(context);
  if (m_impl->im) XCloseIM(m_impl->im);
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
  const int screen = DefaultScreen(d);
  // A window that is not opaque and has a clear background (as it is when attached) shows
  // what lies behind its clear pixels through an ARGB visual where the server has one (a
  // compositor blends it); else it is opaque. A non-opaque window with a solid
  // background (the title-bar windows) keeps the screen's visual, as its video views do.
  XVisualInfo argb{};
  const NSColorRef background = window->backgroundColor();
  const bool clear = !window->isOpaque() && background && background->alpha < 1 &&
                     XMatchVisualInfo(d, screen, 32, TrueColor, &argb);
  Visual* visual = clear ? argb.visual : DefaultVisual(d, screen);
  const int depth = clear ? 32 : DefaultDepth(d, screen);
  // Black (or clear) background and border, as a simple window's.
  XSetWindowAttributes attributes{};
  unsigned long mask = CWBorderPixel | CWBackPixel;
  if (clear) {
    attributes.colormap = XCreateColormap(d, DefaultRootWindow(d), visual, AllocNone);
    mask |= CWColormap;
  }
  const Window id = XCreateWindow(d, DefaultRootWindow(d), int(frame.origin.x), XTop(*m_impl, frame),
                                  unsigned(std::ceil(frame.size.width)), unsigned(std::ceil(frame.size.height)), 0,
                                  depth, InputOutput, visual, mask, &attributes);
  long events = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask | KeyPressMask |
                KeyReleaseMask | StructureNotifyMask | PropertyChangeMask | FocusChangeMask;
  if (m_impl->im) {
    auto composition = std::make_unique<Impl::Composition>();
    composition->impl = m_impl.get();
    composition->window = id;
    XICCallback start{reinterpret_cast<XPointer>(composition.get()), PreeditStart};
    XIMCallback done{reinterpret_cast<XPointer>(composition.get()), reinterpret_cast<XIMProc>(PreeditDone)};
    XIMCallback draw{reinterpret_cast<XPointer>(composition.get()), reinterpret_cast<XIMProc>(PreeditDraw)};
    XIMCallback caret{reinterpret_cast<XPointer>(composition.get()), reinterpret_cast<XIMProc>(PreeditCaret)};
    XVaNestedList preedit = XVaCreateNestedList(0, XNPreeditStartCallback, &start, XNPreeditDoneCallback, &done,
                                                XNPreeditDrawCallback, &draw, XNPreeditCaretCallback, &caret, nullptr);
    XIC context = (m_impl->style & XIMPreeditCallbacks)
                      ? XCreateIC(m_impl->im, XNInputStyle, m_impl->style, XNClientWindow, id, XNFocusWindow, id,
                                  XNPreeditAttributes, preedit, nullptr)
                      : XCreateIC(m_impl->im, XNInputStyle, m_impl->style, XNClientWindow, id, XNFocusWindow, id, nullptr);
    XFree(preedit);
    if (context) {
      // The method may want more of the window's events than we do.
      unsigned long wanted = 0;
      if (!XGetICValues(context, XNFilterEvents, &wanted, nullptr)) events |= long(wanted);
      m_impl->contexts[id] = context;
      m_impl->compositions[id] = std::move(composition);
    } else {
      std::fprintf(stderr, "x11: no input context for a window; its keys are read without one\n");
    }
  }
  XSelectInput(d, id, events);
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
  window->setBackend(std::make_unique<LiveBackend>(*m_impl, id, visual, depth));
  // A window already on screen in the model comes up at once.
  if (window->isVisible()) window->backend()->show(*window);
}

void X11Display::startPumping() {
  if (m_impl->watch) return;
  std::weak_ptr<X11Display> weak = shared_from_this();
  Display* d = m_impl->display;
  // XPending flushes our requests and reads what the connection holds without waiting:
  // events Xlib read during other calls are seen before the loop sleeps.
  m_impl->watch = NSRunLoop::watchDescriptor(
      ConnectionNumber(d), [d] { return XPending(d) > 0; },
      [weak] {
        if (auto self = weak.lock()) self->pumpEvents();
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
    // The input method sees every event first: its own messages, and the keys it composes.
    if (XFilterEvent(&ev, None)) continue;
    if (ev.type == MappingNotify) {
      // A new keyboard map (setxkbmap, or a key a typing tool bound for one character).
      XRefreshKeyboardMapping(&ev.xmapping);
      continue;
    }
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
        // Sideways wheel notches: buttons 6 (left) and 7 (right).
        if (ev.xbutton.button == 6 || ev.xbutton.button == 7) {
          if (!press) break;
          constexpr double kLinePoints = 10;
          auto wheel = NSEvent::scrollWheelEvent(at, ev.xbutton.button == 6 ? kLinePoints : -kLinePoints, 0,
                                                 modifierFlagsFromState(ev.xbutton.state), window);
          wheel->setLocationOnScreen(onScreen(ev.xbutton.x_root, ev.xbutton.y_root));
          app->sendEvent(*wheel);
          break;
        }
        if (ev.xbutton.button != Button1) break;
        if (ev.type == ButtonPress) TakeFocusOnClick(m_impl->display, target, ev.xbutton.time);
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
      case FocusIn:
      case FocusOut:
        if (auto context = m_impl->contexts.find(target); context != m_impl->contexts.end())
          (ev.type == FocusIn ? XSetICFocus : XUnsetICFocus)(context->second);
        break;
      case KeyPress:
      case KeyRelease: {
        std::string text;
        KeySym sym = 0;
        auto context = m_impl->contexts.find(target);
        if (ev.type == KeyPress && context != m_impl->contexts.end()) {
          // Through the input method: UTF-8 of any layout, compose sequences and commits
          // (a commit comes as a key press of its own).
          char buffer[64];
          Status status = XLookupNone;
          int n = Xutf8LookupString(context->second, &ev.xkey, buffer, sizeof buffer, &sym, &status);
          if (status == XBufferOverflow) {
            std::string longer(size_t(n), '\0');
            n = Xutf8LookupString(context->second, &ev.xkey, longer.data(), n, &sym, &status);
            if (status == XLookupChars || status == XLookupBoth) text.assign(longer.data(), size_t(std::max(n, 0)));
          } else if (status == XLookupChars || status == XLookupBoth) {
            text.assign(buffer, size_t(std::max(n, 0)));
          }
          if (status == XLookupChars) sym = 0;
        } else {
          char buffer[16] = {};
          const int n = XLookupString(&ev.xkey, buffer, sizeof buffer - 1, &sym, nullptr);
          text = Latin1ToUtf8(buffer, n);
        }
        // The characters without modifiers: the key's own symbol, shifted only by Shift.
        XKeyEvent plain = ev.xkey;
        plain.state &= ShiftMask;
        char bare[16] = {};
        const int m = plain.keycode ? XLookupString(&plain, bare, sizeof bare - 1, nullptr, nullptr) : 0;
        std::string ignoring = plain.keycode ? Latin1ToUtf8(bare, m) : text;
        if (const char32_t function = FunctionKeyCharacter(sym))
          text = ignoring = Utf8FromCodePoints(std::u32string(1, function));
        if (ev.type == KeyPress && text.empty() && ignoring.empty() && sym == 0) break;  // nothing to say
        auto key = NSEvent::keyEvent(ev.type == KeyPress ? NSEventType::kKeyDown : NSEventType::kKeyUp,
                                     modifierFlagsFromState(ev.xkey.state), text, ignoring, window);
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
