#include "platform/screen/ScreenSnapshot.h"

#include "platform/screen/XConnection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace platform {

bool GrabScreenRect(const char* display, const ScreenRect& rect, uint8_t* dest, int destStride) {
  if (!dest || rect.left < 0 || rect.top < 0 || rect.width <= 0 || rect.height <= 0 || destStride < rect.width * 4) {
    return false;
  }
  Display* dpy = OpenScreenConnection(display);
  if (!dpy) return false;
  const int screen = DefaultScreen(dpy);
  bool ok = false;
  // Checked first: the server refuses a read outside the root window, and Xlib's default
  // handler would end the process.
  if (int64_t{rect.left} + rect.width <= DisplayWidth(dpy, screen) &&
      int64_t{rect.top} + rect.height <= DisplayHeight(dpy, screen)) {
    XImage* image = XGetImage(dpy, RootWindow(dpy, screen), rect.left, rect.top, static_cast<unsigned>(rect.width),
                              static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
    if (image) {
      if (image->bits_per_pixel == 32) {
        for (int y = 0; y < rect.height; ++y) {
          std::memcpy(dest + static_cast<size_t>(y) * destStride,
                      image->data + static_cast<size_t>(y) * image->bytes_per_line, static_cast<size_t>(rect.width) * 4);
        }
        ok = true;
      }
      XDestroyImage(image);
    }
  }
  CloseScreenConnection(dpy);
  return ok;
}

}  // namespace platform
