#include "platform/screen/CursorWatch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include "platform/screen/XConnection.h"

namespace platform {

CursorWatch::~CursorWatch() { Close(); }

bool CursorWatch::Open(const char* display) {
  Close();
  Display* dpy = OpenScreenConnection(display);
  if (!dpy) return false;
  int errorBase = 0;
  if (!XFixesQueryExtension(dpy, &m_eventBase, &errorBase)) {
    CloseScreenConnection(dpy);
    return false;
  }
  m_root = DefaultRootWindow(dpy);
  XFixesSelectCursorInput(dpy, Window(m_root), XFixesDisplayCursorNotifyMask);
  XFlush(dpy);
  m_display = dpy;
  m_changed = true;
  return true;
}

void CursorWatch::Close() {
  if (!m_display) return;
  CloseScreenConnection(static_cast<Display*>(m_display));
  m_display = nullptr;
}

bool CursorWatch::TakeShape(CursorPicture* out) {
  Display* dpy = static_cast<Display*>(m_display);
  if (!dpy) return false;
  while (XPending(dpy) > 0) {
    XEvent event;
    XNextEvent(dpy, &event);
    if (event.type == m_eventBase + XFixesCursorNotify) m_changed = true;
  }
  if (!m_changed) return false;
  XFixesCursorImage* image = XFixesGetCursorImage(dpy);
  if (!image) return false;
  m_changed = false;
  out->width = image->width;
  out->height = image->height;
  out->hotX = image->xhot;
  out->hotY = image->yhot;
  const size_t n = size_t(image->width) * size_t(image->height);
  out->argb.resize(n);
  // Xlib hands the pixels as longs, one 32-bit ARGB value in each.
  for (size_t i = 0; i < n; ++i) out->argb[i] = uint32_t(image->pixels[i]);
  XFree(image);
  return true;
}

bool CursorWatch::Position(int* x, int* y) {
  Display* dpy = static_cast<Display*>(m_display);
  if (!dpy) return false;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned mask = 0;
  if (!XQueryPointer(dpy, Window(m_root), &root, &child, &rootX, &rootY, &winX, &winY, &mask)) return false;
  *x = rootX;
  *y = rootY;
  return true;
}

}  // namespace platform
