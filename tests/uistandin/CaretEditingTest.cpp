// The caret of an editor: the keys that move it and delete around it, the selection that
// Shift, a press and a drag make, the blink on the run loop's timer, where the caret is
// drawn, and a field that scrolls to keep it in sight. Fixed metrics (Main.cpp): a
// character is half the point size wide, so with the 13-point system font 6.5 points.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSPasteboard.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSTextView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

constexpr double kChar = 6.5;        // one character of the 13-point font
constexpr double kFieldX = 10;       // the field's left edge in the window
constexpr double kTextX = kFieldX + NSTextField::kHorizontalInset;  // the editor's left edge

std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
  return out;
}

// A window with one field being edited; keys and presses as the application sends them.
struct CaretWindow {
  NSWindowRef window = NSWindow::make(NSMakeRect(0, 0, 300, 100));
  std::shared_ptr<NSTextField> field;
  explicit CaretWindow(double width = 200) {
    TextSystem::useFixedMetrics();  // whatever a suite before left
    field = NSTextField::make(NSMakeRect(kFieldX, 40, width, 24));
    window->contentView()->addSubview(field);
    window->makeKeyAndOrderFront();
    window->makeFirstResponder(field);
    NSRunLoop::runUntilIdle();
  }
  void send(const std::string& chars, uint64_t flags = 0, const std::string& ignoring = "") {
    NSApplication::shared()->sendEvent(
        *NSEvent::keyEvent(NSEventType::kKeyDown, flags, chars, ignoring.empty() ? chars : ignoring, window));
  }
  void type(const std::string& text) {
    for (char c : text) send(std::string(1, c));
  }
  void key(char32_t function, uint64_t flags = 0) { send(Utf8(function), flags); }
  void command(char letter) { send(std::string(1, char(letter - 'a' + 1)), NSEventModifierFlagCommand, std::string(1, letter)); }
  // A press (and release) at x in the window, on the field's middle row.
  void press(NSEventType type, double x) {
    NSApplication::shared()->sendEvent(*NSEvent::mouseEvent(type, {x, 52}, 0, 1, window));
  }
  void click(double x) {
    press(NSEventType::kLeftMouseDown, x);
    press(NSEventType::kLeftMouseUp, x);
  }
  std::shared_ptr<NSTextView> editor() const { return field->currentEditor(); }
};

struct EditCase {
  const char* name;
  std::function<void(CaretWindow&)> keys;
  const char* text;
  NSRange selection;
};

TEST(CaretEditing, KeysMoveTheCaretAndEditAroundIt) {
  NSPasteboard::generalPasteboard().setString("");
  const std::vector<EditCase> cases = {
      {"Left then typing inserts before the last letter",
       [](CaretWindow& w) { w.type("abc"), w.key(NSLeftArrowFunctionKey), w.type("X"); }, "abXc", {3, 0}},
      {"Right past the end stays at the end",
       [](CaretWindow& w) { w.type("ab"), w.key(NSRightArrowFunctionKey), w.type("X"); }, "abX", {3, 0}},
      {"Home then Delete takes the first letter",
       [](CaretWindow& w) { w.type("abc"), w.key(NSHomeFunctionKey), w.key(NSDeleteFunctionKey); }, "bc", {0, 0}},
      {"End after Home goes back to the end",
       [](CaretWindow& w) { w.type("abc"), w.key(NSHomeFunctionKey), w.key(NSEndFunctionKey), w.type("d"); }, "abcd",
       {4, 0}},
      {"Shift+End then Backspace deletes to the end",
       [](CaretWindow& w) {
         w.type("abc"), w.key(NSHomeFunctionKey), w.key(NSRightArrowFunctionKey);
         w.key(NSEndFunctionKey, NSEventModifierFlagShift), w.key(NSDeleteCharacter);
       },
       "a", {1, 0}},
      {"Shift+Left twice selects two letters that typing replaces",
       [](CaretWindow& w) {
         w.type("abc"), w.key(NSLeftArrowFunctionKey, NSEventModifierFlagShift);
         w.key(NSLeftArrowFunctionKey, NSEventModifierFlagShift), w.type("Z");
       },
       "aZ", {2, 0}},
      {"Shift+Left then Shift+Right gives the selection back",
       [](CaretWindow& w) {
         w.type("abc"), w.key(NSLeftArrowFunctionKey, NSEventModifierFlagShift);
         w.key(NSLeftArrowFunctionKey, NSEventModifierFlagShift), w.key(NSRightArrowFunctionKey, NSEventModifierFlagShift);
       },
       "abc", {2, 1}},
      {"Left with a selection goes to its start",
       [](CaretWindow& w) { w.type("abc"), w.command('a'), w.key(NSLeftArrowFunctionKey), w.type("X"); }, "Xabc",
       {1, 0}},
      {"Ctrl+A, Ctrl+X, Ctrl+V, Ctrl+V cuts and pastes twice",
       [](CaretWindow& w) { w.type("abc"), w.command('a'), w.command('x'), w.command('v'), w.command('v'); }, "abcabc",
       {6, 0}},
      {"Ctrl+C copies without changing the text",
       [](CaretWindow& w) { w.type("abc"), w.command('a'), w.command('c'), w.key(NSEndFunctionKey), w.command('v'); },
       "abcabc", {6, 0}},
      {"Backspace at the start and Delete at the end do nothing",
       [](CaretWindow& w) {
         w.type("ab"), w.key(NSDeleteFunctionKey), w.key(NSHomeFunctionKey), w.key(NSDeleteCharacter);
       },
       "ab", {0, 0}},
      {"A click between two letters places the caret there",
       [](CaretWindow& w) { w.type("abcd"), w.click(kTextX + 2 * kChar + 1), w.type("Y"); }, "abYcd", {3, 0}},
      {"A click past the end places the caret at the end",
       [](CaretWindow& w) { w.type("ab"), w.key(NSHomeFunctionKey), w.click(kTextX + 150), w.type("Y"); }, "abY",
       {3, 0}},
      {"A drag from between two letters to the end selects them",
       [](CaretWindow& w) {
         w.type("abcd");
         w.press(NSEventType::kLeftMouseDown, kTextX + 1 * kChar + 2);
         w.press(NSEventType::kLeftMouseDragged, kTextX + 3 * kChar);
         w.press(NSEventType::kLeftMouseDragged, kTextX + 100);
         w.press(NSEventType::kLeftMouseUp, kTextX + 100);
       },
       "abcd", {1, 3}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    CaretWindow w;
    c.keys(w);
    EXPECT_EQ(w.field->stringValue(), c.text);
    ASSERT_TRUE(w.editor());
    EXPECT_EQ(w.editor()->selectedRange().location, c.selection.location);
    EXPECT_EQ(w.editor()->selectedRange().length, c.selection.length);
  }
}

TEST(CaretEditing, AComposedCharacterIsStepedOverAndDeletedWhole) {
  CaretWindow w;
  w.send("e\xCC\x81");  // e and a combining acute accent: one character of two units
  w.type("x");
  w.key(NSLeftArrowFunctionKey);
  w.key(NSLeftArrowFunctionKey);
  EXPECT_EQ(w.editor()->selectedRange().location, 0u);
  w.key(NSDeleteFunctionKey);
  EXPECT_EQ(w.field->stringValue(), "x");
}

TEST(CaretEditing, TheMovesAreStandardActionsTheChainCanTake) {
  CaretWindow w;
  w.type("abc");
  // Sent to the first responder as a menu or a key binding would send them.
  EXPECT_TRUE(NSApplication::shared()->sendAction("moveToBeginningOfLine:", nullptr, nullptr));
  EXPECT_TRUE(NSApplication::shared()->sendAction("deleteForward:", nullptr, nullptr));
  EXPECT_EQ(w.field->stringValue(), "bc");
  EXPECT_EQ(NSTextView::actionForKey(*NSEvent::keyEvent(NSEventType::kKeyDown, NSEventModifierFlagShift,
                                                        Utf8(NSRightArrowFunctionKey), Utf8(NSRightArrowFunctionKey),
                                                        nullptr)),
            "moveRightAndModifySelection:");
  // Command with Shift is no editing shortcut; a letter inserts.
  EXPECT_EQ(NSTextView::actionForKey(*NSEvent::keyEvent(NSEventType::kKeyDown,
                                                        NSEventModifierFlagCommand | NSEventModifierFlagShift, "V", "V",
                                                        nullptr)),
            "");
  EXPECT_EQ(NSTextView::actionForKey(*NSEvent::keyEvent(NSEventType::kKeyDown, 0, "a", "a", nullptr)), "");
}

TEST(CaretEditing, MarkedTextIsReplacedWholeByTheCommitAndAClearedCompositionLeavesTheText) {
  CaretWindow w;
  w.type("ab");
  auto editor = w.editor();
  editor->setMarkedText("ni", {2, 0});
  EXPECT_EQ(w.field->stringValue(), "abni");
  editor->setMarkedText("nih", {3, 0});
  EXPECT_EQ(w.field->stringValue(), "abnih");
  w.send("\xE4\xBD\xA0\xE5\xA5\xBD");  // the method commits 你好
  EXPECT_EQ(w.field->stringValue(), "ab\xE4\xBD\xA0\xE5\xA5\xBD");
  EXPECT_FALSE(editor->hasMarkedText());
  // A composition begun over a selection and then cleared takes only itself away.
  w.command('a');
  editor->setMarkedText("x", {1, 0});
  editor->setMarkedText("", {0, 0});
  EXPECT_EQ(w.field->stringValue(), "");
  w.type("cd");
  editor->setMarkedText("", {0, 0});
  EXPECT_EQ(w.field->stringValue(), "cd");
}

TEST(CaretEditing, TheCaretBlinksOnTheRunLoopsTimerAndAKeyShowsItAgain) {
  CaretWindow w;
  w.type("ab");
  auto editor = w.editor();
  EXPECT_TRUE(editor->caretShown());
  NSRunLoop::advance(NSTextView::kCaretBlinkMs);
  EXPECT_FALSE(editor->caretShown());
  NSRunLoop::advance(NSTextView::kCaretBlinkMs);
  EXPECT_TRUE(editor->caretShown());
  NSRunLoop::advance(NSTextView::kCaretBlinkMs);
  EXPECT_FALSE(editor->caretShown());
  w.type("c");
  EXPECT_TRUE(editor->caretShown());
  // Out of focus the timer stops and the caret waits, shown, for the next focus.
  w.window->makeFirstResponder(nullptr);
  NSRunLoop::advance(3 * NSTextView::kCaretBlinkMs);
  EXPECT_TRUE(editor->caretShown());
}

// The columns of the window's picture that differ between two drawings, in [from, to).
std::set<int> ChangedColumns(cairo_surface_t* a, cairo_surface_t* b, int fromY, int toY) {
  std::set<int> columns;
  const int width = cairo_image_surface_get_width(a), stride = cairo_image_surface_get_stride(a);
  for (int y = fromY; y < toY; ++y) {
    const auto* ra = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(a) + y * stride);
    const auto* rb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b) + y * stride);
    for (int x = 0; x < width; ++x)
      if (ra[x] != rb[x]) columns.insert(x);
  }
  return columns;
}

// The caret's columns: what changes between the blink's two halves.
std::set<int> CaretColumns(CaretWindow& w, const std::string& png = {}) {
  cairo_surface_t* shown = Renderer::renderWindow(*w.window);
  if (!png.empty()) cairo_surface_write_to_png(shown, png.c_str());
  NSRunLoop::advance(NSTextView::kCaretBlinkMs);
  cairo_surface_t* hidden = Renderer::renderWindow(*w.window);
  NSRunLoop::advance(NSTextView::kCaretBlinkMs);
  // Window rows of the field (40..64 from the bottom of 100).
  const std::set<int> columns = ChangedColumns(shown, hidden, 100 - 64, 100 - 40);
  cairo_surface_destroy(shown);
  cairo_surface_destroy(hidden);
  return columns;
}

TEST(CaretEditing, TheCaretIsDrawnAfterTheCharactersBeforeIt) {
  CaretWindow w;
  w.type("abc");
  w.key(NSLeftArrowFunctionKey);
  EXPECT_EQ(CaretColumns(w), (std::set<int>{int(std::floor(kTextX + 2 * kChar))}));
  w.key(NSHomeFunctionKey);
  EXPECT_EQ(CaretColumns(w), (std::set<int>{int(kTextX)}));
  // No caret over a selection: it is shaded instead.
  w.command('a');
  EXPECT_TRUE(CaretColumns(w).empty());
}

TEST(CaretEditing, ALongTextInANarrowFieldScrollsToShowItsLastCharacter) {
  CaretWindow w(120);
  // Real glyphs: the character before the caret must show as ink.
  TextSystem::usePango();
  const std::string text = "the quick brown fox jumps over the lazy dog W";
  w.type(text);
  ASSERT_EQ(w.field->stringValue(), text);
  const std::string png = ::testing::TempDir() + "/long-field.png";
  const std::set<int> caret = CaretColumns(w, png);
  ASSERT_EQ(caret.size(), 1u) << png;
  const int x = *caret.begin();
  EXPECT_GT(x, int(kTextX) + 60);
  EXPECT_LT(x, int(kFieldX) + 120);
  EXPECT_GT(w.editor()->horizontalOffset(), 0);
  // Ink of the W just left of the caret, in the picture.
  cairo_surface_t* picture = cairo_image_surface_create_from_png(png.c_str());
  const int stride = cairo_image_surface_get_stride(picture);
  int ink = 0;
  for (int y = 100 - 64; y < 100 - 40; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(picture) + y * stride);
    for (int column = x - 12; column < x - 1; ++column)
      if ((row[column] & 0xFF) < 0x80) ++ink;
  }
  cairo_surface_destroy(picture);
  EXPECT_GT(ink, 5);
  // Home scrolls back to the start.
  w.key(NSHomeFunctionKey);
  EXPECT_EQ(w.editor()->horizontalOffset(), 0);
  TextSystem::useFixedMetrics();
}

// A multi-line view (the chat input's kind) on real glyphs, wrapping in its width.
struct TextViewWindow {
  static constexpr double kHeight = 200, kX = 10, kBottom = 20, kWidth = 150, kViewHeight = 160;
  NSWindowRef window = NSWindow::make(NSMakeRect(0, 0, 300, kHeight));
  std::shared_ptr<NSTextView> view = NSTextView::make(NSMakeRect(kX, kBottom, kWidth, kViewHeight));
  TextViewWindow() {
    TextSystem::usePango();
    window->contentView()->addSubview(view);
    window->makeKeyAndOrderFront();
    window->makeFirstResponder(view);
    NSRunLoop::runUntilIdle();
  }
  ~TextViewWindow() { TextSystem::useFixedMetrics(); }
  // The caret before the index, in the window's picture.
  NSRect caretAt(unsigned long index) {
    const NSRange kept = view->selectedRange();
    view->setSelectedRange({index, 0});
    NSRect r = view->caretRect();
    view->setSelectedRange(kept);
    r.origin.x += kX;
    r.origin.y += kHeight - kBottom - kViewHeight;
    return r;
  }
};

// Pixels of the selection's shading in a block of the picture.
int ShadedPixels(cairo_surface_t* picture, int x0, int x1, int y0, int y1) {
  const int stride = cairo_image_surface_get_stride(picture);
  int shaded = 0;
  for (int y = y0; y < y1; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(picture) + y * stride);
    for (int x = x0; x < x1; ++x) {
      const int r = (row[x] >> 16) & 0xFF, g = (row[x] >> 8) & 0xFF, b = row[x] & 0xFF;
      if (std::abs(r - 179) <= 2 && std::abs(g - 212) <= 2 && b >= 253) ++shaded;
    }
  }
  return shaded;
}

TEST(CaretEditing, ASelectionOverTwoWrappedLinesOfAMultiLineViewIsShadedOnBoth) {
  TextViewWindow w;
  w.view->setString("the quick brown fox jumps over the lazy dog and then some more words");
  // Where the first line wraps.
  unsigned long second = 1;
  while (second < 30 && w.caretAt(second).origin.y <= w.caretAt(0).origin.y) ++second;
  ASSERT_LT(second, 30u);
  const unsigned long from = second - 4, to = second + 3;
  const NSRect start = w.caretAt(from), end = w.caretAt(to);
  ASSERT_GT(end.origin.y, start.origin.y);
  w.view->setSelectedRange({from, to - from});
  cairo_surface_t* picture = Renderer::renderWindow(*w.window);
  cairo_surface_write_to_png(picture, (::testing::TempDir() + "/text-view-selection.png").c_str());
  const int right = int(TextViewWindow::kX + TextViewWindow::kWidth);
  const int left = int(TextViewWindow::kX);
  auto band = [](const NSRect& line) { return std::pair{int(std::ceil(line.origin.y)), int(line.maxY())}; };
  const auto [firstTop, firstBottom] = band(start);
  const auto [secondTop, secondBottom] = band(end);
  // First line: from the start to the right edge, nothing before the start.
  EXPECT_EQ(ShadedPixels(picture, left, int(start.origin.x) - 1, firstTop, firstBottom), 0);
  EXPECT_GT(ShadedPixels(picture, int(start.origin.x) + 1, right, firstTop, firstBottom), 0);
  EXPECT_GT(ShadedPixels(picture, right - 3, right, firstTop, firstBottom), 0);
  // Second line: from the left edge to the end, nothing after it.
  EXPECT_GT(ShadedPixels(picture, left, left + 3, secondTop, secondBottom), 0);
  EXPECT_GT(ShadedPixels(picture, left, int(end.origin.x) - 1, secondTop, secondBottom), 0);
  EXPECT_EQ(ShadedPixels(picture, int(end.origin.x) + 2, right, secondTop, secondBottom), 0);
  cairo_surface_destroy(picture);
  // Out of focus the selection is not shaded.
  w.window->makeFirstResponder(nullptr);
  picture = Renderer::renderWindow(*w.window);
  EXPECT_EQ(ShadedPixels(picture, 0, 300, 0, int(TextViewWindow::kHeight)), 0);
  cairo_surface_destroy(picture);
}

TEST(CaretEditing, MarkedTextInAMultiLineViewIsUnderlinedWhereItStands) {
  TextViewWindow w;
  w.view->setString("hello ni");
  const NSRect from = w.caretAt(6), to = w.caretAt(8);
  w.view->setString("hello ");
  w.view->setMarkedText("ni", {2, 0});
  ASSERT_EQ(w.view->markedRange().location, 6u);
  ASSERT_EQ(w.view->markedRange().length, 2u);
  cairo_surface_t* marked = Renderer::renderWindow(*w.window);
  cairo_surface_write_to_png(marked, (::testing::TempDir() + "/text-view-marked.png").c_str());
  w.view->unmarkText();  // the same text, taken as it stands
  cairo_surface_t* plain = Renderer::renderWindow(*w.window);
  // What the marking adds: one row under the marked letters, as wide as they are.
  std::set<int> rows;
  const int width = cairo_image_surface_get_width(marked), stride = cairo_image_surface_get_stride(marked);
  int fromX = width, toX = -1;
  for (int y = 0; y < int(TextViewWindow::kHeight); ++y) {
    const auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(marked) + y * stride);
    const auto* b = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(plain) + y * stride);
    for (int x = 0; x < width; ++x)
      if (a[x] != b[x]) {
        rows.insert(y);
        fromX = std::min(fromX, x);
        toX = std::max(toX, x);
      }
  }
  cairo_surface_destroy(marked);
  cairo_surface_destroy(plain);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_GE(*rows.begin(), int(from.origin.y + from.size.height) - 3);
  EXPECT_LE(*rows.begin(), int(from.origin.y + from.size.height));
  EXPECT_EQ(fromX, int(std::floor(from.origin.x)));
  EXPECT_NEAR(toX, to.origin.x, 1.5);
}

}  // namespace
