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
// A text that is drawn again and again unchanged may be laid out once (layoutWrappedText)
// and drawn from that layout. An infinite width keeps the text on its lines as written.
// Leaves out: fonts per run, hyphenation, bidirectional text.
#include <cairo.h>

#include <cstdint>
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

// A text laid out once; drawing it lays nothing out again.
class TextLayout {
 public:
  virtual ~TextLayout() = default;
  virtual NSSize size() const = 0;
  // Draws the text from rect's top left (cairo user space, y down), cut to rect, as
  // drawWrappedText draws it.
  virtual void draw(cairo_t* cr, const NSColor& color, NSRect rect) = 0;
};

// One line laid out once, for an editor: where the caret stands before each UTF-16 index,
// which index is nearest a point, and the line's drawing, uncut.
class TextLine {
 public:
  virtual ~TextLine() = default;
  virtual NSSize size() const = 0;
  // The caret's x before the index (clamped to the text; inside a composed character,
  // at its start).
  virtual double caretOffset(size_t index) const = 0;
  // The index whose caret stands nearest x.
  virtual size_t indexNearest(double x) const = 0;
  // Draws the whole line with its top left at `at` (cairo user space, y down); the
  // caller clips.
  virtual void draw(cairo_t* cr, const NSColor& color, NSPoint at) = 0;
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
  // The text on one line as an editor shows it.
  virtual std::unique_ptr<TextLine> layoutLine(const NSString& text, const NSFont& font) = 0;
  // Size of the text wrapped to the width (line breaks in the text are kept).
  virtual NSSize sizeOfWrappedText(const NSString& text, const NSFont& font, double width) = 0;
  // Draws the text wrapped to rect's width from rect's top; lines below it are cut.
  virtual void drawWrappedText(cairo_t* cr, const NSString& text, const NSFont& font, const NSColor& color,
                               NSRect rect) = 0;
  // The text wrapped to the width as drawWrappedText lays it out, kept for drawing.
  virtual std::unique_ptr<TextLayout> layoutWrappedText(const NSString& text, const NSFont& font, double width) = 0;
  // Draws one paragraph wrapped to the width with its top at `at`, the ranges in their
  // colours and lineSpacing points between its lines; answers the height it took.
  virtual double drawParagraph(cairo_t* cr, const NSString& text, const NSFont& font, const NSColor& color,
                               NSPoint at, double width, const std::vector<TextColorRange>& colors,
                               double lineSpacing);
  // Where the caret before the UTF-16 index stands in the paragraph as drawParagraph
  // lays it out (from its top left); the height drawParagraph would answer goes to *height.
  virtual NSRect paragraphCaretRect(const NSString& text, const NSFont& font, double width, double lineSpacing,
                                    size_t index, double* height);
  // The UTF-16 index of the character at `point` (from the paragraph's top left) of the
  // paragraph as drawParagraph lays it out, -1 when no character is there; the height
  // drawParagraph would answer goes to *height.
  virtual long paragraphIndexAtPoint(const NSString& text, const NSFont& font, double width, double lineSpacing,
                                     NSPoint point, double* height);
};

// True when the text has a stretch of more than `longest` UTF-16 units without a line
// break opportunity (ICU's line breaking).
bool HasLongUnbreakableStretch(const NSString& text, size_t longest);

// What both measurers have done since the process started: texts laid out (each measure
// and each draw of a text lays it out, except a draw of a TextLayout) and texts drawn.
// For tests that count the work of one frame.
struct TextWork {
  uint64_t layouts = 0, draws = 0;
};

class TextSystem {
 public:
  static TextWork work();
  // Changes whenever the current measurer is replaced: what a text measured before may
  // differ now.
  static uint64_t generation();
  static TextMeasurer& current();
  static void useFixedMetrics();
  static void usePango();
};
