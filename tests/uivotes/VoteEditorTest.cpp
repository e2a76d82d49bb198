// The vote editor in the real meeting window: its first question, the rows' structure
// presses and their numbering, the option limits and letters, row heights, the cuts of
// typed texts, the order of its checks, and a click into a field inside a row.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "platform/main_loop.h"
#include "tests/uivotes/VoteWindowTest.h"
#include "ui/dataarea/votes/EditVoteCellView.h"
#include "ui/dataarea/votes/KQEditVoteContentVC.h"
#include "ui/foundation/strings/KQCommonString.h"

namespace votetest {
namespace {

// Fixture that gives each test a fresh meeting window with one new vote open in its editor. Tests
// change the model through Compose or act on the views, then compare the two. Row views are looked
// up by index when needed, because a structure press can move a question to another row.
class VoteEditor : public VoteWindowTest {
 protected:
  void SetUp() override {
    VoteWindowTest::SetUp();
    Enter();
    window->createNewVote();
    // Work that createNewVote has put on the main loop runs here, before the vote items are
    // counted.
    platform::ProcessMainLoop().RunUntilIdle();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use editor without
    // a null check.
    ASSERT_EQ(votes().voteItems.size(), 1u);
    editor = std::dynamic_pointer_cast<KQEditVoteContentVC>(votes().voteItems[0]);
    ASSERT_TRUE(editor);
    // Layout is forced so that rows and frames are in place before a test reads or clicks them.
    editor->view()->layoutSubtreeIfNeeded();
  }

  // The last argument asks the table to make the view if it has none yet. The result is null when
  // the cell is of another type.
  std::shared_ptr<EditVoteCellView> Row(long row) {
    return std::dynamic_pointer_cast<EditVoteCellView>(editor->tableView->viewAtColumn(0, row, true));
  }
  // Reads the letters from the labels on screen, not from the model. The row must exist, since
  // Row's result is used unchecked.
  std::vector<std::string> Letters(long row) {
    std::vector<std::string> letters;
    for (const auto& option : Row(row)->itemListView->itemList) letters.push_back(option->numberLabel->stringValue());
    return letters;
  }
  // Typed into the field: its text, then the change it tells its delegate.
  static void Type(NSTextField& field, NSTextFieldDelegate& delegate, const std::string& text) {
    // As in AppKit, setting the text from code does not count as typing, so the delegate has to be
    // told by hand on the next line.
    field.setStringValue(text);
    delegate.controlTextDidChange(NSNotification("NSControlTextDidChangeNotification", field.shared_from_this(), nullptr));
  }
  // Replaces the whole content of the vote. In each inner list the first text is the question and
  // the rest are its options, so {"q1", "a", "b"} is q1 with two options. An inner list must not
  // be empty, as texts[0] is read unconditionally.
  void Compose(const std::string& topic, const std::string& desc, const std::vector<std::vector<std::string>>& questions) {
    auto& model = *editor->voteInfo;
    model.topic = topic;
    model.desc = desc;
    model.subVoteInfos.clear();
    for (const auto& texts : questions) {
      auto question = std::make_shared<SubVoteInfoModel>();
      question->subTopic = texts[0];
      // Cleared so that the question has exactly the options listed, whatever a new model starts
      // with.
      question->items->clear();
      for (size_t i = 1; i < texts.size(); ++i) {
        auto option = std::make_shared<VoteItemModel>();
        option->content = texts[i];
        question->items->push_back(option);
      }
      model.subVoteInfos.push_back(question);
    }
    // The model was changed behind the table's back, so the rows show it only after a reload. The
    // topic and description go into the model alone; their text fields are not written here.
    editor->tableView->reloadData();
  }

  std::shared_ptr<KQEditVoteContentVC> editor;
};

TEST_F(VoteEditor, ANewEditorShowsOneSingleChoiceQuestionWithTwoOptions) {
  ASSERT_EQ(editor->tableView->numberOfRows(), 1);
  auto row = Row(0);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->numberLabel->stringValue(), "1.");
  EXPECT_EQ(Letters(0), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(row->radioButton->buttonType(), NSButtonType::kRadio);
  EXPECT_EQ(row->radioButton->state(), NSControlStateValueOn);
  EXPECT_EQ(row->mutilSelectionButton->state(), NSControlStateValueOff);
  // The only question cannot be removed, and with two options neither can be deleted.
  EXPECT_FALSE(row->reduceCellButton->isEnabled());
  for (const auto& option : row->itemListView->itemList) EXPECT_TRUE(option->deleteButton->isHidden());
  EXPECT_TRUE(row->addItemButton->isEnabled());
  EXPECT_EQ(row->addCellButton->image(), NSImage::imageNamed("vote_add"));
  EXPECT_EQ(row->reduceCellButton->image(), NSImage::imageNamed("vote_subtract"));
  EXPECT_TRUE(row->addCellButton->image()) << "the artwork exists";
  EXPECT_TRUE(editor->startVoteButton->attributedTitleColor()->isEqual(NSColor::whiteColor().get()));
}

TEST_F(VoteEditor, TheChoiceButtonsAreRadioButtonsWrittenIntoTheQuestion) {
  auto row = Row(0);
  row->mutilSelectionButton->performClick();
  EXPECT_FALSE(editor->voteInfo->subVoteInfos[0]->isRadio);
  EXPECT_EQ(row->radioButton->state(), NSControlStateValueOff);
  EXPECT_EQ(row->mutilSelectionButton->state(), NSControlStateValueOn);
  // Pressing the choice that is already on must leave it on; only pressing the other one switches
  // it off.
  row->mutilSelectionButton->performClick();
  EXPECT_EQ(row->mutilSelectionButton->state(), NSControlStateValueOn) << "a radio button never turns itself off";
  row->radioButton->performClick();
  EXPECT_TRUE(editor->voteInfo->subVoteInfos[0]->isRadio);
  EXPECT_EQ(row->mutilSelectionButton->state(), NSControlStateValueOff);
}

TEST_F(VoteEditor, AddQuestionInsertsAfterItsRowAndRenumbers) {
  Compose("t", "d", {{"q1", "a", "b"}, {"q2", "a", "b"}});
  // The new question goes to index 1, right after the pressed row, with an empty text, and q2
  // moves to index 2.
  Row(0)->addCellButton->performClick();
  ASSERT_EQ(editor->voteInfo->subVoteInfos.size(), 3u);
  EXPECT_EQ(editor->voteInfo->subVoteInfos[0]->subTopic, "q1");
  EXPECT_EQ(editor->voteInfo->subVoteInfos[1]->subTopic, "");
  EXPECT_EQ(editor->voteInfo->subVoteInfos[2]->subTopic, "q2");
  for (long r = 0; r < 3; ++r) {
    EXPECT_EQ(Row(r)->numberLabel->stringValue(), std::to_string(r + 1) + ".");
    EXPECT_TRUE(Row(r)->reduceCellButton->isEnabled()) << r;
  }
  EXPECT_EQ(Row(2)->titleTextField->stringValue(), "q2");
  Row(2)->addCellButton->performClick();
  EXPECT_EQ(editor->voteInfo->subVoteInfos.size(), 4u) << "after the last, appended";
  // The questions are now q1, blank, q2, blank. Removing index 1 brings q2 up into its place.
  Row(1)->reduceCellButton->performClick();
  ASSERT_EQ(editor->voteInfo->subVoteInfos.size(), 3u);
  EXPECT_EQ(editor->voteInfo->subVoteInfos[1]->subTopic, "q2");
}

TEST_F(VoteEditor, OptionRemovesShowFromThreeAndTwentyOptionsStopAddingLetteredAToT) {
  auto row = Row(0);
  auto firstOption = row->itemListView->itemList[0];
  row->addItemButton->performClick();
  EXPECT_EQ(Row(0), row) << "the reload reuses the question row";
  EXPECT_EQ(Row(0)->itemListView->itemList[0], firstOption) << "and its option rows, adding at the end";
  row = Row(0);
  EXPECT_EQ(Letters(0), (std::vector<std::string>{"A", "B", "C"}));
  for (const auto& option : row->itemListView->itemList) EXPECT_FALSE(option->deleteButton->isHidden());
  // Deleting C brings the count back to two, so the delete buttons must hide again.
  row->itemListView->itemList[2]->deleteButton->performClick();
  row = Row(0);
  for (const auto& option : row->itemListView->itemList) EXPECT_TRUE(option->deleteButton->isHidden());
  while (editor->voteInfo->subVoteInfos[0]->items->size() < 20) Row(0)->addItemButton->performClick();
  row = Row(0);
  EXPECT_FALSE(row->addItemButton->isEnabled());
  std::vector<std::string> all;
  // A to T is twenty letters, one for each option at the limit.
  for (char c = 'A'; c <= 'T'; ++c) all.emplace_back(1, c);
  EXPECT_EQ(Letters(0), all);
  // Calls the editor directly, past the disabled button, to show that the limit does not rest on
  // the button alone.
  editor->editVoteCellAddItem(*row);
  EXPECT_EQ(editor->voteInfo->subVoteInfos[0]->items->size(), 20u) << "the editor adds no 21st either";
}

TEST_F(VoteEditor, RowHeightsAndTheRemovedOptionsIndex) {
  // The smallest count, the first above it and the largest. Two options give a row of 92 + 80 =
  // 172 and a stack of 170, so the row is always 2 taller than its stack.
  for (size_t n : {2, 3, 20}) {
    std::vector<std::string> texts{"q"};
    for (size_t i = 0; i < n; ++i) texts.push_back(std::string(1, char('a' + i)));
    Compose("t", "d", {texts});
    EXPECT_EQ(editor->tableViewHeightOfRow(*editor->tableView, 0), 92 + 40.0 * double(n)) << n;
    EXPECT_EQ(EditVoteCellView::StackHeight(n), 90 + 40.0 * double(n));
  }
  // Row 1 is past the only question, and its height is 0 instead of an out-of-range read.
  EXPECT_EQ(editor->tableViewHeightOfRow(*editor->tableView, 1), 0);
  Compose("t", "d", {{"q", "a", "b", "c", "d"}});
  // A middle option is deleted, so removing the last one or the wrong neighbour would show in the
  // remaining texts.
  Row(0)->itemListView->itemList[1]->deleteButton->performClick();
  std::vector<std::string> left;
  for (const auto& option : *editor->voteInfo->subVoteInfos[0]->items) left.push_back(option->content);
  EXPECT_EQ(left, (std::vector<std::string>{"a", "c", "d"}));
}

TEST_F(VoteEditor, TypedTextsKeepOneHundredUnitsAndNeverHalfACharacter) {
  const std::string ascii(101, 'x');
  Type(*editor->themeTextField, *editor, ascii);
  EXPECT_EQ(editor->themeTextField->stringValue(), std::string(100, 'x'));
  EXPECT_EQ(editor->voteInfo->topic, std::string(100, 'x'));
  // An emoji is two units: at units 99 and 100 it would be cut in half.
  const std::string emoji = std::string(99, 'y') + "\xF0\x9F\x98\x80" + "z";
  Type(*editor->descriptionTextField, *editor, emoji);
  // The emoji is dropped whole, leaving 99 units rather than 100, and the z after it does not move
  // up to fill the gap.
  EXPECT_EQ(editor->voteInfo->desc, std::string(99, 'y'));
  EXPECT_EQ(editor->descriptionTextField->stringValue(), std::string(99, 'y'));
  auto row = Row(0);
  // Here the row is the delegate, and below it the option is; both must cut the text and carry it
  // into the model.
  Type(*row->titleTextField, *row, emoji);
  EXPECT_EQ(editor->voteInfo->subVoteInfos[0]->subTopic, std::string(99, 'y'));
  auto option = row->itemListView->itemList[0];
  Type(*option->itemTextField, *option, ascii);
  EXPECT_EQ((*editor->voteInfo->subVoteInfos[0]->items)[0]->content, std::string(100, 'x'));
  EXPECT_EQ(option->itemTextField->stringValue(), std::string(100, 'x'));
}

TEST_F(VoteEditor, ChecksRunInOrderAndShowTheFirstBlankAsASheet) {
  // Each case names the text key of the first check that should fail. Where two texts are blank,
  // the order decides: question 1's options come before question 2's text.
  struct Case {
    const char* what;
    std::string topic, desc;
    std::vector<std::vector<std::string>> questions;
    const char* key;
  } cases[] = {
      {"spaces-only title", "   ", "d", {{"q", "a", "b"}}, "TopicEmptyHint"},
      {"empty description", "t", "", {{"q", "a", "b"}}, "DescEmptyHint"},
      {"new lines only", "t", "\n \t", {{"q", "a", "b"}}, "DescEmptyHint"},
      {"a blank question", "t", "d", {{"", "a", "b"}}, "SubTopicEmptyHint"},
      {"question 1's option before question 2's text", "t", "d", {{"q1", "a", " "}, {"", "a", "b"}}, "ItemEmptyHint"},
      {"question 2's text", "t", "d", {{"q1", "a", "b"}, {"", "a", "b"}}, "SubTopicEmptyHint"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Compose(c.topic, c.desc, c.questions);
    EXPECT_EQ(editor->validationFailureKey(), c.key);
    editor->startVoteButton->performClick();
    ASSERT_TRUE(editor->hintAlert);
    EXPECT_EQ(editor->hintAlert->messageText(), Text(c.key));
    EXPECT_TRUE(editor->hintAlert->isSheetRunning());
    EXPECT_FALSE(editor->selectUserWnd->isVisible()) << "the voter window stays closed";
    // The sheet is dismissed and the loop drained so that the next case starts without the
    // previous hint.
    editor->hintAlert->buttons()[0]->performClick();
    platform::ProcessMainLoop().RunUntilIdle();
  }
  Compose("t", "d", {{"q1", "a", "b"}});
  EXPECT_EQ(editor->validationFailureKey(), "");
}

TEST_F(VoteEditor, AClickIntoAnOptionFieldInsideTheTableEditsAtOnce) {
  auto option = Row(0)->itemListView->itemList[1];
  auto field = option->itemTextField;
  auto win = field->window();
  ASSERT_TRUE(win);
  const NSRect bounds = field->bounds();
  // Converting to a null view gives window coordinates, which mouse events carry. The point is the
  // middle of the field.
  const NSPoint at = field->convertPointToView({bounds.size.width / 2, bounds.size.height / 2}, nullptr);
  // The events go through the application, so the click has to find its way through the table to
  // the field.
  NSApplication::shared()->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, at, 0, 1, win));
  NSApplication::shared()->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, at, 0, 1, win));
  EXPECT_TRUE(field->currentEditor()) << "the field is being edited";
  EXPECT_EQ(editor->tableView->selectedRow(), -1) << "no row is selected";
  // A structural press ends that editing: the reused rows show other options.
  Row(0)->addItemButton->performClick();
  // The first responder may be something other than a view; the cast then gives null, which also
  // passes. A view must lie outside the table.
  auto responder = std::dynamic_pointer_cast<NSView>(win->firstResponder());
  EXPECT_FALSE(responder && responder->isDescendantOf(editor->tableView.get()));
  for (const auto& row : Row(0)->itemListView->itemList) EXPECT_FALSE(row->itemTextField->currentEditor());
}

TEST_F(VoteEditor, TheStartButtonsTitleIsWhiteAgainAfterALanguageChange) {
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  platform::ProcessMainLoop().RunUntilIdle();
  // Called directly as well, so the checks below do not depend on the notification reaching the
  // editor.
  editor->languageChanged();
  EXPECT_EQ(editor->startVoteButton->title(), Text("StartVoting"));
  EXPECT_TRUE(editor->startVoteButton->attributedTitleColor()->isEqual(NSColor::whiteColor().get()));
}

}  // namespace
}  // namespace votetest
