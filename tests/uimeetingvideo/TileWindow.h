#pragma once
// The live window the tile tests put their tiles in: borderless, at the top left of the
// test's 1920 x 1080 Xvfb screen, shown through the stand-in's X11 backend.
#include <memory>
#include <string>

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/X11Backend.h"

namespace tiletest {

struct TileWindow {
  std::shared_ptr<X11Display> display;
  std::shared_ptr<NSWindow> window;
};

// Null members when the display does not open.
inline TileWindow ShowTileWindow(const std::string& displayName, double width, double height) {
  TileWindow shown;
  shown.display = X11Display::open(displayName);
  if (!shown.display) return shown;
  shown.window = NSWindow::make(NSMakeRect(0, 1080 - height, width, height));
  shown.display->attach(shown.window);
  shown.window->makeKeyAndOrderFront();
  return shown;
}

}  // namespace tiletest
