// The meeting client as the launcher's tests see it: it appends "<pid> <executable>" to
// $FAKE_CLIENT_LOG, shows one window when $DISPLAY is set, and runs until it is ended
// (at most a minute, so that nothing outlives a failed test for long).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/X11Backend.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/main_loop.h"

int main() {
  char exe[4096];
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  exe[length > 0 ? length : 0] = 0;
  std::shared_ptr<X11Display> display;
  std::shared_ptr<NSWindow> window;
  const char* x = std::getenv("DISPLAY");
  if (x && *x) {
    display = X11Display::open();
    if (display) {
      window = NSWindow::make(NSRect{{10, 10}, {200, 100}});
      window->setTitle("fake client " + std::to_string(getpid()));
      display->attach(window);
      window->makeKeyAndOrderFront();
      display->pumpEvents();
    }
  }
  if (const char* log = std::getenv("FAKE_CLIENT_LOG")) {
    if (FILE* file = std::fopen(log, "a")) {
      std::fprintf(file, "%d %s\n", int(getpid()), exe);
      std::fclose(file);
    }
  }
  auto pump = NSTimer::scheduledTimer(20, true, [&](NSTimer&) {
    if (display) display->pumpEvents();
  });
  NSRunLoop::runUntil([] { return false; }, 60 * 1000);
  return 0;
}
