#pragma once
// The open list of a combo box (NSComboBox) drawn over its window: a pale panel with a
// grey border hanging from the box's bottom edge (above its top when there is no room
// below), as wide as the box, one row per item up to kVisibleRows (the rest is left out:
// the list does not scroll), the selected row highlighted. Renderer draws it over the
// views, after an open pop-up menu; a press on a row picks that item, a press beside the
// list and its box closes the list and goes on to the view under it.
// Main thread only.
#include <cairo.h>

#include <memory>
#include <vector>

#include "platform/foundation/NSGeometry.h"

class NSComboBox;
class NSWindow;

class ComboListDrawing {
 public:
  static constexpr double kRowHeight = 20;
  static constexpr double kFontSize = 13;
  static constexpr long kVisibleRows = 8;
  struct Row {
    long index;
    NSRect rect;  // window pixels, rows from the top
    bool highlighted;
  };
  struct Panel {
    std::shared_ptr<NSComboBox> box;
    NSRect rect;  // window pixels, rows from the top
    std::vector<Row> rows;
  };
  // The open list over the window; no box when none shows there.
  static Panel panel(const NSWindow& window);
  // The list in window coordinates (origin at the bottom left); empty when none shows.
  static std::vector<NSRect> areas(const NSWindow& window);
  static void draw(cairo_t* cr, const NSWindow& window);
  // A left press at the point (window coordinates): true when the list took it (a row
  // picked, or the panel's border). A press elsewhere outside the box closes the list
  // and is not taken.
  static bool pressAt(NSWindow& window, NSPoint inWindow);
};
