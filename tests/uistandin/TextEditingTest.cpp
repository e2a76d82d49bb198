// Editable text in the stand-in: the field editor that a focused text field hands its
// keys to, what it tells the field and the field's delegate, formatters, marked text,
// the pasteboard actions, secure fields, and wrapped text in the fixed metrics.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSPasteboard.h"
#include "platform/appkit/NSSearchField.h"
#include "platform/appkit/NSSecureTextField.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSTextView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {

// Keeps the delegate calls in arrival order, so comparing the whole vector catches a missing,
// repeated or misordered notification alike.
struct EditLog : NSTextFieldDelegate {
  std::vector<std::string> heard;
  void controlTextDidBeginEditing(const NSNotification&) override { heard.push_back("begin"); }
  void controlTextDidChange(const NSNotification& n) override {
    // The static cast means this delegate may be attached to NSTextField objects only. Reading the
    // value during the call shows that the field already holds the new text when its delegate
    // hears of the change.
    heard.push_back("change " + std::static_pointer_cast<NSTextField>(n.object())->stringValue());
  }
  void controlTextDidEndEditing(const NSNotification&) override { heard.push_back("end"); }
};

// Two fields in a key window. The delegate is set on the first field alone, so editing in the
// second adds nothing to the log.
struct EditingWindow {
  NSWindowRef window = NSWindow::make(NSMakeRect(0, 0, 300, 200));
  std::shared_ptr<NSTextField> field = NSTextField::make(NSMakeRect(10, 10, 200, 24));
  std::shared_ptr<NSTextField> other = NSTextField::make(NSMakeRect(10, 50, 200, 24));
  std::shared_ptr<EditLog> log = std::make_shared<EditLog>();
  EditingWindow() {
    window->contentView()->addSubview(field);
    window->contentView()->addSubview(other);
    field->setDelegate(log);
    window->makeKeyAndOrderFront();
  }
  // Sends a key-down event through the application rather than to the field, so the window's first
  // responder decides where it lands. A test has to focus a field first. The same string serves as
  // both character arguments, whatever the flags.
  void type(const std::string& chars, uint64_t flags = 0) {
    NSApplication::shared()->sendEvent(*NSEvent::keyEvent(NSEventType::kKeyDown, flags, chars, chars, window));
  }
};

TEST(TextEditing, TypingGoesThroughTheFieldEditorAndIsHeardOnce) {
  EditingWindow w;
  ASSERT_TRUE(w.window->makeFirstResponder(w.field));
  auto editor = w.field->currentEditor();
  ASSERT_TRUE(editor);
  // Focusing the field makes its editor the first responder, and the field follows it in the
  // responder chain.
  EXPECT_EQ(w.window->firstResponder(), editor);
  EXPECT_EQ(editor->nextResponder(), w.field);
  w.type("a");
  w.type("b");
  // 0x7f is the delete character that the backspace key sends; here it turns "ab" back into "a".
  w.type("\x7f");
  w.type("c");
  EXPECT_EQ(w.field->stringValue(), "ac");
  // Four keys give four changes but one "begin", which comes with the first edit.
  EXPECT_EQ(w.log->heard, (std::vector<std::string>{"begin", "change a", "change ab", "change a", "change ac"}));
  ASSERT_TRUE(w.window->makeFirstResponder(w.other));
  EXPECT_EQ(w.log->heard.back(), "end");
  EXPECT_FALSE(w.field->currentEditor());
  EXPECT_EQ(w.field->stringValue(), "ac");
  EXPECT_EQ(w.other->currentEditor(), editor);  // one field editor per window
  // The shared editor must drop the first field's "ac" and take up the second field's empty value,
  // or text would leak between fields.
  EXPECT_EQ(editor->string().utf8(), "");
}

TEST(TextEditing, ReturnEndsEditingAndCommandKeysDoNotInsert) {
  EditingWindow w;
  w.window->makeFirstResponder(w.field);
  w.type("x", NSEventModifierFlagCommand);
  w.type("y", NSEventModifierFlagControl);
  EXPECT_EQ(w.field->stringValue(), "");
  w.type("\r");
  EXPECT_FALSE(w.field->currentEditor());
  // Nothing was inserted, so there is no "begin" or change, yet ending the session still sends
  // "end".
  EXPECT_EQ(w.log->heard, (std::vector<std::string>{"end"}));
}

TEST(TextEditing, BackspaceDeletesAWholeComposedCharacter) {
  struct Case {
    const char* text;
    const char* left;
  };
  // One backward delete must remove what a reader sees as one character. Removing a single code
  // point would leave "ae" in the second case and half a flag in the last. The cases rely on
  // setString leaving the insertion point at the end.
  const Case cases[] = {
      {"a\U0001F600", "a"},                     // a surrogate pair
      {"ae\u0301", "a"},                        // e with a combining accent
      {"x\U0001F44D\U0001F3FD", "x"},           // thumbs up with a skin tone
      {"1\U0001F1E8\U0001F1F3", "1"},           // a flag: two regional indicators
  };
  for (const auto& c : cases) {
    auto editor = NSTextView::make();
    editor->setString(c.text);
    EXPECT_TRUE(editor->deleteBackward()) << c.text;
    EXPECT_EQ(editor->string().utf8(), c.left) << c.text;
  }
}

// Records "original>partial" before deciding, so refused edits show up too. The star in the
// pattern accepts empty text, which lets a field be cleared.
struct DigitsOnly : NSFormatter {
  std::vector<std::string> asked;
  bool isPartialStringValid(const NSString& partial, NSRange, const NSString& original, NSRange) override {
    asked.push_back(original.utf8() + ">" + partial.utf8());
    return partial.matchesPattern("[0-9]*");
  }
};

TEST(TextEditing, TheFormatterSeesEveryEditAndRefusesWithoutAChange) {
  EditingWindow w;
  auto formatter = std::make_shared<DigitsOnly>();
  w.field->setFormatter(formatter);
  w.window->makeFirstResponder(w.field);
  w.type("1");
  w.type("x");
  w.type("2");
  w.type("\x7f");
  EXPECT_EQ(w.field->stringValue(), "1");
  // "1x" is proposed and refused, so the next proposal starts again from "1". Deleting asks the
  // formatter as well. The refused key leaves no entry in the delegate's log.
  EXPECT_EQ(formatter->asked, (std::vector<std::string>{">1", "1>1x", "1>12", "12>1"}));
  EXPECT_EQ(w.log->heard, (std::vector<std::string>{"begin", "change 1", "change 12", "change 1"}));
}

TEST(TextEditing, MarkedTextIsReplacedByTheComposedText) {
  auto editor = NSTextView::make();
  editor->setString("a");
  editor->setMarkedText("n", {1, 0});
  // The second call replaces the marked "n" instead of adding to it, giving "ani" and not "anni".
  // The range passed counts from the start of the marked text: {2, 0} is a caret after "ni".
  editor->setMarkedText("ni", {2, 0});
  EXPECT_TRUE(editor->hasMarkedText());
  EXPECT_EQ(editor->markedRange(), (NSRange{1, 2}));
  EXPECT_EQ(editor->string().utf8(), "ani");
  editor->insertText("\u4f60");
  EXPECT_FALSE(editor->hasMarkedText());
  EXPECT_EQ(editor->string().utf8(), "a\u4f60");
  // Offsets count UTF-16 units, not UTF-8 bytes: the composed character is one unit, so the caret
  // after "a" and it is at 2.
  EXPECT_EQ(editor->selectedRange(), (NSRange{2, 0}));
}

TEST(TextEditing, PasteboardActionsTravelFromTheApplicationToTheEditor) {
  EditingWindow w;
  w.window->makeFirstResponder(w.field);
  w.type("4");
  w.type("2");
  auto app = NSApplication::shared();
  // With a null target the action is looked up along the responder chain, which begins at the
  // field editor. Selecting first matters, because typing leaves just a caret and cut needs a
  // selection.
  EXPECT_TRUE(app->sendAction("selectAll:", nullptr, nullptr));
  EXPECT_TRUE(app->sendAction("cut:", nullptr, nullptr));
  EXPECT_EQ(w.field->stringValue(), "");
  EXPECT_EQ(NSPasteboard::generalPasteboard().stringForType().value_or("-"), "42");
  w.window->makeFirstResponder(w.other);
  EXPECT_TRUE(app->sendAction("paste:", nullptr, nullptr));
  // The second paste lands after the first, so pasting leaves the caret behind the inserted text
  // and does not use up the pasteboard.
  EXPECT_TRUE(app->sendAction("paste:", nullptr, nullptr));
  EXPECT_EQ(w.other->stringValue(), "4242");
}

TEST(TextEditing, ASecureFieldDoesNotGiveItsTextToThePasteboard) {
  EditingWindow w;
  auto secret = NSSecureTextField::make(NSMakeRect(0, 100, 100, 20));
  w.window->contentView()->addSubview(secret);
  // The general pasteboard is shared between tests, so it is given a known value here; finding it
  // again at the end shows that neither copy nor cut wrote to it.
  NSPasteboard::generalPasteboard().setString("before");
  w.window->makeFirstResponder(secret);
  w.type("p");
  w.type("w");
  auto app = NSApplication::shared();
  app->sendAction("selectAll:", nullptr, nullptr);
  app->sendAction("copy:", nullptr, nullptr);
  app->sendAction("cut:", nullptr, nullptr);
  // Cut must not remove the text either, since it would be lost without reaching the pasteboard.
  EXPECT_EQ(secret->stringValue(), "pw");
  EXPECT_EQ(NSPasteboard::generalPasteboard().stringForType().value_or("-"), "before");
}

TEST(TextEditing, AFieldEditorPastesOneLine) {
  auto editor = NSTextView::make();
  editor->setFieldEditor(true);
  NSPasteboard::generalPasteboard().setString("a\nb\r\nc");
  editor->paste();
  // A field editor drops line breaks without putting spaces in their place, and both halves of
  // "\r\n" go. A plain text view keeps them unchanged.
  EXPECT_EQ(editor->string().utf8(), "abc");
  auto view = NSTextView::make();
  view->paste();
  EXPECT_EQ(view->string().utf8(), "a\nb\r\nc");
}

TEST(TextEditing, TheFieldEditorSitsInTheCellsEditingRectangle) {
  struct InsetCell : NSTextFieldCell {
    NSRect editingRectForFrame(NSRect f) const override {
      return NSMakeRect(f.origin.x + 5, f.origin.y + 7, f.size.width - 27, f.size.height - 15);
    }
  };
  EditingWindow w;
  w.field->setCell(std::make_shared<InsetCell>());
  w.window->makeFirstResponder(w.field);
  // The field is 200 by 24, so the size is 200 - 27 = 173 by 24 - 15 = 9. The origin is (5, 7) and
  // not (15, 17): the cell is given the field's own bounds, not its frame in the window.
  EXPECT_EQ(w.field->currentEditor()->frame(), NSMakeRect(5, 7, 173, 9));
  EXPECT_EQ(w.field->currentEditor()->superview(), w.field);
}

TEST(TextEditing, KeyEquivalentsGoToTheFrontmostSubviewThatTakesThem) {
  struct Taker : NSView {
    std::string name;
    bool takes;
    std::vector<std::string>* log;
    Taker(std::string n, bool t, std::vector<std::string>* l) : name(std::move(n)), takes(t), log(l) {}
    bool performKeyEquivalent(const NSEvent&) override {
      log->push_back(name);
      return takes;
    }
  };
  // The views keep a raw pointer to this vector, so it is declared before the window and outlives
  // it.
  std::vector<std::string> log;
  EditingWindow w;
  w.window->contentView()->addSubview(std::make_shared<Taker>("back", true, &log));
  w.window->contentView()->addSubview(std::make_shared<Taker>("front", false, &log));
  auto hidden = std::make_shared<Taker>("hidden", true, &log);
  hidden->setHidden(true);
  w.window->contentView()->addSubview(hidden);
  w.window->makeFirstResponder(w.field);
  w.type("v", NSEventModifierFlagCommand);
  w.type("q");
  // Later siblings lie in front, so "front" is asked first, declines, and "back" takes the key.
  // The hidden view is skipped although it was added last and would accept. The plain "q" adds no
  // entry and goes to the field as text.
  EXPECT_EQ(log, (std::vector<std::string>{"front", "back"}));
  EXPECT_EQ(w.field->stringValue(), "q");
}

TEST(TextEditing, WrappedTextBreaksAtWordsThenAtCharacters) {
  // Fixed metrics keep the expected sizes independent of the fonts installed on the machine.
  TextSystem::useFixedMetrics();
  const auto font = NSFont::systemFontOfSize(10);  // 5 wide a character, 12.5 a line
  struct Case {
    const char* text;
    double width;
    NSSize size;
  };
  // The width returned is that of the widest line, not the limit. At 30 the space stays on the
  // first line, so it measures 5 * 5 = 25 and two lines make 2 * 12.5 = 25 high. A line break adds
  // no width, and empty text is still one line high.
  const Case cases[] = {
      {"aaaa bbbb", 100, {45, 12.5}},
      {"aaaa bbbb", 30, {25, 25}},        // "aaaa " | "bbbb"
      {"aaaaaaaa", 20, {20, 25}},         // a word wider than the line breaks inside
      {"ab\ncd", 100, {10, 25}},          // kept line breaks
      {"\u4f60\u597d\u4f60", 20, {20, 25}},  // wide characters: two to a line
      {"", 50, {0, 12.5}},
  };
  for (const auto& c : cases) {
    const NSSize s = TextSystem::current().sizeOfWrappedText(*NSString::from(c.text), *font, c.width);
    EXPECT_EQ(s.width, c.size.width) << c.text << " in " << c.width;
    EXPECT_EQ(s.height, c.size.height) << c.text << " in " << c.width;
  }
}

TEST(TextEditing, ASearchFieldEditsRightOfItsMagnifier) {
  EditingWindow w;
  auto search = NSSearchField::make(NSMakeRect(0, 150, 120, 22));
  w.window->contentView()->addSubview(search);
  search->setPlaceholderString("Search");
  w.window->makeFirstResponder(search);
  // The editor's frame is in the field's coordinates, so its x is exactly the width kept for the
  // icon.
  EXPECT_EQ(search->currentEditor()->frame().origin.x, NSSearchFieldCell::kIconWidth);
  w.type("z");
  // The placeholder set above is not part of the value, so typing gives "z" alone.
  EXPECT_EQ(search->stringValue(), "z");
}

}  // namespace
