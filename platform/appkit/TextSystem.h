#pragma once
// Text measuring and drawing for labels. Two measurers: Pango over fontconfig (what
// windows and pictures use), and fixed metrics for unit tests, whose numbers a test can
// work out by hand: each composed character is half the point size wide, or the full
// point size when East Asian wide; a line is 1.25 point sizes high. The process has one
// current measurer (Pango unless a test sets the fixed one).
// Leaves out: attributed runs, wrapping over several lines, editing.
#include <cairo.h>

#include <memory>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSFont.h"
#include "platform/foundation/NSString.h"

enum class NSTextAlignment { kLeft = 0, kRight = 1, kCenter = 2 };

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Size of the text on one line.
  virtual NSSize sizeOfText(const NSString& text, const NSFont& font) = 0;
  // Draws one line into rect (cairo user space, y down), cut with an ellipsis at the end
  // when it does not fit.
  virtual void drawText(cairo_t* cr, const NSString& text, const NSFont& font, const NSColor& color, NSRect rect,
                        NSTextAlignment alignment) = 0;
};

class TextSystem {
 public:
  static TextMeasurer& current();
  static void useFixedMetrics();
  static void usePango();
};
