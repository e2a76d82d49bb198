// The client's text inputs: length limits that keep composed characters whole, the
// number field's formatter, focus reports, the Command editing shortcuts, the chat
// input's Return keys, and placeholders that follow the language.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSPasteboard.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/support/UiFakes.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/BLSearchField.h"
#include "ui/foundation/widgets/BLTextField.h"
#include "ui/foundation/widgets/BRNumberField.h"
#include "ui/foundation/widgets/KQPsdTextEdit.h"
#include "ui/foundation/widgets/KQTextEdit.h"
#include "ui/foundation/widgets/KQTextField.h"
#include "ui/foundation/widgets/KQTextView.h"
#include "ui/foundation/widgets/KQWidgetTextField.h"
#include "ui/foundation/widgets/KQXTextField.h"
#include "ui/foundation/widgets/TextLengthLimit.h"

namespace {

// Gives each test a key window and sends its input through the shared application, so keys and
// actions reach a field by way of the window and its first responder. The window is made key on
// construction because actions sent without a target are routed from there.
struct InputWindow {
  NSWindowRef window = NSWindow::make(NSMakeRect(0, 0, 400, 300));
  InputWindow() { window->makeKeyAndOrderFront(); }
  void add(const NSViewRef& view) { window->contentView()->addSubview(view); }
  // The same string fills both character arguments of the event, so a modifier shows in the flags
  // alone: Command-A is the plain letter "a" plus the Command flag.
  void key(const std::string& chars, uint64_t flags = 0) {
    NSApplication::shared()->sendEvent(*NSEvent::keyEvent(NSEventType::kKeyDown, flags, chars, chars, window));
  }
  // A paste offers its whole string to the field as one edit, which is how a character of several
  // units meets a length limit in a single step. It overwrites the general pasteboard, so a test
  // that compares the pasteboard has to set its own content after its last paste.
  void paste(const std::string& text) {
    NSPasteboard::generalPasteboard().setString(text);
    NSApplication::shared()->sendAction("paste:", nullptr, nullptr);
  }
};

std::string Repeat(char c, int n) { return std::string(n, c); }

TEST(TextInputs, LengthCutsKeepComposedCharactersWhole) {
  // The max counts UTF-16 units, not characters or UTF-8 bytes. The toned emoji row is 1 + 4 + 1 =
  // 6 units long; a cut at 4 lands inside the emoji, so the result falls back to the one unit
  // before it. In the flag row three regional indicators take 6 units; a cut at 5 splits the
  // third, and the first two, a complete flag of 4 units, stay.
  struct Case {
    std::string text;
    unsigned long max;
    std::string kept;
  };
  const Case cases[] = {
      {"12345678", 6, "123456"},
      {"12345", 6, "12345"},
      {"12345\U0001F600", 6, "12345"},               // the pair would be split at 6
      {"1234\U0001F600", 6, "1234\U0001F600"},       // ends exactly at 6
      {"12345e\u0301", 6, "12345"},                  // the accent belongs to the e
      {"1\U0001F44D\U0001F3FD9", 4, "1"},            // a toned emoji is four units
      {"\U0001F1E8\U0001F1F3\U0001F1EF", 5, "\U0001F1E8\U0001F1F3"},  // one flag, then half of one
      {"abc", 0, ""},
  };
  // The cut yields UTF-16 code units, so they are turned back into a string and then UTF-8 before
  // the comparison with the literal.
  for (const auto& c : cases)
    EXPECT_EQ(NSString::fromUTF16(kq_textCutToLength(*NSString::from(c.text), c.max))->utf8(), c.kept) << c.text;
}

TEST(TextInputs, BLTextFieldKeepsThirtyTwoUnitsAndWholeCharacters) {
  // Each row starts at or just under 32 units and adds one user-visible character. With 31 units
  // present an emoji would end at 33, so the whole pair is turned away and 31 remain; with 28
  // present a toned emoji of 4 units ends exactly at 32 and is kept whole.
  struct Case {
    std::string before, typed, kept;
  };
  const Case cases[] = {
      {Repeat('a', 32), "b", Repeat('a', 32)},                           // a 33rd character
      {Repeat('a', 31), "\U0001F600", Repeat('a', 31)},                   // a pair across 32
      {Repeat('a', 30), "\U0001F600", Repeat('a', 30) + "\U0001F600"},   // a pair ending at 32
      {Repeat('a', 31), "e\u0301", Repeat('a', 31)},                      // e and its accent across 32
      {Repeat('a', 28), "\U0001F44D\U0001F3FD", Repeat('a', 28) + "\U0001F44D\U0001F3FD"},
  };
  for (const auto& c : cases) {
    InputWindow w;
    auto field = BLTextField::make(NSMakeRect(0, 0, 200, 24));
    w.add(field);
    // The starting text is set before the field gets the focus, so the editor opened by the next
    // step already holds it.
    field->setStringValue(c.before);
    w.window->makeFirstResponder(field);
    // Taking the focus selects the whole text, and a paste would then replace it. An empty
    // selection at the end makes the paste append. The position is a count of UTF-16 units, the
    // same measure the limit uses.
    field->currentEditor()->setSelectedRange({field->string().length(), 0});
    w.paste(c.typed);
    EXPECT_EQ(field->stringValue(), c.kept) << c.before.size() << " + " << c.typed;
  }
}

// A max of 0 switches the limit off, so all 40 characters stay. With a max of 4, "123" plus an
// emoji is 5 units and would split the pair, leaving "123", while "12" plus the same emoji is
// exactly 4 and stays.
TEST(TextInputs, PasswordBoxLimitIsComposedAndZeroMeansNone) {
  struct Case {
    long max;
    std::string typed, kept;
  };
  const Case cases[] = {
      {0, Repeat('p', 40), Repeat('p', 40)},
      {4, "12345", "1234"},
      {4, "123\U0001F600", "123"},
      {4, "12\U0001F600", "12\U0001F600"},
  };
  for (const auto& c : cases) {
    InputWindow w;
    auto box = KQPsdTextEdit::make(NSMakeRect(0, 0, 200, 32));
    box->setMaxLength(c.max);
    w.add(box);
    // The box wraps the field that edits, so the focus goes to the inner field, while the limit
    // and the value are reached through the box.
    w.window->makeFirstResponder(box->field());
    w.paste(c.typed);
    EXPECT_EQ(box->stringValue(), c.kept) << c.max << " " << c.typed;
    // The inner frame follows from the 200 by 32 box: 5 on the left and 2 on the right leave 193,
    // and 5 at the bottom and top leave 22. The length limit has no part in it.
    EXPECT_EQ(box->field()->frame(), NSMakeRect(5, 5, 193, 22));
  }
}

TEST(TextInputs, NumberFieldTakesOnlyNumbersUpToItsMax) {
  // The three ways a row edits its starting text: paste at the end, paste over the last character,
  // or press Delete at the end. The typed string is unused for a deletion.
  enum Edit { kType, kReplaceLast, kDelete };
  struct Case {
    std::string before;
    Edit edit;
    std::string typed, after;
  };
  // An edit is judged by the text it would produce, and a refused one leaves the old text whole.
  // Pasting "-1" gives nothing rather than a filtered "1". The max itself is allowed, so "10" can
  // become "100". Deleting "1" must be able to leave an empty field, so empty text has to pass as
  // well.
  const Case cases[] = {
      {"", kType, "1", "1"},
      {"1", kType, "0", "10"},
      {"10", kType, "0", "100"},
      {"100", kType, "0", "100"},          // 1000 is above the max
      {"", kType, "-", ""},
      {"", kType, "-1", ""},
      {"", kType, "a", ""},
      {"1", kType, " ", "1"},
      {"12", kReplaceLast, "a", "12"},     // a letter in place of a digit
      {"12", kReplaceLast, "5", "15"},
      {"99", kReplaceLast, "\u0664", "99"},  // an Arabic-Indic digit
      {"100", kDelete, "", "10"},
      {"1", kDelete, "", ""},
  };
  for (const auto& c : cases) {
    InputWindow w;
    auto field = BRNumberField::make(NSMakeRect(0, 0, 100, 24));
    field->setMax(100);
    w.add(field);
    field->setStringValue(c.before);
    w.window->makeFirstResponder(field);
    auto editor = field->currentEditor();
    const unsigned long n = editor->string().length();
    // Replacing the last character needs a non-empty start: the length is unsigned, and n - 1
    // would wrap round for an empty text. The rows that use it start with two digits.
    editor->setSelectedRange(c.edit == kReplaceLast ? NSRange{n - 1, 1} : NSRange{n, 0});
    if (c.edit == kDelete)
      w.key("\x7f");
    else
      w.paste(c.typed);
    EXPECT_EQ(field->stringValue(), c.after) << c.before << " / " << c.typed;
  }
}

TEST(TextInputs, NumberFieldKeepsItsFormatterAndMax) {
  std::vector<std::string> lines;
  // The log callback captures a local vector by reference and stays installed until it is
  // replaced, so it is cleared again before the vector goes out of scope.
  SetUiLogCallback([&](const std::string& line) { lines.push_back(line); });
  auto field = BRNumberField::make();
  // A new field starts at the largest signed 64-bit value, 2^63 - 1, although the max is compared
  // as an unsigned number.
  EXPECT_EQ(field->max(), 9223372036854775807ull);
  const auto own = field->formatter();
  // The number rules live in the formatter, so a foreign one would switch them off. The setter
  // leaves the field's own formatter in place and reports the attempt with one log line.
  field->setFormatter(std::make_shared<NSFormatter>());
  SetUiLogCallback(nullptr);
  EXPECT_EQ(field->formatter(), own);
  EXPECT_EQ(lines, (std::vector<std::string>{"Can't change formatter"}));
  // Setting the max on the field has to reach the formatter that was fetched earlier, which shows
  // that both work with the same object and the limit is not held in the field alone.
  field->setMax(7);
  EXPECT_EQ(std::static_pointer_cast<BRNumberFormatter>(own)->max(), 7u);
  EXPECT_EQ(field->allowedInputSourceLocales(), (std::vector<std::string>{"NSAllRomanInputSourcesLocaleIdentifier"}));
  // A formatter on its own has the same default max. It takes 2^63 - 1, refuses the next number
  // up, and refuses a digit string too long for any 64-bit integer, which must not wrap round to a
  // small value that would pass.
  BRNumberFormatter big;
  EXPECT_TRUE(big.isPartialStringValid(*NSString::from("9223372036854775807"), {}, *NSString::from(""), {}));
  EXPECT_FALSE(big.isPartialStringValid(*NSString::from("9223372036854775808"), {}, *NSString::from(""), {}));
  EXPECT_FALSE(big.isPartialStringValid(*NSString::from("99999999999999999999999"), {}, *NSString::from(""), {}));
}

// One log serves both fields of the test, so the order of reports across the two fields can be
// checked and not just their number.
struct FocusLog : KQXTextFieldDelegate {
  std::vector<std::string> heard;
  bool textFieldDidBecomeFirstResponder(NSView&) override {
    heard.push_back("become");
    return true;
  }
  bool textFieldDidResignFirstResponder(NSView&) override {
    heard.push_back("resign");
    return true;
  }
};

// Overrides only the report of gaining focus and leaves the one for losing it to the base class,
// so a field must cope with a delegate that answers just one of the two.
struct BecomeOnly : KQXTextFieldDelegate {
  int became = 0;
  bool textFieldDidBecomeFirstResponder(NSView&) override { return ++became, true; }
};

TEST(TextInputs, FocusChangesAndTheEndOfEditingReachTheDelegate) {
  InputWindow w;
  auto plain = KQTextField::make(NSMakeRect(0, 0, 100, 24));
  auto secure = KQSecureTextField::make(NSMakeRect(0, 40, 100, 24));
  auto log = std::make_shared<FocusLog>();
  plain->setKq_Delegate(log);
  secure->setKq_Delegate(log);
  w.add(plain);
  w.add(secure);
  // Focus moves from the plain field to the secure one, and then Return ends the editing there.
  // That makes two pairs of reports: become and resign for the plain field, then the same for the
  // secure field. The letter typed in between has to survive the change of focus.
  w.window->makeFirstResponder(plain);
  w.key("a");
  w.window->makeFirstResponder(secure);
  w.key("\r");  // ends editing; the field itself never held the focus
  EXPECT_EQ(log->heard, (std::vector<std::string>{"become", "resign", "become", "resign"}));
  EXPECT_EQ(plain->stringValue(), "a");

  auto partial = std::make_shared<BecomeOnly>();
  plain->setKq_Delegate(partial);
  w.window->makeFirstResponder(plain);
  w.window->makeFirstResponder(nullptr);
  EXPECT_EQ(partial->became, 1);
  // Drops the test's last reference to the delegate. No expectation follows: the two focus changes
  // after it just have to run to their end.
  partial.reset();  // a gone delegate is not told
  w.window->makeFirstResponder(plain);
  w.window->makeFirstResponder(nullptr);
}

// Records the actions it is sent while it is first responder.
struct ActionRecorder : NSView {
  std::vector<std::string> actions;
  // A plain view declines the focus by default, so without this the recorder could not become
  // first responder and would hear no actions.
  bool acceptsFirstResponder() const override { return true; }
  bool performAction(const std::string& action, const Id&) override {
    // Anything but the four editing actions is answered with false, which leaves it unhandled here
    // and keeps it out of the record.
    if (action != "cut:" && action != "copy:" && action != "paste:" && action != "selectAll:") return false;
    actions.push_back(action);
    return true;
  }
};

TEST(TextInputs, CommandShortcutsReachTheFirstResponder) {
  struct Key {
    uint64_t flags;
    const char* chars;
    const char* action;  // nullptr: not handled
  };
  // The Command flag must stand alone: even Caps Lock beside it makes the control decline. A row
  // without an action expects two things, a false return and an empty record, so a shortcut that
  // is declined yet still sent would be caught.
  const Key keys[] = {
      {NSEventModifierFlagCommand, "x", "cut:"},
      {NSEventModifierFlagCommand, "c", "copy:"},
      {NSEventModifierFlagCommand, "v", "paste:"},
      {NSEventModifierFlagCommand, "a", "selectAll:"},
      {NSEventModifierFlagCommand | NSEventModifierFlagCapsLock, "v", nullptr},  // a second modifier
      {NSEventModifierFlagCommand | NSEventModifierFlagShift, "v", nullptr},
      {NSEventModifierFlagControl, "v", nullptr},
      {NSEventModifierFlagCommand, "z", nullptr},
      {0, "v", nullptr},
  };
  InputWindow w;
  std::vector<std::pair<std::string, NSViewRef>> controls = {{"KQTextField", KQTextField::make()},
                                                             {"KQTextView", KQTextView::make()}};
  auto recorder = std::make_shared<ActionRecorder>();
  w.add(recorder);
  // The control gets the key event while the recorder holds the focus. The action must therefore
  // show up at the first responder, not at the control that recognised the shortcut.
  for (auto& [name, control] : controls) {
    w.add(control);
    for (const auto& k : keys) {
      // Focus and record are reset for each key, so one row's action cannot be counted in the
      // next.
      w.window->makeFirstResponder(recorder);
      recorder->actions.clear();
      const auto event = NSEvent::keyEvent(NSEventType::kKeyDown, k.flags, k.chars, k.chars, w.window);
      EXPECT_EQ(control->performKeyEquivalent(*event), k.action != nullptr) << name << " " << k.chars << " " << k.flags;
      EXPECT_EQ(recorder->actions, k.action ? std::vector<std::string>{k.action} : std::vector<std::string>{})
          << name << " " << k.chars;
    }
  }
}

TEST(TextInputs, CommandXWithNothingSelectedStillReachesCut) {
  InputWindow w;
  auto field = KQTextField::make(NSMakeRect(0, 0, 100, 24));
  w.add(field);
  field->setStringValue("keep");
  NSPasteboard::generalPasteboard().setString("clip");
  w.window->makeFirstResponder(field);
  // The caret stands after the four letters of "keep" with nothing selected, so the cut has
  // nothing to take. The shortcut still counts as handled, and neither the text nor the pasteboard
  // may change.
  field->currentEditor()->setSelectedRange({4, 0});
  const auto cut = NSEvent::keyEvent(NSEventType::kKeyDown, NSEventModifierFlagCommand, "x", "x", w.window);
  EXPECT_TRUE(field->performKeyEquivalent(*cut));
  EXPECT_EQ(field->stringValue(), "keep");
  EXPECT_EQ(NSPasteboard::generalPasteboard().stringForType().value_or(""), "clip");
  // Sent through the window, the whole chain takes part.
  w.key("a", NSEventModifierFlagCommand);
  // After Command-A the same shortcut has a selection to work on: "keep" leaves the field and
  // replaces "clip" on the pasteboard.
  w.key("x", NSEventModifierFlagCommand);
  EXPECT_EQ(field->stringValue(), "");
  EXPECT_EQ(NSPasteboard::generalPasteboard().stringForType().value_or(""), "keep");
}

struct ReturnLog : KQTextViewDelegate {
  std::vector<std::string> heard;
  void onEnterKeyPress() override { heard.push_back("enter"); }
  void onShiftAndEnterKeyPress() override { heard.push_back("shift-enter"); }
};

TEST(TextInputs, ChatInputSendsReturnKeysToItsDelegateUnlessComposing) {
  struct Case {
    const char* chars;
    uint64_t flags;
    bool composing;
    const char* heard;  // nullptr: none
    const char* text;
  };
  // The text column shows that a Return reported to the delegate adds no line break: "hi" stays
  // "hi". Caps Lock does not matter here, unlike with the Command shortcuts, so Shift with Caps
  // Lock still counts as Shift. Other keys go into the text as usual and the delegate hears
  // nothing.
  const Case cases[] = {
      {"\r", 0, false, "enter", "hi"},
      {"\x03", 0, false, "enter", "hi"},  // keypad Enter
      {"\r", NSEventModifierFlagShift, false, "shift-enter", "hi"},
      {"\r", NSEventModifierFlagShift | NSEventModifierFlagCapsLock, false, "shift-enter", "hi"},
      {"\r", 0, true, nullptr, "hini"},  // Return takes the composition
      {"x", 0, false, nullptr, "hix"},
  };
  for (const auto& c : cases) {
    InputWindow w;
    auto view = KQTextView::make(NSMakeRect(0, 0, 200, 100));
    auto log = std::make_shared<ReturnLog>();
    view->setTextViewDelegate(log);
    w.add(view);
    w.window->makeFirstResponder(view);
    view->insertText("hi");
    // Marked text is what an input method shows before the user confirms it. It joins the string
    // at once, giving "hini", so the Return has to leave that text as it is, clear the mark and
    // send no report. Otherwise confirming a word would send a half-written message.
    if (c.composing) view->setMarkedText("ni", {2, 0});
    w.key(c.chars, c.flags);
    EXPECT_EQ(log->heard, c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{}) << c.chars;
    EXPECT_EQ(view->string().utf8(), c.text) << c.chars;
    EXPECT_FALSE(view->hasMarkedText());
  }
}

TEST(TextInputs, CellsMoveTheTextAndTheFieldEditor) {
  struct Case {
    const char* name;
    std::shared_ptr<NSTextField> field;
    NSRect editor;
  };
  // The editor's frame comes from the cell. For a 120 by 40 field the KQTextEdit cell moves the
  // origin by 5 and 10 and takes the same off the size, giving 115 by 30. The widget cell uses the
  // full bounds, and the stock cell takes 2 from each side, giving a width of 116.
  const Case cases[] = {
      {"KQTextEdit", KQTextEdit::make(NSMakeRect(0, 0, 120, 40)), NSMakeRect(5, 10, 115, 30)},
      {"KQWidgetTextField", KQWidgetTextField::make(NSMakeRect(0, 0, 120, 40)), NSMakeRect(0, 0, 120, 40)},
      {"NSTextField", NSTextField::make(NSMakeRect(0, 0, 120, 40)), NSMakeRect(2, 0, 116, 40)},
  };
  for (const auto& c : cases) {
    InputWindow w;
    w.add(c.field);
    w.window->makeFirstResponder(c.field);
    // The field editor exists just while the field is being edited, so its frame can be read only
    // after the field has the focus.
    EXPECT_EQ(c.field->currentEditor()->frame(), c.editor) << c.name;
  }
  auto edit = KQTextEdit::make();
  EXPECT_FALSE(edit->cell()->showsFocusRing());
  const auto red = NSColor::colorWithRGBA(1, 0, 0, 1);
  // The border colour is set on the field but kept in its cell, so the test reads it back through
  // the cell.
  edit->setBorderColor(red);
  EXPECT_EQ(std::static_pointer_cast<KQTextEditCell>(edit->cell())->borderColor(), red);
}

TEST(TextInputs, PlaceholdersFollowTheLanguage) {
  testsupport::LanguageFlowDriver driver;
  driver.registerShellObserver();
  // The stored language has to be in place before the language is initialised, since the first
  // placeholders are expected in language 1.
  driver.store.storedLanguageId = 1;
  driver.initLanguage();
  auto search = BLSearchField::make();
  search->setPlaceholderKey("Common_String_Ok");
  auto box = BLTextFieldBoxView::make(NSMakeRect(0, 0, 200, 30));
  // The box is handed the string key through its ordinary placeholder setter, while the search
  // field has a separate setter for it. Both must show the translated text and not the key.
  box->setPlaceholderString("Common_String_Ok");
  EXPECT_EQ(search->placeholderString(), "OK");
  EXPECT_EQ(box->placeholderString(), "OK");
  // Nothing is set again after the pick: the existing controls have to change their placeholders
  // themselves. A failed pick would make the next checks meaningless, so it ends the test.
  ASSERT_TRUE(driver.pickLanguage(2));
  EXPECT_EQ(search->placeholderString(), "确定");
  EXPECT_EQ(box->placeholderString(), "确定");
  // Puts the first language back and takes both controls out of the notification centre, which
  // outlives this test.
  driver.pickLanguage(1);
  NSNotificationCenter::defaultCenter().removeObserver(search.get());
  NSNotificationCenter::defaultCenter().removeObserver(box.get());
}

TEST(TextInputs, SearchFieldTypingIsHookedNotDelegated) {
  // Both callbacks raise one counter, so a single check for zero covers changes and the end of
  // editing.
  struct Delegate : NSTextFieldDelegate {
    int heard = 0;
    void controlTextDidChange(const NSNotification&) override { ++heard; }
    void controlTextDidEndEditing(const NSNotification&) override { ++heard; }
  };
  InputWindow w;
  auto search = BLSearchField::make(NSMakeRect(0, 0, 150, 22));
  auto delegate = std::make_shared<Delegate>();
  search->setDelegate(delegate);
  w.add(search);
  std::vector<std::string> typed;
  // The hook receives the field as its first argument and reads the text when called, so it must
  // run after the letter is in: "r", then "ro".
  bl_delegateForSelector(search, "textDidChange:", [&](const Id& field, const Id&, const Id&, const auto&) {
    typed.push_back(std::static_pointer_cast<NSTextField>(field)->stringValue());
  });
  std::vector<std::string> lines;
  SetUiLogCallback([&](const std::string& line) { lines.push_back(line); });
  w.window->makeFirstResponder(search);
  w.key("r");
  w.key("o");
  // Giving up the focus ends the editing, which must produce the last log line, commit "ro" and
  // release the editor.
  w.window->makeFirstResponder(nullptr);
  SetUiLogCallback(nullptr);
  EXPECT_EQ(typed, (std::vector<std::string>{"r", "ro"}));
  EXPECT_EQ(delegate->heard, 0);
  EXPECT_EQ(search->stringValue(), "ro");
  EXPECT_FALSE(search->currentEditor());
  // The first line ends in a blank because it is written before any letter has gone in. The later
  // lines carry the text as it stands at that moment.
  EXPECT_EQ(lines, (std::vector<std::string>{"textDidBeginEditing ", "textDidChange r", "textDidChange ro",
                                             "textDidEndEditing ro"}));
}

// Once the search ends, the next field the user types into gets the keys and the search
// keeps its text.
TEST(TextInputs, AfterASearchTheNextFieldTakesTheTyping) {
  InputWindow w;
  auto search = BLSearchField::make(NSMakeRect(0, 0, 150, 22));
  auto other = KQTextField::make(NSMakeRect(0, 40, 150, 22));
  w.add(search);
  w.add(other);
  w.window->makeFirstResponder(search);
  w.key("r");
  // In AppKit the fields of a window share one field editor. The editor must be detached from the
  // search before the next letter arrives, or "x" would end up in the search text.
  w.window->makeFirstResponder(other);
  w.key("x");
  w.window->makeFirstResponder(nullptr);
  EXPECT_EQ(search->stringValue(), "r");
  EXPECT_EQ(other->stringValue(), "x");
  EXPECT_FALSE(search->currentEditor());
  w.window->makeFirstResponder(search);  // takes its whole text as the selection
  // With "r" selected as a whole, the new letter replaces it, so the result is "s" and not "rs".
  // The other field, whose editing is over, must not change.
  w.key("s");
  EXPECT_EQ(search->stringValue(), "s");
  w.window->makeFirstResponder(nullptr);
  EXPECT_EQ(other->stringValue(), "x");
}

// A password typed into any of the secure inputs never reaches the pasteboard through the
// Command shortcuts, is not cut away, and is not written to the log.
TEST(TextInputs, SecureInputsKeepTheirTextOffThePasteboardAndTheLog) {
  // Each entry yields two objects: the view to put in the window and the field that takes the
  // focus. They are the same for the plain secure field, while the other two inputs wrap an inner
  // field. The explicit conversions give all three functions the same return type.
  const struct {
    const char* name;
    std::function<std::pair<NSViewRef, std::shared_ptr<NSTextField>>()> make;
  } inputs[] = {
      {"secure text field", [] {
         auto f = KQSecureTextField::make(NSMakeRect(0, 0, 150, 22));
         return std::make_pair(NSViewRef(f), std::shared_ptr<NSTextField>(f));
       }},
      {"password box", [] {
         auto box = KQPsdTextEdit::make(NSMakeRect(0, 0, 150, 30));
         return std::make_pair(NSViewRef(box), std::shared_ptr<NSTextField>(box->field()));
       }},
      {"sign-in field", [] {
         auto field = KQXTextField::initSecureTextFile("login_password", "", [](const std::string&) {});
         return std::make_pair(NSViewRef(field), std::shared_ptr<NSTextField>(field->secureTextField));
       }},
  };
  for (const auto& input : inputs) {
    InputWindow w;
    auto [view, field] = input.make();
    w.add(view);
    std::vector<std::string> lines;
    // Logging is captured from before the focus arrives until after it leaves, so lines written at
    // the beginning and end of editing are searched as well.
    SetUiLogCallback([&](const std::string& line) { lines.push_back(line); });
    w.window->makeFirstResponder(field);
    w.key("p");
    w.key("w");
    // The marker goes onto the pasteboard after the typing and before the first shortcut, so a
    // copy or cut that got through by either route would replace it.
    NSPasteboard::generalPasteboard().setString("before");
    w.key("a", NSEventModifierFlagCommand);
    w.key("c", NSEventModifierFlagCommand);
    w.key("x", NSEventModifierFlagCommand);
    // The Edit menu's items send the same actions to the first responder.
    for (const char* action : {"selectAll:", "copy:", "cut:"}) NSApplication::shared()->sendAction(action, nullptr, nullptr);
    w.window->makeFirstResponder(nullptr);
    SetUiLogCallback(nullptr);
    EXPECT_EQ(NSPasteboard::generalPasteboard().stringForType().value_or("-"), "before") << input.name;
    // The text must still be there after both rounds of select all and cut. A refused copy alone
    // would not show that, since a cut could delete without writing to the pasteboard.
    EXPECT_EQ(field->stringValue(), "pw") << input.name;
    for (const auto& line : lines) EXPECT_EQ(line.find("pw"), std::string::npos) << input.name << ": " << line;
  }
}

TEST(TextInputs, TextBoxPlacesItsFieldInsideTheBorder) {
  auto box = BLTextFieldBoxView::make(NSMakeRect(0, 0, 200, 30));
  // The inner field is placed during layout, so the layout is forced before its frame is read.
  box->layoutSubtreeIfNeeded();
  const NSRect f = box->textField()->frame();
  // Five points stay free on each side of the 200 wide box, leaving 190. The height is left open
  // and just the middle is checked: 15, half of the box's 30.
  EXPECT_EQ(f.origin.x, 5);
  EXPECT_EQ(f.size.width, 190);
  EXPECT_EQ(f.origin.y + f.size.height / 2, 15);
  EXPECT_EQ(box->layer().cornerRadius, 3);
  EXPECT_EQ(box->layer().borderWidth, 1);
  box->setStringValue("v");
  EXPECT_EQ(box->stringValue(), "v");
}

}  // namespace
