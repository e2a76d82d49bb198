/*
 * Shows a status item as a small X window that the desktop's system tray embeds, over a display
 * connection of its own. create builds the window and calls Dock, which asks the tray's selection
 * owner to take it in. After startPumping, input on the connection runs pumpEvents, which turns a
 * left click into the item's performClick, an exposure into Draw, and a new tray's announcement
 * into another Dock. The item is held weakly, so clicks after it is gone do nothing.
 */
#include "platform/appkit/X11StatusTray.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include <algorithm>
#include <string>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSStatusItem.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

constexpr int kIconSide = 22;
constexpr unsigned long kBackground = 0x2b6cb0;
constexpr long kSystemTrayRequestDock = 0;
constexpr long kXembedMapped = 1;

}  // namespace

struct X11StatusTray::Impl {
  Display* display = nullptr;
  Window window = 0;
  Window root = 0;
  Atom selection = 0, opcode = 0, manager = 0, xembedInfo = 0;
  unsigned long foreground = 0;
  int watch = 0;  // the run loop's watch of the connection
  // The watch goes first, because its callbacks use the display closed below. An Impl whose
  // display never opened has nothing more to free.
  ~Impl() {
    if (watch) NSRunLoop::unwatchDescriptor(watch);
    if (!display) return;
    if (window) XDestroyWindow(display, window);
    XCloseDisplay(display);
  }
};

// Gives null without an item or when the display cannot be opened. A missing tray is no failure:
// the window waits undocked until one announces itself.
std::unique_ptr<X11StatusTray> X11StatusTray::create(const std::shared_ptr<NSStatusItem>& item,
                                                     const std::string& displayName) {
  if (!item) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
  if (!impl->display) return nullptr;
  Display* display = impl->display;
  const int screen = DefaultScreen(display);
  impl->root = RootWindow(display, screen);
  // Each screen has its own tray selection: screen 0 gives _NET_SYSTEM_TRAY_S0.
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  impl->selection = XInternAtom(display, selection.c_str(), False);
  impl->opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
  impl->manager = XInternAtom(display, "MANAGER", False);
  impl->xembedInfo = XInternAtom(display, "_XEMBED_INFO", False);
  impl->foreground = WhitePixel(display, screen);
  impl->window = XCreateSimpleWindow(display, impl->root, 0, 0, kIconSide, kIconSide, 0, BlackPixel(display, screen),
                                     kBackground);
  XSelectInput(display, impl->window, ButtonPressMask | ExposureMask | StructureNotifyMask);
  // A tray that starts later announces itself to the root window.
  XSelectInput(display, impl->root, StructureNotifyMask);
  // XEMBED version 0 and the mapped flag, which asks the embedder to map the window; nothing here
  // maps it. The array is of longs because Xlib reads format-32 data that way.
  const long info[2] = {0, kXembedMapped};
  XChangeProperty(display, impl->window, impl->xembedInfo, impl->xembedInfo, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(info), 2);
  XStoreName(display, impl->window, item->toolTip.c_str());
  XSizeHints hints{};
  hints.flags = PMinSize | PBaseSize;
  hints.min_width = hints.base_width = kIconSide;
  hints.min_height = hints.base_height = kIconSide;
  XSetWMNormalHints(display, impl->window, &hints);
  auto tray = std::unique_ptr<X11StatusTray>(new X11StatusTray(std::move(impl), item));
  tray->Dock();
  return tray;
}

X11StatusTray::X11StatusTray(std::unique_ptr<Impl> impl, std::shared_ptr<NSStatusItem> item)
    : m_impl(std::move(impl)), m_item(item) {}

X11StatusTray::~X11StatusTray() { *m_alive = false; }

unsigned long X11StatusTray::windowId() const { return m_impl->window; }

void X11StatusTray::Dock() {
  Display* display = m_impl->display;
  const Window owner = XGetSelectionOwner(display, m_impl->selection);
  // With no tray running there is nobody to ask; the MANAGER message handled in pumpEvents brings
  // control back here.
  if (owner == None) {
    m_requested = false;
    return;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = owner;
  event.xclient.message_type = m_impl->opcode;
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = kSystemTrayRequestDock;
  event.xclient.data.l[2] = static_cast<long>(m_impl->window);
  // With an empty event mask the message goes to the client that created the owner window.
  // m_requested then records that the request was sent, not that the tray accepted it.
  XSendEvent(display, owner, False, NoEventMask, &event);
  XSync(display, False);
  m_requested = true;
}

// The item's picture scaled to the window's size as the tray made it (its own
// background colour where the picture is transparent); a disc when it has none.
void X11StatusTray::Draw() {
  Display* display = m_impl->display;
  auto item = m_item.lock();
  NSImageRef picture = item && !item->imageName.empty() ? NSImage::imageNamed(item->imageName) : nullptr;
  if (!picture) {
    GC gc = XCreateGC(display, m_impl->window, 0, nullptr);
    XSetForeground(display, gc, m_impl->foreground);
    // The disc is 12 pixels wide, 5 in from each edge of a 22-pixel window. Xlib counts angles in
    // 64ths of a degree, so 360 * 64 is a full circle.
    XFillArc(display, m_impl->window, gc, 5, 5, kIconSide - 10, kIconSide - 10, 0, 360 * 64);
    XFreeGC(display, gc);
    return;
  }
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, m_impl->window, &attributes) || attributes.width <= 0 || attributes.height <= 0)
    return;
  cairo_surface_t* target =
      cairo_xlib_surface_create(display, m_impl->window, attributes.visual, attributes.width, attributes.height);
  cairo_t* cr = cairo_create(target);
  // Splits the 0xRRGGBB value into cairo's 0 to 1 range: 0x2b is 43, so red is about 0.17.
  cairo_set_source_rgb(cr, ((kBackground >> 16) & 0xff) / 255.0, ((kBackground >> 8) & 0xff) / 255.0,
                       (kBackground & 0xff) / 255.0);
  cairo_paint(cr);
  // Square, centred, the picture's proportions kept.
  const double side = std::min(attributes.width, attributes.height);
  // In a 30 by 22 window the side is 22 and the square starts at x = 4, y = 0.
  picture->drawInRect(cr, NSRect{{(attributes.width - side) / 2, (attributes.height - side) / 2}, {side, side}}, true);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
}

void X11StatusTray::pumpEvents() {
  Display* display = m_impl->display;
  while (XPending(display) > 0) {
    XEvent event{};
    XNextEvent(display, &event);
    // Exposures come in runs whose count falls to 0 at the last, so a run is drawn once.
    // Announcements by managers of other selections are passed over.
    if (event.type == ButtonPress && event.xbutton.window == m_impl->window && event.xbutton.button == Button1) {
      if (auto item = m_item.lock()) item->performClick();
    } else if (event.type == Expose && event.xexpose.window == m_impl->window && event.xexpose.count == 0) {
      Draw();
    } else if (event.type == ClientMessage && event.xclient.message_type == m_impl->manager &&
               static_cast<Atom>(event.xclient.data.l[1]) == m_impl->selection) {
      Dock();
    }
  }
  XFlush(display);
}

void X11StatusTray::startPumping(uint32_t) {
  // A second call keeps the existing watch, and the interval is ignored since input drives the
  // reads.
  if (m_impl->watch) return;
  std::weak_ptr<bool> alive = m_alive;
  Display* display = m_impl->display;
  // The first callback reports events Xlib has already read into its queue, which the descriptor
  // alone would not show. The second holds m_alive weakly, so it does not touch the tray once that
  // flag has been freed.
  m_impl->watch = NSRunLoop::watchDescriptor(
      ConnectionNumber(display), [display] { return XPending(display) > 0; },
      [this, alive] {
        if (!alive.expired()) pumpEvents();
      });
}
