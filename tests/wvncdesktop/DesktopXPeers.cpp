#include "tests/wvncdesktop/DesktopXPeers.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>


namespace wvncdesktoptest {

PaintedWindow::PaintedWindow(const std::string& display, int x, int y, int width, int height) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return;
  XSetWindowAttributes attrs{};
  attrs.override_redirect = True;
  attrs.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
  m_window = XCreateWindow(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel, &attrs);
  XMapWindow(dpy, m_window);
  XSync(dpy, False);
  m_display = dpy;
}

PaintedWindow::~PaintedWindow() {
  if (!m_display) return;
  auto* dpy = static_cast<Display*>(m_display);
  XDestroyWindow(dpy, m_window);
  XCloseDisplay(dpy);
}

void PaintedWindow::Fill(int x, int y, int width, int height, unsigned long pixel) {
  if (!m_display) return;
  auto* dpy = static_cast<Display*>(m_display);
  GC gc = XCreateGC(dpy, m_window, 0, nullptr);
  XSetForeground(dpy, gc, pixel);
  XFillRectangle(dpy, m_window, gc, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFreeGC(dpy, gc);
  XSync(dpy, False);
}

SaverState QueryScreenSaver(const std::string& display) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return SaverState::Unknown;
  SaverState state = SaverState::Unknown;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (info && XScreenSaverQueryInfo(dpy, DefaultRootWindow(dpy), info)) {
    state = info->state == ScreenSaverOn    ? SaverState::On
            : info->state == ScreenSaverOff ? SaverState::Off
                                            : SaverState::Disabled;
  }
  XFree(info);
  XCloseDisplay(dpy);
  return state;
}

}  // namespace wvncdesktoptest
