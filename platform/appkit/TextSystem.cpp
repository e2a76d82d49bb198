/*
 * Measures, wraps and paints text through one replaceable measurer, which comes in two kinds: one
 * shapes text with Pango, the other gives each composed character a width worked out from the
 * point size and paints bars. TextSystem::current() hands the measurer out, and useFixedMetrics()
 * and usePango() swap it and advance a generation number. A measurer either lays text out and
 * drops the result, or returns a layout object that keeps the wrap or carets for repeated draws.
 * Callers index text by UTF-16 unit while Pango counts UTF-8 bytes, so the Pango side converts at
 * that border. Layouts and draws are tallied in two counters that TextSystem::work() reports.
 */
#include "platform/appkit/TextSystem.h"

#include <pango/pangocairo.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <cmath>
#include <vector>

namespace {

// Running totals that are not reset here, so a caller measures a piece of work by subtracting two
// readings. Relaxed order is enough because the counters publish no other data.
std::atomic<uint64_t> g_layouts{0}, g_draws{0};
void CountLayout() { g_layouts.fetch_add(1, std::memory_order_relaxed); }
void CountDraw() { g_draws.fetch_add(1, std::memory_order_relaxed); }

// One bar per line of text, so pictures of the fixed measurer still show where text is.
void DrawBars(cairo_t* cr, const std::vector<double>& lines, double lineHeight, const NSColor& color, NSRect rect) {
  // One count per call, however many bars follow. This matches the Pango side, where a paragraph
  // of several lines is also one draw.
  CountDraw();
  double y = rect.origin.y;
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  for (double w : lines) {
    if (y + lineHeight > rect.origin.y + rect.size.height) break;
    // The bar takes the middle three fifths of the line, leaving gaps between lines: for a height
    // of 20 it starts 4 down and is 12 tall.
    cairo_rectangle(cr, rect.origin.x, y + lineHeight * 0.2, w, lineHeight * 0.6);
    y += lineHeight;
  }
  // The rectangles gather in one path and are filled together; with no lines the path is empty and
  // nothing is painted.
  cairo_fill(cr);
}

// Keeps the line widths from one wrap, so drawing again costs a draw but no layout. The rect given
// to draw places and cuts off the bars; it does not wrap the text again.
class FixedLayout final : public TextLayout {
 public:
  FixedLayout(std::vector<double> lines, double lineHeight) : m_lines(std::move(lines)), m_lineHeight(lineHeight) {
    // Reads the member, since the parameter of nearly the same name has already been moved from.
    // Without lines the width stays at its initial 0.
    for (double w : m_lines) m_width = std::max(m_width, w);
  }
  NSSize size() const override { return {m_width, m_lineHeight * double(m_lines.size())}; }
  void draw(cairo_t* cr, const NSColor& color, NSRect rect) override {
    DrawBars(cr, m_lines, m_lineHeight, color, rect);
  }

 private:
  std::vector<double> m_lines;
  double m_lineHeight;
  double m_width = 0;
};

// Paints a layout with its top left at the rect's, cutting off what runs outside. A cairo clip can
// only shrink, so the save and restore pair is what gives the caller its old clip back, along with
// its colour.
void ShowClipped(cairo_t* cr, PangoLayout* layout, const NSColor& color, NSRect rect) {
  CountDraw();
  cairo_save(cr);
  cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  cairo_clip(cr);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  cairo_move_to(cr, rect.origin.x, rect.origin.y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

// The layout's top left at `at`, in `color`.
void ShowAt(cairo_t* cr, PangoLayout* layout, const NSColor& color, NSPoint at) {
  CountDraw();
  cairo_save(cr);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  cairo_move_to(cr, at.x, at.y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

// Owns one reference to the layout, taken over from whoever built it and given up in the
// destructor.
class PangoTextLayout final : public TextLayout {
 public:
  explicit PangoTextLayout(PangoLayout* layout) : m_layout(layout) {
    int w = 0, h = 0;
    // Measured once and kept: the layout is not changed after this, so size() can answer without
    // asking Pango.
    pango_layout_get_pixel_size(layout, &w, &h);
    m_size = {double(w), double(h)};
  }
  ~PangoTextLayout() override { g_object_unref(m_layout); }
  // A copy would release the same reference a second time, so copying is ruled out.
  PangoTextLayout(const PangoTextLayout&) = delete;
  PangoTextLayout& operator=(const PangoTextLayout&) = delete;
  NSSize size() const override { return m_size; }
  void draw(cairo_t* cr, const NSColor& color, NSRect rect) override { ShowClipped(cr, m_layout, color, rect); }

 private:
  PangoLayout* m_layout;
  NSSize m_size;
};

// A line whose carets are known by index: offsets[i] is the caret before unit i.
class OffsetLine : public TextLine {
 public:
  OffsetLine(std::vector<double> offsets, NSSize size) : m_offsets(std::move(offsets)), m_size(size) {}
  NSSize size() const override { return m_size; }
  // An index past the end gives the end caret. The table must hold at least one entry, or the
  // subtraction wraps round; the builders here make it one longer than the text, so empty text
  // still has a caret.
  double caretOffset(size_t index) const override { return m_offsets[std::min(index, m_offsets.size() - 1)]; }
  size_t indexNearest(double x) const override {
    // Offsets never fall: the first caret past x, or the one before it when nearer.
    const auto after = std::lower_bound(m_offsets.begin(), m_offsets.end(), x);
    // x lies beyond the last caret, so the answer is the end of the text.
    if (after == m_offsets.end()) return m_offsets.size() - 1;
    size_t at = size_t(after - m_offsets.begin());
    if (at > 0) {
      // Carets can repeat, so the neighbour is taken back to the first index of its run. With
      // offsets 0, 10, 10, 20 and x = 14, the caret after is at 3 and the one before is 1, not 2;
      // 4 is less than 6, so 1 is chosen. At x = 15 the distances tie and the later caret, 3,
      // wins.
      const size_t before = FirstCaret(at - 1);
      if (x - m_offsets[before] < *after - x) at = before;
    }
    // When x is at or before the first caret there is no neighbour to compare, and this returns 0.
    return FirstCaret(at);
  }

 protected:
  // Units inside a composed character share its start: the first index of that run.
  size_t FirstCaret(size_t i) const {
    while (i > 0 && m_offsets[i - 1] == m_offsets[i]) --i;
    return i;
  }
  std::vector<double> m_offsets;
  NSSize m_size;
};

// The caret offsets of composed characters measured one by one.
std::vector<double> ComposedOffsets(const NSString& text, const std::function<double(NSRange)>& widthOf) {
  // One entry more than there are units, the last being the caret after the text. A character of
  // one unit 5 wide, then one of two units 10 wide, give 0, 5, 5, 15.
  std::vector<double> offsets(text.length() + 1, 0);
  double x = 0;
  text.enumerateComposedCharacterSequences([&](NSRange r) {
    for (unsigned long i = r.location; i < r.location + r.length; ++i) offsets[i] = x;
    x += widthOf(r);
  });
  offsets[text.length()] = x;
  return offsets;
}

class FixedLine final : public OffsetLine {
 public:
  using OffsetLine::OffsetLine;
  void draw(cairo_t* cr, const NSColor& color, NSPoint at) override {
    // The rect is exactly as high as the single line, so the bottom edge test in DrawBars lets the
    // bar through.
    DrawBars(cr, {m_size.width}, m_size.height, color, NSMakeRect(at.x, at.y, m_size.width, m_size.height));
  }
};

// Widths depend on the characters and the point size alone, not on installed fonts. It leaves the
// paragraph methods to the base class versions at the end of the file.
class FixedMeasurer final : public TextMeasurer {
 public:
  NSSize sizeOfText(const NSString& text, const NSFont& font) override {
    CountLayout();
    double width = 0;
    const auto& units = text.utf16();
    text.enumerateComposedCharacterSequences([&](NSRange r) {
      UChar32 cp = units[r.location];
      // Width is judged by the first code point of the composed character, so combining marks add
      // nothing. A surrogate pair must be joined first, because the property lookup needs the
      // whole code point.
      if (U16_IS_LEAD(cp) && r.length > 1) cp = U16_GET_SUPPLEMENTARY(cp, units[r.location + 1]);
      const int eaw = u_getIntPropertyValue(cp, UCHAR_EAST_ASIAN_WIDTH);
      width += (eaw == U_EA_WIDE || eaw == U_EA_FULLWIDTH) ? font.pointSize() : font.pointSize() / 2;
    });
    return {width, font.pointSize() * 1.25};
  }
  void drawText(cairo_t* cr, const NSString& text, const NSFont& font, const NSColor& color, NSRect rect,
                NSTextAlignment alignment) override {
    // One bar per line of text, so pictures of the fixed measurer still show where text is.
    const NSSize size = sizeOfText(text, font);
    // Trimmed to the rect first, so the space shared out by the alignment below is not negative. A
    // bar 40 wide in a rect of 100 moves 30 right when centred and 60 when right aligned.
    const double width = std::min(size.width, rect.size.width);
    CountDraw();
    double x = rect.origin.x;
    if (alignment == NSTextAlignment::kCenter) x += (rect.size.width - width) / 2;
    if (alignment == NSTextAlignment::kRight) x += rect.size.width - width;
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_rectangle(cr, x, rect.origin.y + size.height * 0.2, width, size.height * 0.6);
    cairo_fill(cr);
  }
  std::unique_ptr<TextLine> layoutLine(const NSString& text, const NSFont& font) override {
    CountLayout();
    const auto& units = text.utf16();
    auto offsets = ComposedOffsets(text, [&](NSRange r) { return WidthOf(units, r, font); });
    // The last caret is also the line's width, so carets and size agree.
    const NSSize size{offsets.back(), font.pointSize() * 1.25};
    return std::make_unique<FixedLine>(std::move(offsets), size);
  }
  NSSize sizeOfWrappedText(const NSString& text, const NSFont& font, double width) override {
    double widest = 0;
    const auto lines = WrapLines(text, font, width);
    // A line keeps the width of its trailing spaces, so the widest can exceed the width asked for.
    for (double w : lines) widest = std::max(widest, w);
    return {widest, font.pointSize() * 1.25 * double(lines.size())};
  }
  void drawWrappedText(cairo_t* cr, const NSString& text, const NSFont& font, const NSColor& color,
                       NSRect rect) override {
    DrawBars(cr, WrapLines(text, font, rect.size.width), font.pointSize() * 1.25, color, rect);
  }
  std::unique_ptr<TextLayout> layoutWrappedText(const NSString& text, const NSFont& font, double width) override {
    // The wrap is counted as a layout here, once; draws of the returned object count only as
    // draws.
    return std::make_unique<FixedLayout>(WrapLines(text, font, width), font.pointSize() * 1.25);
  }

 private:
  double WidthOf(const std::u16string& units, NSRange r, const NSFont& font) {
    UChar32 cp = units[r.location];
    if (U16_IS_LEAD(cp) && r.length > 1) cp = U16_GET_SUPPLEMENTARY(cp, units[r.location + 1]);
    const int eaw = u_getIntPropertyValue(cp, UCHAR_EAST_ASIAN_WIDTH);
    return (eaw == U_EA_WIDE || eaw == U_EA_FULLWIDTH) ? font.pointSize() : font.pointSize() / 2;
  }
  // The width of each line: greedy, breaking after the last white space that fits, or
  // before the composed character that does not fit when a word fills the line.
  std::vector<double> WrapLines(const NSString& text, const NSFont& font, double width) {
    CountLayout();
    struct Cluster {
      double width;
      bool space, newline;
    };
    std::vector<Cluster> clusters;
    const auto& units = text.utf16();
    text.enumerateComposedCharacterSequences([&](NSRange r) {
      const char16_t c = units[r.location];
      const bool newline = c == u'\n' || c == u'\r';
      // A newline has no width and only ends its line. The test looks at the first unit of the
      // composed character.
      clusters.push_back({newline ? 0 : WidthOf(units, r, font), c == u' ' || c == u'\t', newline});
    });
    std::vector<double> lines;
    size_t start = 0;
    // Each pass settles one line starting at `start`. At 10 points, "ab cd" in a width of 20
    // reaches 15 after the space, and d would make 25. The line is cut back to the space, and the
    // result is 15 and 10.
    while (start < clusters.size()) {
      double w = 0, atBreak = 0;
      size_t i = start, breakAfter = 0;  // 0: no break found yet
      bool forced = false;
      for (; i < clusters.size(); ++i) {
        if (clusters[i].newline) {
          forced = true;
          break;
        }
        // The first cluster is accepted whatever its width, so a pass always moves forward even
        // when the width is 0. White space never starts a new line by overflowing: it hangs past
        // the edge of the line it follows.
        if (w + clusters[i].width > width && i > start && !clusters[i].space) break;
        w += clusters[i].width;
        if (clusters[i].space) {
          breakAfter = i + 1;
          atBreak = w;
        }
      }
      if (forced || i == clusters.size()) {
        // The rest fitted or a newline cut it short, so the full width counts and any earlier
        // break is ignored.
        lines.push_back(w);
        start = i + (forced ? 1 : 0);
        // Text that ends in a newline has an empty line after it: "a" and a newline give two
        // lines. Without this the loop would end before adding it.
        if (forced && start == clusters.size()) lines.push_back(0);
        continue;
      }
      // Goes back to the last white space; the clusters after it are measured again as the start
      // of the next line.
      if (breakAfter > start) {
        lines.push_back(atBreak);
        start = breakAfter;
      } else {
        // No white space in this line, so the word is split before the cluster that did not fit.
        lines.push_back(w);
        start = i;
      }
    }
    // Empty text still takes up one line, so its height is one line and not zero.
    if (lines.empty()) lines.push_back(0);
    return lines;
  }
};

// Adds the Pango layout to the caret table, so the line that was measured is the one painted.
// Takes over the caller's reference to the layout.
class PangoLine final : public OffsetLine {
 public:
  PangoLine(PangoLayout* layout, std::vector<double> offsets, NSSize size)
      : OffsetLine(std::move(offsets), size), m_layout(layout) {}
  ~PangoLine() override { g_object_unref(m_layout); }
  PangoLine(const PangoLine&) = delete;
  PangoLine& operator=(const PangoLine&) = delete;
  void draw(cairo_t* cr, const NSColor& color, NSPoint at) override {
    ShowAt(cr, m_layout, color, at);
  }

 private:
  PangoLayout* m_layout;
};

// Each method builds a layout through the static helpers at the end of the class, and then either
// releases it or passes its reference to the object returned. Measuring uses the measurer's own
// context; direct drawing uses the caller's.
class PangoMeasurer final : public TextMeasurer {
 public:
  PangoMeasurer() {
    // Pango's cairo layouts need a context to be made from. Nothing is painted on this one, so a
    // single pixel is enough.
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    m_cr = cairo_create(m_surface);
  }
  ~PangoMeasurer() override {
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
  }
  NSSize sizeOfText(const NSString& text, const NSFont& font) override {
    PangoLayout* layout = Layout(m_cr, text, font);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    return {double(w), double(h)};
  }
  void drawText(cairo_t* cr, const NSString& text, const NSFont& font, const NSColor& color, NSRect rect,
                NSTextAlignment alignment) override {
    PangoLayout* layout = Layout(cr, text, font);
    pango_layout_set_width(layout, int(rect.size.width * PANGO_SCALE));
    // Ellipsizing takes effect only with a width set, as on the line before. Text that is too long
    // ends in an ellipsis and does not spill out of the rect.
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, alignment == NSTextAlignment::kCenter  ? PANGO_ALIGN_CENTER
                                       : alignment == NSTextAlignment::kRight ? PANGO_ALIGN_RIGHT
                                                                              : PANGO_ALIGN_LEFT);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    // Only the vertical place is worked out here, since Pango aligns across the width set above.
    // Text 16 high in a rect of 30 starts 7 down; text taller than the rect sticks out equally
    // above and below.
    ShowAt(cr, layout, color, {rect.origin.x, rect.origin.y + (rect.size.height - h) / 2});
    g_object_unref(layout);
  }
  NSSize sizeOfWrappedText(const NSString& text, const NSFont& font, double width) override {
    PangoLayout* layout = WrappedLayout(m_cr, text, font, width);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    return {double(w), double(h)};
  }
  void drawWrappedText(cairo_t* cr, const NSString& text, const NSFont& font, const NSColor& color,
                       NSRect rect) override {
    PangoLayout* layout = WrappedLayout(cr, text, font, rect.size.width);
    ShowClipped(cr, layout, color, rect);
    g_object_unref(layout);
  }
  // The carets come from the clusters' extents in one walk of the line: a caret inside a
  // cluster (a ligature, a composed character) stands at the cluster's start.
  std::unique_ptr<TextLine> layoutLine(const NSString& text, const NSFont& font) override {
    PangoLayout* layout = Layout(m_cr, text, font);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    const std::u16string units = text.utf16();
    const std::vector<unsigned> byteAt = ByteOffsets(units);
    std::vector<std::pair<int, double>> clusters;  // byte index, x
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
      PangoRectangle logical{};
      pango_layout_iter_get_cluster_extents(iter, nullptr, &logical);
      // Cluster positions come in Pango units and keep their fractions, unlike the whole-pixel
      // line width.
      clusters.emplace_back(pango_layout_iter_get_index(iter), double(logical.x) / PANGO_SCALE);
    } while (pango_layout_iter_next_cluster(iter));
    pango_layout_iter_free(iter);
    // The iterator walks in visual order, which differs from text order in right-to-left runs. The
    // sweep below only moves forward, so it needs the clusters by byte index.
    std::sort(clusters.begin(), clusters.end());
    // Filled with the line's width so that the extra last entry, which the loop does not reach, is
    // the end caret.
    std::vector<double> offsets(units.size() + 1, double(w));
    size_t c = 0;
    for (size_t i = 0; i < units.size(); ++i) {
      while (c + 1 < clusters.size() && clusters[c + 1].first <= int(byteAt[i])) ++c;
      // Takes the last cluster starting at or before this unit's byte. For "ab" with clusters at
      // bytes 0 and 1, x 0 and 7.5, and a width of 15, the carets are 0, 7.5, 15.
      offsets[i] = clusters.empty() ? 0 : clusters[c].second;
    }
    return std::make_unique<PangoLine>(layout, std::move(offsets), NSSize{double(w), double(h)});
  }
  // Laid out on the measurer's own context: a surface's context gives the same glyphs
  // while cairo's matrix only translates, as the renderer's does.
  std::unique_ptr<TextLayout> layoutWrappedText(const NSString& text, const NSFont& font, double width) override {
    return std::make_unique<PangoTextLayout>(WrappedLayout(m_cr, text, font, width));
  }

  // The point is measured from the paragraph's top left. The height is written before the hit
  // test, so a caller gets it even when the answer is -1 and can step on to the next paragraph.
  long paragraphIndexAtPoint(const NSString& text, const NSFont& font, double width, double lineSpacing,
                             NSPoint point, double* height) override {
    PangoLayout* layout = ParagraphLayout(m_cr, text, font, width, lineSpacing);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    *height = double(h) + lineSpacing;
    int index = 0, trailing = 0;
    const bool inside = pango_layout_xy_to_index(layout, int(point.x * PANGO_SCALE), int(point.y * PANGO_SCALE),
                                                 &index, &trailing);
    g_object_unref(layout);
    if (!inside) return -1;
    const std::vector<unsigned> byteAt = ByteOffsets(text.utf16());
    const auto at = std::lower_bound(byteAt.begin(), byteAt.end(), unsigned(index));
    return at == byteAt.end() ? -1 : long(at - byteAt.begin());
  }
  NSRect paragraphCaretRect(const NSString& text, const NSFont& font, double width, double lineSpacing, size_t index,
                            double* height) override {
    PangoLayout* layout = ParagraphLayout(m_cr, text, font, width, lineSpacing);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    *height = double(h) + lineSpacing;
    const std::vector<unsigned> byteAt = ByteOffsets(text.utf16());
    PangoRectangle strong{};
    // The strong cursor is where text of the paragraph's main direction would go in; the weak one
    // is not asked for. An index past the end is held to the last entry, the end of the text.
    pango_layout_get_cursor_pos(layout, int(byteAt[std::min(index, byteAt.size() - 1)]), &strong, nullptr);
    g_object_unref(layout);
    return NSMakeRect(double(strong.x) / PANGO_SCALE, double(strong.y) / PANGO_SCALE, 1,
                      double(strong.height) / PANGO_SCALE);
  }
  double drawParagraph(cairo_t* cr, const NSString& text, const NSFont& font, const NSColor& color, NSPoint at,
                       double width, const std::vector<TextColorRange>& colors, double lineSpacing) override {
    PangoLayout* layout = ParagraphLayout(cr, text, font, width, lineSpacing);
    if (!colors.empty()) {
      // Pango counts bytes of UTF-8: each range's units become byte offsets.
      const std::u16string units = text.utf16();
      const std::vector<unsigned> byteAt = ByteOffsets(units);
      PangoAttrList* list = pango_attr_list_new();
      for (const TextColorRange& range : colors) {
        if (!range.color || range.location >= units.size()) continue;
        const size_t end = std::min<size_t>(units.size(), range.location + range.length);
        // Pango's colour channels are 16 bits, so 0.5 becomes 32767. The clamp comes first because
        // a value outside 0 to 1 would not fit. Alpha is not carried over.
        auto channel = [](double value) { return guint16(std::clamp(value, 0.0, 1.0) * 65535.0); };
        PangoAttribute* attribute =
            pango_attr_foreground_new(channel(range.color->red), channel(range.color->green), channel(range.color->blue));
        attribute->start_index = byteAt[range.location];
        attribute->end_index = byteAt[end];
        // The list takes over the attribute, so it is not freed here.
        pango_attr_list_insert(list, attribute);
      }
      pango_layout_set_attributes(layout, list);
      // The layout holds its own reference to the list, so only ours is dropped.
      pango_attr_list_unref(list);
    }
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    ShowAt(cr, layout, color, at);
    g_object_unref(layout);
    // The distance from this paragraph's top to the next one's. The spacing set on the layout goes
    // only between lines, so the gap after the last is added here.
    return double(h) + lineSpacing;
  }

 private:
  // The byte offset in UTF-8 of each UTF-16 unit, and of the end.
  static std::vector<unsigned> ByteOffsets(const std::u16string& units) {
    std::vector<unsigned> byteAt(units.size() + 1, 0);
    for (size_t i = 0, bytes = 0; i < units.size(); ++i) {
      byteAt[i] = unsigned(bytes);
      const char16_t unit = units[i];
      const bool high = unit >= 0xD800 && unit < 0xDC00, low = unit >= 0xDC00 && unit < 0xE000;
      // UTF-8 lengths by range: 1 byte below 0x80, 2 below 0x800, 3 for the rest of the basic
      // plane. A surrogate pair takes 4, booked on its high half. Units of 1, 2 and 3 bytes in a
      // row give offsets 0, 1, 3, 6.
      bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : high ? 4 : low ? 0 : 3;
      byteAt[i + 1] = unsigned(bytes);
    }
    return byteAt;
  }
  // Measuring, hit testing, caret placing and drawing of paragraphs all build their layout here. A
  // change to wrapping or spacing must stay in this one place, or carets and clicks would no
  // longer match the painted lines.
  static PangoLayout* ParagraphLayout(cairo_t* cr, const NSString& text, const NSFont& font, double width,
                                      double lineSpacing) {
    PangoLayout* layout = WrappedLayout(cr, text, font, width);
    // Overrides the wrap mode set by WrappedLayout, so it must come after it. Text with a very
    // long stretch is then broken between characters throughout, not only inside that stretch.
    if (HasLongUnbreakableStretch(text, kLongestUnbreakable)) pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
    pango_layout_set_spacing(layout, int(lineSpacing * PANGO_SCALE));
    return layout;
  }
  static PangoLayout* WrappedLayout(cairo_t* cr, const NSString& text, const NSFont& font, double width) {
    PangoLayout* layout = Layout(cr, text, font);
    // Undoes the mode set in Layout, which would show newlines as a sign and not break the line.
    pango_layout_set_single_paragraph_mode(layout, FALSE);
    // Pango's widths are ints of its units: a wider one (or an infinite one) does not wrap.
    const double units = std::max(width, 1.0) * PANGO_SCALE;
    // -1 is Pango's value for no wrapping. With 1024 units to one, widths from about 2,097,152 up
    // take that path, while a width of 0 or less is raised to 1, so it cannot be taken for -1.
    pango_layout_set_width(layout, units < double(INT_MAX) ? int(units) : -1);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    return layout;
  }
  // The single place where this measurer makes Pango layouts, and so where they are counted. The
  // caller owns the reference returned.
  static PangoLayout* Layout(cairo_t* cr, const NSString& text, const NSFont& font) {
    CountLayout();
    // Asked first: the program's font configuration is in place before any layout.
    const std::string family = font.familyName();
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family.c_str());
    // An absolute size is in device units, so the point size is not scaled again by a screen
    // resolution.
    pango_font_description_set_absolute_size(desc, font.pointSize() * PANGO_SCALE);
    if (font.isBold()) pango_font_description_set_weight(desc, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    const std::string utf8 = text.utf8();
    pango_layout_set_text(layout, utf8.c_str(), int(utf8.size()));
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    return layout;
  }
  cairo_surface_t* m_surface;
  cairo_t* m_cr;
};

std::atomic<uint64_t> g_generation{0};

// Held in a function so it is built on first use. The pointer itself has no lock, unlike the
// atomic counters: swapping measurers must not overlap with another thread's use of one.
std::unique_ptr<TextMeasurer>& Current() {
  static std::unique_ptr<TextMeasurer> measurer;
  return measurer;
}

}  // namespace

// Fallback for measurers without paragraph support: the colour ranges are ignored and the spacing
// is added once at the end, not between lines. The text is wrapped once to measure and again to
// draw.
double TextMeasurer::drawParagraph(cairo_t* cr, const NSString& text, const NSFont& font, const NSColor& color,
                                   NSPoint at, double width, const std::vector<TextColorRange>&, double lineSpacing) {
  const NSSize size = sizeOfWrappedText(text, font, width);
  drawWrappedText(cr, text, font, color, NSMakeRect(at.x, at.y, width, size.height));
  return size.height + lineSpacing;
}

NSRect TextMeasurer::paragraphCaretRect(const NSString& text, const NSFont& font, double width, double lineSpacing,
                                       size_t index, double* height) {
  *height = sizeOfWrappedText(text, font, width).height + lineSpacing;
  // On one line: as far along as the characters before the index.
  const NSString before(text.utf16().substr(0, std::min<size_t>(index, text.length())));
  // The caret is held to the wrap width and stays on the first line, even where the text before
  // the index would have wrapped.
  return NSMakeRect(std::min(width, sizeOfText(before, font).width), 0, 1, font.pointSize() * 1.25);
}

long TextMeasurer::paragraphIndexAtPoint(const NSString& text, const NSFont& font, double width, double lineSpacing,
                                         NSPoint, double* height) {
  *height = sizeOfWrappedText(text, font, width).height + lineSpacing;
  // This version cannot place a point in the text, so it reports a miss each time; only the height
  // is of use.
  return -1;
}

bool HasLongUnbreakableStretch(const NSString& text, size_t longest) {
  const std::u16string units = text.utf16();
  // No stretch can be longer than the text itself, so short text is answered without opening a
  // break iterator.
  if (units.size() <= longest) return false;
  UErrorCode status = U_ZERO_ERROR;
  // The iterator reads the units in place, so the local copy must live until it is closed.
  UBreakIterator* breaks = ubrk_open(UBRK_LINE, "", reinterpret_cast<const UChar*>(units.data()),
                                     int32_t(units.size()), &status);
  // Without break positions the answer leans to true, which makes paragraphs wrap by character.
  if (U_FAILURE(status)) return true;
  bool found = false;
  int32_t previous = ubrk_first(breaks);
  for (int32_t next = ubrk_next(breaks); next != UBRK_DONE; next = ubrk_next(breaks)) {
    // Counts UTF-16 units between neighbouring break positions, trailing spaces included. With a
    // limit of 4, "ab cdefg" has breaks at 0, 3 and 8, and the stretch of 5 is too long.
    if (size_t(next - previous) > longest) {
      found = true;
      break;
    }
    previous = next;
  }
  ubrk_close(breaks);
  return found;
}

TextWork TextSystem::work() {
  // Two separate loads: if another thread is drawing, the pair need not belong to one moment.
  return {g_layouts.load(std::memory_order_relaxed), g_draws.load(std::memory_order_relaxed)};
}

TextMeasurer& TextSystem::current() {
  // Falls back to Pango when nothing was chosen. That first call also moves the generation from 0
  // to 1. The reference returned lasts only until the measurer is next swapped.
  if (!Current()) usePango();
  return *Current();
}

// A caller that keeps sizes or layouts can store this number with them and measure again once it
// differs.
uint64_t TextSystem::generation() { return g_generation.load(std::memory_order_relaxed); }

void TextSystem::useFixedMetrics() {
  // The old measurer is destroyed here. Layouts and lines it returned live on, as they hold their
  // own data.
  Current() = std::make_unique<FixedMeasurer>();
  g_generation.fetch_add(1, std::memory_order_relaxed);
}

void TextSystem::usePango() {
  Current() = std::make_unique<PangoMeasurer>();
  // Advances even when Pango was already in use, since the measurer is a new object either way.
  g_generation.fetch_add(1, std::memory_order_relaxed);
}
