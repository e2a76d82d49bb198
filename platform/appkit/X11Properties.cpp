/*
 * Fetches a whole property in one request, up to 65536 values, and copies it out of Xlib's buffer.
 */
#include "platform/appkit/X11Properties.h"

namespace platform {

std::vector<unsigned long> X11LongProperty(Display* display, Window window, Atom property, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, type, &actualType, &format, &count, &after,
                         &data) == Success &&
      data && actualType == type && format == 32) {
    // Xlib stores format-32 items as C longs, 8 bytes each on 64-bit Linux, so a uint32_t pointer
    // would misread them.
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return values;
}

}  // namespace platform
