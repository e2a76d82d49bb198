#pragma once
// Text measuring and drawing for labels. Two measurers: Pango over fontconfig (what
// windows and pictures use), and fixed metrics for unit tests, whose numbers a test can
// work out by hand: each composed character is half the point size wide, or the full
// point size when East Asian wide; a line is 1.25 point sizes high. The process has one
// current measurer (Pango unless a test sets the fixed one).
// Wrapped text breaks lines at word boundaries to fit a width, a word wider than the
// width at a composed character; the fixed measurer breaks after white space.
// Leaves out: attributed runs, hyphenation, bidirectional text.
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
  // Size of the text wrapped to the width (line breaks in the text are kept).
  virtual NSSize sizeOfWrappedText(const NSString& text, const NSFont& font, double width) = 0;
  // Draws the text wrapped to rect's width from rect's top; lines below it are cut.
  virtual void drawWrappedText(cairo_t* cr, const NSString& text, const NSFont& font, const NSColor& color,
                               NSRect rect) = 0;
};

class TextSystem {
 public:
  static TextMeasurer& current();
  static void useFixedMetrics();
  static void usePango();
};
