#pragma once
// The application's main menu drawn as a strip in the key window's title bar (there is
// no global menu bar here): the titles of the visible top-level menus, left to right
// after the close, miniaturise and zoom buttons, the first in bold, over a pale box.
// It lies in the bar's own row, so it covers neither the buttons nor the content below
// the bar, and ends before a button in the bar's row, the bar's own or one of a content
// view that runs under the bar, and before a title text a view draws there
// (NSView::titleBarTextRect; titles that do not fit are left out); a window without a
// title bar, a sheet and a panel (an alert's window) show no strip (the menu answers key
// equivalents). A press on a title opens that menu below it. Both backends draw windows
// through Renderer, which draws the strip over the bar. Main thread only.
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSGeometry.h"

class NSWindow;
class NSMenu;

class MenuBarStrip {
 public:
  static constexpr double kHeight = 22;
  // Where the titles start: right of the window's three standard buttons.
  static constexpr double kLeft = 84;
  struct Title {
    std::string text;
    NSRect rect;  // window pixels, rows from the top
    std::shared_ptr<NSMenu> menu;
  };
  // True when the window is the key window, has a title bar, is neither a sheet nor a
  // panel, and the application has a main menu.
  static bool showsOn(const NSWindow& window);
  // The titles of the visible top-level menus and where they are drawn on the key window
  // (on any titled window for the overload).
  static std::vector<Title> titles();
  static std::vector<Title> titles(const NSWindow& window);
  static void draw(cairo_t* cr, const NSWindow& window);
  // A left press at the point (window coordinates, origin at the bottom left): on a
  // title it opens that title's menu below it and returns true once the menu closed.
  static bool pressAt(NSWindow& window, NSPoint inWindow);
};
