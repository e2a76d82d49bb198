#pragma once
// The main screen's size in device pixels: the primary output of the X server (XRandR),
// or the default screen when no output is primary. The scale is always 1 on X11.
//
// Threads: any; each call opens and closes its own display connection.
#include <cstdint>

namespace platform {

struct ScreenSize {
  int32_t width = 0;
  int32_t height = 0;
};

// Zero width and height when no display can be opened.
ScreenSize MainScreenSize();
// The same on a named display (null or empty: $DISPLAY).
ScreenSize MainScreenSize(const char* display);
// The main screen's physical size in millimetres: the primary output's (XRandR), else the
// default screen's. Zero when no display can be opened.
ScreenSize MainScreenSizeMm();

}  // namespace platform
