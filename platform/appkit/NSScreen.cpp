/*
 * Answers with the headless size when both its sides are positive, otherwise with the platform's
 * main screen size.
 */
#include "platform/appkit/NSScreen.h"

#include "platform/screen/MainScreen.h"

namespace {
NSSize g_headlessSize;
}

NSSize NSScreen::mainScreenSize() {
  if (g_headlessSize.width > 0 && g_headlessSize.height > 0) return g_headlessSize;
  const platform::ScreenSize size = platform::MainScreenSize();
  return NSSize{double(size.width), double(size.height)};
}

void NSScreen::setHeadlessSize(NSSize size) { g_headlessSize = size; }

NSPoint NSScreen::centredOrigin(NSSize size, NSPoint fallback) {
  const NSSize screen = mainScreenSize();
  if (screen.width <= 0 || screen.height <= 0) return fallback;
  // A 400 wide window on a 1000 wide screen gets x 300; one larger than the screen gets a negative
  // origin.
  return NSPoint{(screen.width - size.width) / 2, (screen.height - size.height) / 2};
}
