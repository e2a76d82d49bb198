/*
 * Starts openbox and proves it is managing windows by mapping small windows over a separate X
 * connection until one gets WM_STATE.
 */
#include "tests/support/WindowManager.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace testsupport {
namespace {

bool HasWmState(Display* display, Window window, Atom wmState) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The request succeeds for a missing property too; the type then comes back as None, which is
  // what tells the two apart.
  const bool found = XGetWindowProperty(display, window, wmState, 0, 2, False, AnyPropertyType, &type, &format, &count,
                                        &after, &data) == Success &&
                     type != None;
  if (data) XFree(data);
  return found;
}

// Maps a small window, again if its map request came too early, until it is managed.
bool ManagesAWindow(Display* display) {
  const Atom wmState = XInternAtom(display, "WM_STATE", False);
  // Each attempt polls 50 times at 10 ms, so 30 attempts give about 15 seconds. A fresh window
  // each time sends a new map request.
  for (int attempt = 0; attempt < 30; ++attempt) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display, window);
    XFlush(display);
    bool managed = false;
    for (int i = 0; i < 50 && !managed; ++i) {
      usleep(10 * 1000);
      managed = HasWmState(display, window, wmState);
    }
    XDestroyWindow(display, window);
    XSync(display, False);
    if (managed) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<ChildProcess> StartOpenbox(const std::string& display, const std::string& logPath) {
  Display* probe = XOpenDisplay(display.c_str());
  if (probe == nullptr) return nullptr;
  auto wm = std::make_unique<ChildProcess>(std::vector<std::string>{"env", "DISPLAY=" + display, "openbox"}, logPath);
  const bool up = ManagesAWindow(probe);
  XCloseDisplay(probe);
  // Leaving here destroys wm, which ends the openbox that did not come up.
  if (!up) return nullptr;
  return wm;
}

}  // namespace testsupport
