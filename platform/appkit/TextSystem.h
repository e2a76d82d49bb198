#pragma once
// Text measuring and drawing for labels. Two measurers: Pango over fontconfig (what
// windows and pictures use), and fixed metrics for unit tests, whose numbers a test can
// work out by hand: each composed character is half the point size wide, or the full
// point size when East Asian wide; a line is 1.25 point sizes high. The process has one
// current measurer (Pango unless a test sets the fixed one).
// Wrapped text breaks lines at word boundaries to fit a width, a word wider than the
// width at a composed character; the fixed measurer breaks after white space.
// A paragraph (drawParagraph) may colour ranges of its own. A paragraph holding a
// stretch of more than kLongestUnbreakable characters without a break opportunity
// wraps at any character: finding word breaks in such a stretch costs Pango time that
// grows with the square of its length.
// Leaves out: fonts per run, hyphenation, bidirectional text.
#include <cairo.h>

#include <memory>
#include <vector>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSFont.h"
#include "platform/foundation/NSString.h"

enum class NSTextAlignment { kLeft = 0, kRight = 1, kCenter = 2 };

// A range of UTF-16 units of a text drawn in a colour of its own.
struct TextColorRange {
  unsigned long location = 0, length = 0;
  NSColorRef color;
};

class TextMeasurer {
 public:
  static constexpr size_t kLongestUnbreakable = 256;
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
  // Draws one paragraph wrapped to the width with its top at `at`, the ranges in their
  // colours and lineSpacing points between its lines; answers the height it took.
  virtual double drawParagraph(cairo_t* cr, const NSString& text, const NSFont& font, const NSColor& color,
                               NSPoint at, double width, const std::vector<TextColorRange>& colors,
                               double lineSpacing);
  // The UTF-16 index of the character at `point` (from the paragraph's top left) of the
  // paragraph as drawParagraph lays it out, -1 when no character is there; the height
  // drawParagraph would answer goes to *height.
  virtual long paragraphIndexAtPoint(const NSString& text, const NSFont& font, double width, double lineSpacing,
                                     NSPoint point, double* height);
};

// True when the text has a stretch of more than `longest` UTF-16 units without a line
// break opportunity (ICU's line breaking).
bool HasLongUnbreakableStretch(const NSString& text, size_t longest);

class TextSystem {
 public:
  static TextMeasurer& current();
  static void useFixedMetrics();
  static void usePango();
};
