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

}  // namespace
