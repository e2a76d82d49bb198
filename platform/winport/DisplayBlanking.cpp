/*
 * Turns off DPMS and the screen saver timeout over a short-lived X connection. No DISPLAY counts
 * as success, since there is nothing to blank; a display that cannot be opened is a failure.
 */
#include "platform/winport/DisplayBlanking.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include <cstdlib>

namespace winport {

bool DisableDisplayBlanking() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == 0) return true;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  int eventBase = 0;
  int errorBase = 0;
  if (DPMSQueryExtension(display, &eventBase, &errorBase) && DPMSCapable(display)) DPMSDisable(display);
  int timeout = 0;
  int interval = 0;
  int preferBlanking = 0;
  int allowExposures = 0;
  XGetScreenSaver(display, &timeout, &interval, &preferBlanking, &allowExposures);
  // Timeout 0 disables the saver; the other settings go back as read.
  XSetScreenSaver(display, 0, interval, preferBlanking, allowExposures);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

}  // namespace winport
