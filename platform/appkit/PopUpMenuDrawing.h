#pragma once
// The open pop-up menu (NSMenu) and its open submenus drawn over the window they show
// in: a pale panel per menu with a grey border, one row per visible item (a tick for
// state on, the title, grey while disabled, an arrow for a submenu), a line for a
// separator, the positioned item and the items whose submenus are open highlighted.
// The pop-up's panel hangs from its location; a submenu's panel opens beside its item.
// Panels are kept inside the window where they fit. Renderer draws them over the views;
// a live backend stacks its windows over the pictures under them.
// Main thread only.
#include <cairo.h>

#include <memory>
#include <vector>

#include "platform/appkit/NSMenu.h"
#include "platform/foundation/NSGeometry.h"

class NSWindow;

class PopUpMenuDrawing {
 public:
  static constexpr double kRowHeight = 22;
  static constexpr double kSeparatorHeight = 11;
  static constexpr double kFontSize = 14;
  struct Row {
    NSMenuItemRef item;
    NSRect rect;  // window pixels, rows from the top
    bool highlighted = false;
  };
  struct Panel {
    std::shared_ptr<NSMenu> menu;
    NSRect rect;  // window pixels, rows from the top
    std::vector<Row> rows;
  };
  // The pop-up's panels over the window, outermost first; empty when none shows there.
  static std::vector<Panel> panels(const NSWindow& window);
  // The same panels in window coordinates (origin at the bottom left).
  static std::vector<NSRect> areas(const NSWindow& window);
  static void draw(cairo_t* cr, const NSWindow& window);
};
