#pragma once
// The main screen: its size from the X server's primary output, or the size a program
// set for running without a display (tests, headless renders), which wins when set.
// Threads: main thread only.
#include "platform/foundation/NSGeometry.h"

class NSScreen {
 public:
  // Zero when there is no display and no size was set.
  static NSSize mainScreenSize();
  // A zero size clears it.
  static void setHeadlessSize(NSSize size);
  // The rectangle's origin that centres `size` on the main screen (its own origin when
  // the screen has no size).
  static NSPoint centredOrigin(NSSize size, NSPoint fallback);
};
