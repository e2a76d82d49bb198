#include "platform/screen/MainScreen.h"

#include "platform/screen/XConnection.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace platform {

namespace {

// The size of the primary output's CRTC (or its physical size in millimetres); zero when
// RandR names none or it is off.
ScreenSize PrimaryOutputSize(Display* display, Window root, bool millimetres) {
  ScreenSize size;
  int eventBase = 0;
  int errorBase = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase)) return size;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
  if (!resources) return size;
  const RROutput primary = XRRGetOutputPrimary(display, root);
  for (int i = 0; i < resources->noutput && size.width == 0; ++i) {
    if (primary != None && resources->outputs[i] != primary) continue;
    XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
    if (!output) continue;
    if (millimetres && output->connection == RR_Connected) {
      size.width = int32_t(output->mm_width);
      size.height = int32_t(output->mm_height);
    } else if (output->connection == RR_Connected && output->crtc != None) {
      if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc)) {
        size.width = int32_t(crtc->width);
        size.height = int32_t(crtc->height);
        XRRFreeCrtcInfo(crtc);
      }
    }
    XRRFreeOutputInfo(output);
  }
  XRRFreeScreenResources(resources);
  return size;
}

}  // namespace

ScreenSize MainScreenSize() { return MainScreenSize(nullptr); }

ScreenSize MainScreenSize(const char* name) {
  Display* display = OpenScreenConnection(name);
  if (!display) return {};
  const int screen = DefaultScreen(display);
  ScreenSize size = PrimaryOutputSize(display, RootWindow(display, screen), false);
  if (size.width <= 0 || size.height <= 0) size = {DisplayWidth(display, screen), DisplayHeight(display, screen)};
  CloseScreenConnection(display);
  return size;
}

ScreenSize MainScreenSizeMm() {
  Display* display = OpenScreenConnection(nullptr);
  if (!display) return {};
  const int screen = DefaultScreen(display);
  ScreenSize size = PrimaryOutputSize(display, RootWindow(display, screen), true);
  if (size.width <= 0 || size.height <= 0) size = {DisplayWidthMM(display, screen), DisplayHeightMM(display, screen)};
  CloseScreenConnection(display);
  return size;
}

}  // namespace platform
