// Attributed text in the text view: runs split and joined by edits, link clicks to the
// delegate, edits refused while not editable; the transcript drawn with its runs'
// colours, and a paragraph without break opportunities wrapped in about the time of
// one with words.
#include <gtest/gtest.h>

#include <cairo.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSAttributedString.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSTextView.h"
#include "platform/appkit/TextSystem.h"

namespace attributed_text_tests {

// The colour is given as bytes over 255 so that LinkRunsAreDrawnInTheirColour can look for the
// same three byte values, 0x41, 0x51 and 0x6C, in the drawn pixels.
NSTextAttributes Link(const std::string& link) {
  NSTextAttributes attributes;
  attributes.link = link;
  attributes.foregroundColor = NSColor::colorWithRGBA(0x41 / 255.0, 0x51 / 255.0, 0x6C / 255.0, 1);
  return attributes;
}

// Writes each run as [text] or [text|link], so one string comparison checks where runs begin and
// end as well as their text. The colour is left out: two neighbouring runs that differ only in
// colour show as two brackets with the same link. A text without runs gives an empty string.
std::string Runs(const NSAttributedString& text) {
  std::string out;
  for (const auto& run : text.runs())
    out += "[" + NSString::fromUTF16(run.text)->utf8() + (run.attributes.link.empty() ? "" : "|" + run.attributes.link) + "]";
  return out;
}

// Each case edits "ann says hi", 11 units long with the link on units 0 to 2. Replacing {2, 3}
// takes the last "n", the space and the "s", which leaves "an" linked and puts "--" in front of
// "ays hi" in one plain run.
TEST(AttributedText, EditsSplitAndJoinRuns) {
  struct Case {
    const char* name;
    NSRange range;
    NSAttributedString replacement;
    std::string expected;
  };
  const Case cases[] = {
      {"append plain joins the plain tail", {11, 0}, NSAttributedString("!"), "[ann|a][ says hi!]"},
      {"insert inside a link splits it", {1, 0}, NSAttributedString("X"), "[a|a][X][nn|a][ says hi]"},
      {"replace across runs", {2, 3}, NSAttributedString("--"), "[an|a][--ays hi]"},
      {"a link next to an equal link joins it", {0, 0}, NSAttributedString("Z", Link("a")), "[Zann|a][ says hi]"},
      {"a range past the end appends", {40, 3}, NSAttributedString(" x", Link("b")), "[ann|a][ says hi][ x|b]"},
      {"replace everything", {0, 11}, NSAttributedString(""), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so the ranges count from the same 11 units and no edit carries
    // over.
    NSAttributedString text("ann", Link("a"));
    text.append(NSAttributedString(" says hi"));
    text.replaceCharactersInRange(c.range, c.replacement);
    EXPECT_EQ(Runs(text), c.expected);
    // Lengths and ranges count UTF-16 units, not UTF-8 bytes.
    EXPECT_EQ(text.length(), text.utf16().size());
  }
}

class LinkRecorder final : public NSTextViewDelegate {
 public:
  bool textViewClickedOnLink(NSTextView&, const std::string& link, unsigned long index) override {
    clicks.push_back(link + "@" + std::to_string(index));
    return true;
  }
  std::vector<std::string> clicks;
};

TEST(AttributedText, LinkClicksReachTheDelegateAndLockedViewsRefuseEdits) {
  auto view = NSTextView::make(NSMakeRect(0, 0, 200, 100));
  auto recorder = std::make_shared<LinkRecorder>();
  view->setDelegate(recorder);
  NSAttributedString line("ann", Link("kqChat://4002"));
  line.append(NSAttributedString(" hi\n"));
  ASSERT_TRUE(view->insertText(line, {0, 0}));
  // Locked only after the first insertion, which would otherwise be refused too.
  view->setEditable(false);
  // An empty range at the end is a valid place to insert, so the refusal can only come from the
  // view not being editable.
  EXPECT_FALSE(view->insertText(NSAttributedString("more"), {view->textStorage().length(), 0}));
  EXPECT_EQ(view->stringValue(), "ann hi\n");
  // Links still answer clicks while the view is locked.
  view->clickedOnCharacterAtIndex(1);
  view->clickedOnCharacterAtIndex(4);  // plain text: no link
  EXPECT_EQ(recorder->clicks, (std::vector<std::string>{"kqChat://4002@1"}));
  // Typing carries no attributes; setting the string drops them all.
  view->setEditable(true);
  // Index 3 is the border between the link and the plain tail. The typed "!" has to join the tail,
  // giving "[! hi\n]", and not extend the link.
  view->setSelectedRange({3, 0});
  view->insertText("!");
  EXPECT_EQ(Runs(view->textStorage()), "[ann|kqChat://4002][! hi\n]");
  view->setString("plain");
  EXPECT_EQ(Runs(view->textStorage()), "[plain]");
}

// Pango draws these: in the plain stage (its fontconfig caches stay for the process).
class TranscriptDraw : public ::testing::Test {
 protected:
  // The text system is shared by the whole process, so each test selects Pango itself and does not
  // rely on what ran before.
  void SetUp() override { TextSystem::usePango(); }
  // Milliseconds to draw the text in a view 300 points wide.
  static double DrawMs(const std::string& text) {
    auto view = NSTextView::make(NSMakeRect(0, 0, 300, 400));
    view->setString(text);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 400);
    cairo_t* cr = cairo_create(surface);
    // The clock starts once the view, its string and the surface are ready, so only drawRect is
    // measured.
    const auto start = std::chrono::steady_clock::now();
    view->drawRect(cr, view->bounds());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ms;
  }
};

// Both texts are 50000 characters long, 10000 times "word " against one unbroken row of "w", so
// they differ in break opportunities and not in length.
TEST_F(TranscriptDraw, AParagraphWithoutSpacesWrapsAsFastAsOneWithWords) {
  std::string words;
  while (words.size() < 50000) words += "word ";
  const double withWords = DrawMs(words);
  const double without = DrawMs(std::string(50000, 'w'));
  // The limit is relative, to suit slow and fast machines, with 200 ms added so that a very small
  // first time doesn't make it too tight: 40 ms with words allows 400 ms without.
  EXPECT_LT(without, 5 * withWords + 200) << "without breaks " << without << " ms, with words " << withWords << " ms";
}

TEST_F(TranscriptDraw, LinkRunsAreDrawnInTheirColour) {
  auto view = NSTextView::make(NSMakeRect(0, 0, 300, 60));
  view->setFont(NSFont::systemFontOfSize(24));
  NSAttributedString line("WWWW", Link("kqChat://1"));
  line.append(NSAttributedString(" MMMM\n"));
  ASSERT_TRUE(view->insertText(line, {0, 0}));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 60);
  cairo_t* cr = cairo_create(surface);
  view->drawRect(cr, view->bounds());
  // Cairo requires a flush before the surface's memory is read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Rows are stepped by the stride, which cairo chooses and which may be larger than four bytes a
  // pixel.
  const int stride = cairo_image_surface_get_stride(surface);
  int linkPixels = 0, blackPixels = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 300; ++x) {
      const unsigned char* p = data + y * stride + x * 4;  // B G R A, premultiplied
      // A pixel nothing was drawn on is all zeros and would count as black below, so only opaque
      // pixels are looked at.
      if (p[3] != 255) continue;
      // The two units of tolerance allow for rounding when the colour goes from fractions back to
      // bytes.
      if (std::abs(p[2] - 0x41) <= 2 && std::abs(p[1] - 0x51) <= 2 && std::abs(p[0] - 0x6C) <= 2) ++linkPixels;
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) ++blackPixels;
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  // Twenty pixels are enough to show that letters were painted in each colour; the exact number
  // depends on the font.
  EXPECT_GT(linkPixels, 20);
  EXPECT_GT(blackPixels, 20);
}

TEST_F(TranscriptDraw, APressOnALinkIsALinkClick) {
  auto view = NSTextView::make(NSMakeRect(0, 0, 300, 100));
  view->setFont(NSFont::systemFontOfSize(20));
  auto recorder = std::make_shared<LinkRecorder>();
  view->setDelegate(recorder);
  // The plain words take indices 0 to 11, "Ann" 12 to 14, the newline 15, and the second paragraph
  // starts at 16. The bounds below rest on these numbers.
  NSAttributedString line("plain words ");
  line.append(NSAttributedString("Ann", Link("kqChat://4002")));
  line.append(NSAttributedString("\nsecond line"));
  ASSERT_TRUE(view->insertText(line, {0, 0}));
  // Points of the view (y up): the first line near the top, the second below it.
  const long onPlain = view->characterIndexForPoint({10, 90});
  EXPECT_GE(onPlain, 0);
  EXPECT_LT(onPlain, 12);
  // Measured in the view's own font, this is about where the "A" ends, so the point falls on the
  // link whatever font is installed.
  const double linkX = TextSystem::current().sizeOfText(*NSString::from("plain words A"), *view->font()).width;
  const long onLink = view->characterIndexForPoint({linkX, 90});
  EXPECT_GE(onLink, 12);
  EXPECT_LT(onLink, 15);
  EXPECT_GE(view->characterIndexForPoint({10, 60}), 16);  // the second paragraph
  EXPECT_EQ(view->characterIndexForPoint({10, 5}), -1);  // below the text
  view->mouseDown(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {linkX, 90}, 0, 1, nullptr));
  // The second press is on plain text and must add no click.
  view->mouseDown(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {10, 90}, 0, 1, nullptr));
  // Stops the test here if nothing was recorded, since the next line reads the first entry.
  ASSERT_EQ(recorder->clicks.size(), 1u);
  // Checks only the beginning: the index after the "@" may be that of either letter next to the
  // point.
  EXPECT_EQ(recorder->clicks[0].rfind("kqChat://4002@", 0), 0u);
}

}  // namespace attributed_text_tests
