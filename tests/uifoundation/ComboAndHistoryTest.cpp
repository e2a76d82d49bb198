// The combo box of the login forms and the icon text field with its history drop-down:
// the combo cell's rectangles and arrow, focus reports and shortcuts, the panel's
// height, picks, deletions, the clear-records row, and the length limit with callBack.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSPasteboard.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/widgets/KQComboBox.h"
#include "ui/foundation/widgets/KQDropDownCell.h"
#include "ui/foundation/widgets/KQXTextField.h"

namespace {

struct ComboFocusLog : KQXTextFieldDelegate {
  std::vector<std::string> heard;
  // The comma records the word and then answers true, so the focus change is reported as accepted.
  bool textFieldDidBecomeFirstResponder(NSView&) override { return heard.push_back("become"), true; }
  bool textFieldDidResignFirstResponder(NSView&) override { return heard.push_back("resign"), true; }
};

struct ComboWindow {
  NSWindowRef window = NSWindow::make(NSMakeRect(0, 0, 400, 400));
  // The window is made key at once, since the tests move the keyboard focus inside it.
  ComboWindow() { window->makeKeyAndOrderFront(); }
  void add(const NSViewRef& view) { window->contentView()->addSubview(view); }
};

TEST(ComboBox, CellPlacesArrowTextAndEditor) {
  auto box = KQComboBox::loadFromInterface(NSMakeRect(0, 0, 222, 42));
  auto cell = box->comboCell();
  ASSERT_TRUE(cell);
  const NSRect frame = box->bounds();
  // The arrow takes 20 points and leaves 1 free at the right: 222 - 20 - 1 = 201. The text runs
  // from 5 to 200, one point short of the arrow, and 9 + 24 + 9 fills the height of 42.
  EXPECT_EQ(cell->arrowRect(frame), NSMakeRect(201, 0, 20, 42));
  EXPECT_EQ(cell->titleRectForBounds(frame), NSMakeRect(5, 9, 195, 24));
  EXPECT_EQ(cell->editingRectForFrame(frame), NSMakeRect(5, 7, 195, 27));
  EXPECT_EQ(cell->color_Border->alpha, 0);  // a clear outline until set
  ComboWindow w;
  w.add(box);
  // Taking the focus brings up the editor, whose frame must be the editing rectangle and not the
  // title rectangle.
  w.window->makeFirstResponder(box);
  EXPECT_EQ(box->currentEditor()->frame(), NSMakeRect(5, 7, 195, 27));
}

TEST(ComboBox, ArrowFollowsTheListOnlyWhileItsOwnDelegateListens) {
  auto box = KQComboBox::loadFromInterface(NSMakeRect(0, 0, 222, 42));
  auto cell = box->comboCell();
  // Both pictures must exist; otherwise the comparisons below could pass with two null pointers.
  ASSERT_TRUE(cell->img_Btn_Normal && cell->img_Btn_Press);
  EXPECT_EQ(cell->arrowImage(), cell->img_Btn_Normal);
  box->popUp();
  EXPECT_EQ(cell->arrowImage(), cell->img_Btn_Press);
  box->dismissPopUp();
  EXPECT_EQ(cell->arrowImage(), cell->img_Btn_Normal);
  // With a foreign delegate the box's own one no longer hears the list open, so the arrow keeps
  // its normal picture.
  auto other = std::make_shared<NSComboBoxDelegate>();
  box->setDelegate(other);
  box->popUp();
  EXPECT_EQ(cell->arrowImage(), cell->img_Btn_Normal);
  box->dismissPopUp();
  // A box built by make has no delegate of its own; loadFromInterface is the path that sets one
  // up.
  auto bare = KQComboBox::make();
  EXPECT_FALSE(bare->delegate_Cmb);
}

TEST(ComboBox, ReportsFocusAndTakesTheEditingShortcuts) {
  ComboWindow w;
  auto box = KQComboBox::loadFromInterface(NSMakeRect(0, 0, 222, 42));
  auto log = std::make_shared<ComboFocusLog>();
  box->setKq_Delegate(log);
  w.add(box);
  w.window->makeFirstResponder(box);
  box->currentEditor()->insertText("nick");
  const auto cmd = [&](const char* c, uint64_t flags) {
    return NSEvent::keyEvent(NSEventType::kKeyDown, flags, c, c, w.window);
  };
  EXPECT_TRUE(box->performKeyEquivalent(*cmd("a", NSEventModifierFlagCommand)));
  // Copy takes the selection left by the Command-A before it, so the order of these calls matters.
  EXPECT_TRUE(box->performKeyEquivalent(*cmd("c", NSEventModifierFlagCommand)));
  EXPECT_EQ(NSPasteboard::generalPasteboard().stringForType().value_or(""), "nick");
  EXPECT_TRUE(box->performKeyEquivalent(*cmd("x", NSEventModifierFlagCommand)));
  EXPECT_EQ(box->stringValue(), "");
  EXPECT_TRUE(box->performKeyEquivalent(*cmd("v", NSEventModifierFlagCommand)));
  EXPECT_EQ(box->stringValue(), "nick");
  // The modifiers must match exactly: with Shift added the key is left unhandled and the text
  // stays as it was.
  EXPECT_FALSE(box->performKeyEquivalent(*cmd("v", NSEventModifierFlagCommand | NSEventModifierFlagShift)));
  EXPECT_EQ(box->stringValue(), "nick");
  w.window->makeFirstResponder(nullptr);
  // One report each way: moving the focus on into the field editor does not count as losing it.
  EXPECT_EQ(log->heard, (std::vector<std::string>{"become", "resign"}));
}

// The shortcuts belong to every combo box of the application, not only to the login
// forms' own, once the login forms' box has been made.
TEST(ComboBox, APlainComboBoxTakesTheEditingShortcutsToo) {
  ComboWindow w;
  (void)KQComboBox::make();
  auto plain = NSComboBox::make(NSMakeRect(0, 0, 222, 42));
  w.add(plain);
  w.window->makeFirstResponder(plain);
  plain->currentEditor()->insertText("room");
  const auto cmd = [&](const char* c) {
    return NSEvent::keyEvent(NSEventType::kKeyDown, NSEventModifierFlagCommand, c, c, w.window);
  };
  // A known text on the pasteboard, so that "room" can only have come from the cut.
  NSPasteboard::generalPasteboard().setString("-");
  EXPECT_TRUE(plain->performKeyEquivalent(*cmd("a")));
  EXPECT_TRUE(plain->performKeyEquivalent(*cmd("x")));
  EXPECT_EQ(NSPasteboard::generalPasteboard().stringForType().value_or(""), "room");
  EXPECT_EQ(plain->stringValue(), "");
  EXPECT_TRUE(plain->performKeyEquivalent(*cmd("v")));
  // The caret stands behind the first paste, so the second one appends.
  EXPECT_TRUE(plain->performKeyEquivalent(*cmd("v")));
  EXPECT_EQ(plain->stringValue(), "roomroom");
}

std::shared_ptr<TagJoinMeetingRecordObj> Record(const std::string& value, const std::string& name) {
  auto r = TagJoinMeetingRecordObj::make();
  r->joinValue->setString(value);
  r->roomName->setString(name);
  return r;
}

// A history field in a key window. The callback captures this, so the object has to stay where it
// was constructed.
struct HistoryField {
  ComboWindow w;
  std::vector<std::string> told;
  std::shared_ptr<KQXTextField> field;
  // The list is shared with the field, so whatever the field deletes is visible here at once.
  KQXTextField::RecordList records = std::make_shared<std::vector<std::shared_ptr<TagJoinMeetingRecordObj>>>();
  explicit HistoryField(int count = 3) {
    field = KQXTextField::initCustomComboBox("login_room", "Common_String_Ok",
                                             [this](const std::string& text) { told.push_back(text); });
    w.add(field);
    // Leaves 300 points below the field, enough for the 148 point panel of four rows.
    field->setFrameOrigin({20, 300});
    for (int i = 0; i < count; ++i) records->push_back(Record("10" + std::to_string(i), "room " + std::to_string(i)));
    field->setRecordList(records);
  }
  double panelHeight() {
    // The panel's height comes from layout, so a pass has to run before it is read.
    w.window->contentView()->layoutSubtreeIfNeeded();
    return field->dropDownView->frame().size.height;
  }
  std::shared_ptr<KQDropDownCell> cellAt(long row) {
    // The true asks the table to make the cell if it has none yet. Another kind of cell gives
    // null.
    return std::dynamic_pointer_cast<KQDropDownCell>(field->tableView->viewAtColumn(0, row, true));
  }
};

TEST(HistoryField, PanelIsThirtySevenPerRowAndShrinksAfterADeletion) {
  HistoryField h;
  std::vector<std::string> deleted;
  // The handler is only told about the deletion; the field itself takes the record out of the
  // list.
  h.field->deleteRecordHandler = [&](const auto& r) { deleted.push_back(r->joinValue->utf8()); };
  EXPECT_FALSE(h.field->dropDownBtn->isHidden());
  h.field->dropDownBtnAction();
  ASSERT_TRUE(h.field->isDropDownOpen());
  EXPECT_EQ(h.field->dropDownView->superview(), h.w.window->contentView());
  // Three records and the clear-records row make four rows: 4 x 37 = 148.
  EXPECT_EQ(h.panelHeight(), 148);
  EXPECT_EQ(h.field->dropDownView->frame().size.width, 264);
  EXPECT_EQ(h.field->scrollView->frame().size, (NSSize{264, 148}));  // the list fills the panel
  EXPECT_EQ(h.field->tableView->numberOfRows(), 4);
  // Type 1 marks the clear-records row, which always follows the last record.
  EXPECT_EQ(h.cellAt(3)->type(), 1u);
  auto second = h.cellAt(1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->roomIDLab->stringValue(), "101");
  EXPECT_EQ(second->titleLab->stringValue(), "room 1");
  second->deleteBtn->sendAction();
  EXPECT_EQ(deleted, (std::vector<std::string>{"101"}));
  EXPECT_EQ(h.records->size(), 2u);
  EXPECT_EQ(h.field->tableView->lastRemovedRows(), (std::vector<long>{1}));
  EXPECT_EQ(h.field->tableView->lastRemovalAnimation(), unsigned(NSTableViewAnimationSlideDown));
  // Three rows are left, 3 x 37 = 111, and the list shrinks along with the panel.
  EXPECT_EQ(h.panelHeight(), 111);
  EXPECT_EQ(h.field->scrollView->frame().size.height, 111);
  // The click on the delete button must not keep the focus; typing goes on in the text field.
  EXPECT_EQ(h.w.window->firstResponder(), h.field->textField->currentEditor());
  h.field->dropDownBtnAction();  // the button closes an open panel
  EXPECT_FALSE(h.field->isDropDownOpen());
}

TEST(HistoryField, PickingARecordTellsCallBackAndClosesEveryTime) {
  HistoryField h;
  for (int round = 0; round < 2; ++round) {
    h.field->dropDownBtnAction();
    h.field->tableView->selectRow(2);
    EXPECT_FALSE(h.field->isDropDownOpen());
    // The selection is cleared after each pick. If it stayed, choosing the same row in the second
    // round would be no change and might go unreported.
    EXPECT_EQ(h.field->tableView->selectedRow(), -1);
  }
  EXPECT_EQ(h.told, (std::vector<std::string>{"102", "102"}));
  EXPECT_EQ(h.field->value(), "");  // the caller's block writes the text
}

TEST(HistoryField, DeletionsWithoutHandlersChangeNoRecords) {
  HistoryField h;
  h.field->dropDownBtnAction();
  // Without a handler a deletion is refused and the panel stays open. The clear-records row also
  // removes nothing, but it does close the panel.
  h.cellAt(0)->deleteBtn->sendAction();
  EXPECT_EQ(h.records->size(), 3u);
  EXPECT_TRUE(h.field->isDropDownOpen());
  h.field->tableView->selectRow(3);  // the clear-records row
  EXPECT_EQ(h.records->size(), 3u);
  EXPECT_FALSE(h.field->isDropDownOpen());
  EXPECT_FALSE(h.field->dropDownBtn->isHidden());
  EXPECT_TRUE(h.told.empty());
}

TEST(HistoryField, ClearingAllAndDeletingTheLastEmptyTheField) {
  {
    HistoryField h;
    // Counts the calls, since clearing three records must be announced once and not per record.
    int cleared = 0;
    h.field->deleteAllRecordHandler = [&] { ++cleared; };
    h.field->setValue("typed");
    h.field->dropDownBtnAction();
    // With three records in rows 0 to 2, row 3 is the clear-records row.
    h.field->tableView->selectRow(3);
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(h.records->empty());
    EXPECT_TRUE(h.field->dropDownBtn->isHidden());
    EXPECT_EQ(h.field->value(), "");
    EXPECT_FALSE(h.field->isDropDownOpen());
  }
  {
    // Deleting the only record has to end exactly as clearing does: typed text gone, drop-down
    // button hidden, panel closed.
    HistoryField h(1);
    // The handler does nothing, yet it must be set, because without one the record would stay.
    h.field->deleteRecordHandler = [](const auto&) {};
    h.field->setValue("typed");
    h.field->dropDownBtnAction();
    h.cellAt(0)->deleteBtn->sendAction();
    EXPECT_TRUE(h.records->empty());
    EXPECT_TRUE(h.field->dropDownBtn->isHidden());
    EXPECT_EQ(h.field->value(), "");
    EXPECT_FALSE(h.field->isDropDownOpen());
  }
  {
    HistoryField h(0);
    EXPECT_TRUE(h.field->dropDownBtn->isHidden());
  }
}

TEST(HistoryField, MaxLengthCutsPastedTextBeforeCallBackHearsIt) {
  struct Case {
    std::string pasted, kept;
  };
  // Length counts UTF-16 units and the emoji takes two. After five digits it would reach seven, so
  // it is dropped whole instead of being split; after four digits it ends exactly at six.
  const Case cases[] = {
      {"12345678", "123456"},
      {"12345\U0001F600", "12345"},
      {"1234\U0001F600", "1234\U0001F600"},
  };
  for (const auto& c : cases) {
    HistoryField h;
    h.field->setTextFieldMaxLength(6);
    h.w.window->makeFirstResponder(h.field->textField);
    NSPasteboard::generalPasteboard().setString(c.pasted);
    // An action without a target goes to the first responder, so the field must have the focus
    // before this call.
    NSApplication::shared()->sendAction("paste:", nullptr, nullptr);
    EXPECT_EQ(h.field->value(), c.kept) << c.pasted;
    // A single call with the shortened text: the callback never sees the full paste.
    EXPECT_EQ(h.told, (std::vector<std::string>{c.kept})) << c.pasted;
  }
}

// Another program's clipboard may hold bytes that are not UTF-8: the field keeps a valid
// text of at most six units and tells callBack exactly that text.
TEST(HistoryField, PastedBytesThatAreNotUtf8StayWithinTheLimit) {
  // The literals are split so that a hex escape does not swallow the digits after it. The last one
  // gives its length, 2 + 1 + 7 = 10, because the NUL would otherwise end it.
  const std::string pasted[] = {
      std::string("\xFF\xFE" "1234567"),          // stray bytes
      std::string("12345\xF0\x9F"),                // a four-byte sequence cut short
      std::string("1\xED\xA0\xBD\xED\xB8\x80" "23456"),  // a surrogate pair written as two sequences
      std::string("12\0" "3456789", 10),           // a NUL inside
  };
  for (const auto& p : pasted) {
    HistoryField h;
    h.field->setTextFieldMaxLength(6);
    h.w.window->makeFirstResponder(h.field->textField);
    NSPasteboard::generalPasteboard().setString(p);
    NSApplication::shared()->sendAction("paste:", nullptr, nullptr);
    const std::string kept = h.field->value();
    // Passing the kept text through NSString and back must change nothing, which would fail if
    // broken bytes had been left in it.
    const auto text = NSString::from(kept);
    EXPECT_LE(text->length(), 6u) << kept;
    EXPECT_EQ(text->utf8(), kept) << "the kept text is valid UTF-8";
    ASSERT_EQ(h.told.size(), 1u);
    EXPECT_EQ(h.told[0], kept);
  }
}

TEST(IconTextField, KindsShowOneInputAndAnswerItsValue) {
  auto secure = KQXTextField::initSecureTextFile("login_password", "Common_String_Ok", nullptr);
  secure->secureTextField->setStringValue("pw");
  // Both inputs exist inside the field, and the value must come from the secure one although the
  // other holds text too.
  secure->textField->setStringValue("hidden");
  EXPECT_EQ(secure->value(), "pw");
  auto combo = KQXTextField::initComboBox("login_nickname", "", {"Ann", "Bo"}, nullptr);
  EXPECT_EQ(combo->indexOfString("Bo"), 1u);
  EXPECT_EQ(combo->indexOfString("Cy"), NSNotFound);
  // The combo box's own lookup must answer a missing name in the same way as the field's.
  EXPECT_EQ(combo->combox->indexOfItemWithObjectValue("Cy"), NSNotFound);
  EXPECT_EQ(combo->combox->numberOfItems(), 2);
  combo->setValue("Ann");
  EXPECT_EQ(combo->value(), "Ann");
  EXPECT_TRUE(combo->dropDownBtn->isHidden());
  auto plain = KQXTextField::initTextFile("login_account", "", nullptr);
  EXPECT_TRUE(plain->dropDownBtn->isHidden());
  EXPECT_EQ(plain->frame(), NSMakeRect(0, 0, 264, 44));
  // All bits set is the largest unsigned long, so by default no text is cut.
  EXPECT_EQ(plain->maxLength, ~0ul);
}

TEST(IconTextField, FocusShowsTheFocusPictureAndBack) {
  ComboWindow w;
  auto field = KQXTextField::initTextFile("login_account", "", nullptr);
  w.add(field);
  ASSERT_TRUE(field->imageView->image());
  EXPECT_EQ(field->imageView->image()->name(), "login_account");
  w.window->makeFirstResponder(field->textField);
  ASSERT_TRUE(field->imageView->image());
  // The focus picture's name is the icon's name with "_focus" added, so each icon needs both
  // pictures.
  EXPECT_EQ(field->imageView->image()->name(), "login_account_focus");
  w.window->makeFirstResponder(nullptr);
  EXPECT_EQ(field->imageView->image()->name(), "login_account");
}

TEST(IconTextField, ComboListClosingReportsTheTextLater) {
  std::vector<std::string> told;
  auto combo = KQXTextField::initComboBox("login_nickname", "", {"Ann", "Bo"},
                                          [&](const std::string& text) { told.push_back(text); });
  combo->combox->popUp();
  combo->combox->selectItemAtIndex(1);
  // The report comes 100 ms after the choice: silent at 99, delivered once with the next
  // millisecond.
  NSRunLoop::advance(99);
  EXPECT_TRUE(told.empty());
  NSRunLoop::advance(1);
  EXPECT_EQ(told, (std::vector<std::string>{"Bo"}));
}

}  // namespace
