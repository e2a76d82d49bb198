#include "platform/screen/ScreenDamage.h"

#include "platform/screen/DisplayChange.h"
#include "platform/screen/XConnection.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace platform {

namespace {

Display* DamageDisplay(void* p) { return static_cast<Display*>(p); }

void MergeInto(ScreenRect* into, const ScreenRect& r) {
  const int right = std::max(into->left + into->width, r.left + r.width);
  const int bottom = std::max(into->top + into->height, r.top + r.height);
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->width = right - into->left;
  into->height = bottom - into->top;
}

}  // namespace

ScreenDamage::~ScreenDamage() { Close(); }

bool ScreenDamage::Open(const char* display) {
  Close();
  Display* dpy = OpenScreenConnection(display);
  if (!dpy) return false;
  int damageError = 0;
  if (!XDamageQueryExtension(dpy, &m_damageEvent, &damageError)) {
    CloseScreenConnection(dpy);
    return false;
  }
  const Window root = DefaultRootWindow(dpy);
  // Raw rectangles: every drawing on the screen is reported, with no need to subtract.
  m_damage = XDamageCreate(dpy, root, XDamageReportRawRectangles);
  int randrError = 0;
  if (XRRQueryExtension(dpy, &m_randrEvent, &randrError)) {
    XRRSelectInput(dpy, root, RRScreenChangeNotifyMask);
  } else {
    m_randrEvent = -1;
  }
  XSync(dpy, False);
  m_display = dpy;
  int width = 0, height = 0;
  Size(&width, &height);
  SetDisplaySizeBaseline(width, height);
  return true;
}

void ScreenDamage::Close() {
  if (!m_display) return;
  Display* dpy = DamageDisplay(m_display);
  if (m_damage) XDamageDestroy(dpy, m_damage);
  CloseScreenConnection(dpy);
  m_display = nullptr;
  m_damage = 0;
}

void ScreenDamage::Size(int* width, int* height) const {
  *width = *height = 0;
  if (!m_display) return;
  Display* dpy = DamageDisplay(m_display);
  *width = DisplayWidth(dpy, DefaultScreen(dpy));
  *height = DisplayHeight(dpy, DefaultScreen(dpy));
}

int ScreenDamage::Poll(ScreenRect* rects, bool* sizeChanged, int* width, int* height) {
  *sizeChanged = false;
  if (!m_display) return 0;
  Display* dpy = DamageDisplay(m_display);
  int count = 0;
  while (XPending(dpy) > 0) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == m_damageEvent + XDamageNotify) {
      const auto* d = reinterpret_cast<const XDamageNotifyEvent*>(&ev);
      const ScreenRect r{d->area.x, d->area.y, d->area.width, d->area.height};
      if (r.width <= 0 || r.height <= 0) continue;
      if (count < kMaxRects) {
        rects[count++] = r;
      } else {
        MergeInto(&rects[kMaxRects - 1], r);
      }
    } else if (m_randrEvent >= 0 && ev.type == m_randrEvent + RRScreenChangeNotify) {
      // Xlib's idea of the screen size follows only after this.
      XRRUpdateConfiguration(&ev);
      *sizeChanged = true;
    }
  }
  if (*sizeChanged) {
    Size(width, height);
    NoteDisplaySize(*width, *height);
  }
  return count;
}

}  // namespace platform
