#pragma once
// The size a shared screen is encoded at: screens of at least 1920 x 1080 are scaled by
// three quarters (never below 1920 x 1080), the width kept a multiple of 16 and the height
// a multiple of 8. X11 has no backing scale, so the scale is 1 there.
#include "rfb/Rect.h"

namespace rfb {

Point VncEncodingSize(int pixelWidth, int pixelHeight, int backingScale = 1);
// Of the main screen of display (null or empty: $DISPLAY); (0, 0) without one.
Point MainDisplayEncodingSize(const char* display);

}  // namespace rfb
