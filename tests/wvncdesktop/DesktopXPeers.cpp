#include "tests/wvncdesktop/DesktopXPeers.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <chrono>
#include <thread>

#include "tests/support/TempDir.h"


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

NestedXServer::NestedXServer(const std::string& hostDisplay, const std::string& screen) {
  testsupport::ChildOptions options;
  options.pipes = true;
  m_server = std::make_unique<testsupport::ChildProcess>(
      std::vector<std::string>{"env", "DISPLAY=" + hostDisplay, "Xephyr", "-displayfd", "1", "-noreset", "-screen", screen,
                               "-resizeable", "-nolisten", "tcp"},
      options);
  if (!m_server->Started()) return;
  const std::string number = testsupport::ReadLineWithin(m_server->out(), 20000);
  if (!number.empty()) m_display = ":" + number;
}

bool NestedXServer::Resize(int width, int height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  testsupport::Shell("timeout 10 xrandr -display " + m_display + " -s " + size + " >/dev/null 2>&1");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    if (Display* dpy = XOpenDisplay(m_display.c_str())) {
      const bool done = DisplayWidth(dpy, DefaultScreen(dpy)) == width && DisplayHeight(dpy, DefaultScreen(dpy)) == height;
      XCloseDisplay(dpy);
      if (done) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

HeldInput QueryHeldInput(const std::string& display) {
  HeldInput held;
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return held;
  char keys[32] = {};
  XQueryKeymap(dpy, keys);
  held.keys = 0;
  for (char byte : keys) held.keys += __builtin_popcount(static_cast<unsigned char>(byte));
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
  held.buttons = mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
  XCloseDisplay(dpy);
  return held;
}

HeldInput WaitForHeldInput(const std::string& display, const std::function<bool(const HeldInput&)>& done,
                           int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  HeldInput held = QueryHeldInput(display);
  while (!done(held) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    held = QueryHeldInput(display);
  }
  return held;
}

}  // namespace wvncdesktoptest
