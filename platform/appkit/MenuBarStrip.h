#pragma once
// The application's main menu drawn as a strip along the top of the key window (there
// is no global menu bar here): the titles of the visible top-level menus, left to
// right, the first in bold, over a pale bar with a line below it. Both backends draw
// windows through Renderer, which draws the strip over the window's top edge.
// Main thread only.
#include <cairo.h>

#include <string>
#include <vector>

#include "platform/foundation/NSGeometry.h"

class NSWindow;

class MenuBarStrip {
 public:
  static constexpr double kHeight = 22;
  struct Title {
    std::string text;
    NSRect rect;  // window pixels, rows from the top
  };
  // True when the window is the key window and the application has a main menu.
  static bool showsOn(const NSWindow& window);
  // The titles of the visible top-level menus and where they are drawn.
  static std::vector<Title> titles();
  static void draw(cairo_t* cr, const NSWindow& window);
};
