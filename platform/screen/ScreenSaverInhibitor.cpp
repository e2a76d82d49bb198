#include "platform/screen/ScreenSaverInhibitor.h"

#include "platform/screen/XConnection.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace platform {

namespace {
Display* SaverDisplay(void* p) { return static_cast<Display*>(p); }
}  // namespace

ScreenSaverInhibitor::~ScreenSaverInhibitor() { Release(); }

bool ScreenSaverInhibitor::Hold(const char* display) {
  if (m_display) return true;
  Display* dpy = OpenScreenConnection(display);
  if (!dpy) return false;
  int eventBase = 0, errorBase = 0;
  if (!XScreenSaverQueryExtension(dpy, &eventBase, &errorBase)) {
    CloseScreenConnection(dpy);
    return false;
  }
  XScreenSaverSuspend(dpy, True);
  XResetScreenSaver(dpy);
  XSync(dpy, False);
  m_display = dpy;
  return true;
}

void ScreenSaverInhibitor::Release() {
  if (!m_display) return;
  Display* dpy = SaverDisplay(m_display);
  XScreenSaverSuspend(dpy, False);
  XSync(dpy, False);
  CloseScreenConnection(dpy);
  m_display = nullptr;
}

void ScreenSaverInhibitor::Poke() {
  if (!m_display) return;
  Display* dpy = SaverDisplay(m_display);
  XResetScreenSaver(dpy);
  XFlush(dpy);
}

}  // namespace platform
