#pragma once
// One picture of a rectangle of an X11 screen, read once (XGetImage) into 32-bit BGRA
// rows of the caller's stride.
//
// Threads: any; each call opens and closes its own display connection.
#include <cstdint>

#include "platform/screen/ScreenGrab.h"

namespace platform {

// display: an X display name, or null/empty for $DISPLAY. dest holds rect.height rows of
// destStride bytes (at least rect.width * 4). False when the display cannot be opened, the
// rectangle is empty or leaves the screen, or the screen is not 32 bits a pixel.
bool GrabScreenRect(const char* display, const ScreenRect& rect, uint8_t* dest, int destStride);

}  // namespace platform
