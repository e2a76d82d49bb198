/*
 * Turns a screen's pixel size, given or read from a display, into its encoding size, with (0, 0)
 * for sizes that are not positive.
 */
#include "Sonvix/WVncMP/desktop/VncEncodingSize.h"

#include "platform/screen/MainScreen.h"

namespace rfb {

Point VncEncodingSize(int pixelWidth, int pixelHeight, int backingScale) {
  if (pixelWidth <= 0 || pixelHeight <= 0 || backingScale <= 0) return Point(0, 0);
  const long pw = long{pixelWidth} * backingScale;
  const long ph = long{pixelHeight} * backingScale;
  if (pw >= 1920 && ph >= 1080) {
    // Each side is raised separately: 2048 x 1152 gives 1920 x 1080, 3440 x 1440 gives 2576 x
    // 1080.
    const long w = pw * 3 / 4;
    const long h = ph * 3 / 4;
    return Point(w < 1920 ? 1920 : int(w & ~15L), h < 1080 ? 1080 : int(h & ~7L));
  }
  return Point(int(pw & ~15L), int(ph & ~7L));
}

Point MainDisplayEncodingSize(const char* display) {
  const platform::ScreenSize size = platform::MainScreenSize(display);
  return VncEncodingSize(size.width, size.height, 1);
}

}  // namespace rfb
