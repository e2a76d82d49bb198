#pragma once
// The pieces the panels drawn over a window share (an open pop-up menu, a combo box's
// open list): a plain fill, the pale panel with its one-pixel grey border, the selection
// blue, and the step between window pixels (rows from the top) and window coordinates.
// Main thread only.
#include <cairo.h>

#include "platform/foundation/NSGeometry.h"

class PanelDrawing {
 public:
  struct Rgb {
    double red, green, blue;
  };
  static constexpr Rgb kBorder{0xB4 / 255.0, 0xB4 / 255.0, 0xB4 / 255.0};
  static constexpr Rgb kHighlight{0x38 / 255.0, 0x75 / 255.0, 0xD7 / 255.0};

  static void fill(cairo_t* cr, NSRect r, Rgb colour);
  // The grey border round `panel`, `face` inside it.
  static void drawPanel(cairo_t* cr, NSRect panel, Rgb face);
  // The rect counted from the window's other edge: window pixels (rows from the top) to
  // window coordinates (origin at the bottom left), and back.
  static NSRect flip(NSRect r, double windowHeight);
  static NSRect inset(NSRect r, double dx, double dy);
};
