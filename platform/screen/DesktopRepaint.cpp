#include "platform/screen/DesktopRepaint.h"

#include <cstdlib>

#include "platform/screen/XConnection.h"

namespace platform {

bool RepaintDesktop() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  Display* display = OpenScreenConnection(name);
  if (!display) return false;
  XClearArea(display, DefaultRootWindow(display), 0, 0, 0, 0, True);
  XSync(display, False);
  const bool cleared = TakeScreenConnectionError(display) == 0;
  CloseScreenConnection(display);
  return cleared;
}

}  // namespace platform
