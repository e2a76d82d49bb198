/*
 * Creates votes in the editor, starts them with a stored choice of voters, and answers, stops,
 * exports or closes the ballot of the selected tab. Starting a vote opens windows that run
 * modally, so the work inside them is posted to the run loop before the press that blocks. The
 * voter choice is set by commands of its own and read when a start reaches the voter window.
 * Commands that may change a ballot end by printing each ballot whose line differs from the one
 * last printed.
 */
#include "tools/meetingui/VoteCommands.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "tools/common/PrintLine.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/dataarea/base/KQTabBarItemButton.h"
#include "ui/dataarea/base/KQViewMeetingDataTabBarCtrl.h"
#include "ui/dataarea/base/KQWidgetButtonArrayBar.h"
#include "ui/dataarea/votes/KQEditVoteContentVC.h"
#include "ui/dataarea/votes/KQReceiveVoteVC.h"
#include "ui/dataarea/votes/MultipleVoteManage.h"
#include "ui/foundation/models/VoteObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace meetingui {
namespace {

using tools::PrintLine;

// What the next start chooses in the voter window.
struct VoterChoice {
  // When true, the selection is left as the voter window presents it, and the list of users is not
  // consulted.
  bool all = true;
  // User ids, in which 0 stands for the local user; the real id is looked up only when the vote
  // starts.
  std::vector<uint64_t> users;
  // Kept as typed, since it goes unchanged into the window's time field, which judges it there.
  std::string dura = "15";
  // The wanted state of the window's rememberUserNameButton.
  bool named = false;
};
// One choice for the whole run of the tool. A start does not reset it, so it holds for later votes
// until a command changes it.
VoterChoice& Choice() {
  static VoterChoice choice;
  return choice;
}

// The pointer is borrowed from the data area and must not be kept beyond the command. Null when
// there is no data area.
MultipleVoteManage* Votes(KQWndMainFrameCtrl& ctrl) {
  auto area = std::dynamic_pointer_cast<KQViewMeetingDataAreaCtrl>(ctrl.viewCtrl_MeetingDataArea);
  return area ? area->multipleVoteManage().get() : nullptr;
}

// Searches from the end of the vote list, so with several editors open the one added last is used;
// ballots in between are skipped.
std::shared_ptr<KQEditVoteContentVC> NewestEditor(KQWndMainFrameCtrl& ctrl) {
  auto* votes = Votes(ctrl);
  if (!votes) return nullptr;
  for (auto it = votes->voteItems.rbegin(); it != votes->voteItems.rend(); ++it)
    if (auto editor = std::dynamic_pointer_cast<KQEditVoteContentVC>(*it)) return editor;
  return nullptr;
}

// Setting a field's text from code does not notify its delegate, so the delegate is called by hand
// as typing would do. It may alter the text, which is why callers print what the field holds
// afterwards and not what was passed in.
void Type(NSTextField& field, NSTextFieldDelegate& delegate, const std::string& text) {
  field.setStringValue(text);
  delegate.controlTextDidChange(NSNotification("NSControlTextDidChangeNotification", field.shared_from_this(), nullptr));
}

// The key whose text the message is; the message itself when no key has it.
std::string KeyOf(const std::string& message) {
  for (const char* key : {"TopicEmptyHint", "DescEmptyHint", "SubTopicEmptyHint", "ItemEmptyHint", "OnlySpeakerCanVote",
                          "TimeLimitHint"}) {
    // Comparing with the localised text gives output that does not depend on the language. A key
    // without text is passed over.
    auto text = KQCommonString::getCommonStringByKey(key);
    if (text && text->utf8() == message) return key;
  }
  return message;
}

// The last argument has the table make the cell when it does not exist yet, so rows scrolled out
// of sight can be reached too.
std::shared_ptr<EditVoteCellView> Row(KQEditVoteContentVC& editor, long row) {
  return std::dynamic_pointer_cast<EditVoteCellView>(editor.tableView->viewAtColumn(0, row, true));
}

// Question n (from 1), added after the last as needed; nil when n is not positive.
std::shared_ptr<EditVoteCellView> Question(KQEditVoteContentVC& editor, long n) {
  // The upper bound keeps a mistyped number from adding questions without end.
  if (n < 1 || n > 200) return nullptr;
  // Each pass presses the add button of the row that is last at that moment, so the row is fetched
  // anew every time. With two questions and n = 4 the button is pressed twice.
  while (editor.tableView->numberOfRows() < n) {
    auto last = Row(editor, editor.tableView->numberOfRows() - 1);
    if (!last) return nullptr;
    last->addCellButton->performClick();
  }
  return Row(editor, n - 1);
}

// Chooses the voters of the open list as told, then presses OK; a refusal's hint is
// read, closed and the window cancelled.
void ChooseAndConfirm(const std::weak_ptr<KQEditVoteContentVC>& weak, std::string* hint) {
  // Runs inside the voter window's modal run. The editor is looked up weakly and the list may be
  // null, in which case nothing is chosen or pressed.
  auto editor = weak.lock();
  auto list = editor ? editor->userListVC : nullptr;
  if (!list) return;
  const VoterChoice& choice = Choice();
  uint64_t local = 0;
  // Needed to resolve "me". It stays 0 when the conference data is not there.
  if (auto* data = ConfDataContainerAdaptor::getInstance(); data && data->userMgr) local = data->userMgr->getLocalUserID();
  if (!choice.all) {
    // Clears the whole selection first, because the row buttons toggle: pressing a row that was
    // still selected would take that voter out.
    if (list->selectAllButton->state() == NSControlStateValueOn) list->selectAllButton->performClick();
    for (long row = 0; row < static_cast<long>(list->userList.size()); ++row) {
      bool wanted = false;
      // Gathers the answer over all wanted ids before anything is pressed, so a user named twice,
      // say by "me" and by number, is still pressed just once and stays selected.
      for (uint64_t id : choice.users) wanted = wanted || id == list->userList[size_t(row)]->userID || (id == 0 && list->userList[size_t(row)]->userID == local);
      auto cell = std::dynamic_pointer_cast<VoteUserListCell>(list->allUserTableView->viewAtColumn(0, row, true));
      if (wanted && cell) cell->selectorButton->performClick();
    }
  }
  list->timeTextField->setStringValue(choice.dura);
  // Compares the button's state with the wish and presses only when they differ, since a press
  // flips it.
  if ((list->rememberUserNameButton->state() == NSControlStateValueOn) != choice.named)
    list->rememberUserNameButton->performClick();
  // A refused choice runs the hint modally: read and close it from inside that run.
  std::weak_ptr<KQVoteUserListVC> weakList = list;
  NSRunLoop::post([weakList, hint] {
    auto open = weakList.lock();
    if (!open || !open->hintWindow->isVisible()) return;
    *hint = KeyOf(open->hintLabel->stringValue());
    open->hintOkButton->performClick();
  });
  // The task above has to be queued before this press: when a hint opens, the press does not
  // return until the hint is closed, and only that task closes it.
  list->okButton->performClick();
  // A refusal leaves the voter window open, so it is cancelled here to let the outer modal run
  // end. Without a hint the choice was accepted and nothing remains to be done.
  if (!hint->empty()) {
    if (auto still = weakList.lock()) still->cancelButton->performClick();
  }
}

void Start(KQWndMainFrameCtrl& ctrl, const std::shared_ptr<KQEditVoteContentVC>& editor) {
  // Read before the press, because a started vote is looked up under the same id once its editor
  // has given way to a ballot.
  const uint64_t id = editor->int_UserData;
  // Remembered so that an alert left from an earlier attempt is not taken for a new refusal.
  auto alertBefore = editor->hintAlert;
  std::string hint;
  std::weak_ptr<KQEditVoteContentVC> weak = editor;
  // Runs inside the voter window's modal run, which the press starts.
  NSRunLoop::post([weak, &hint] { ChooseAndConfirm(weak, &hint); });
  editor->startVoteButton->performClick();
  // Runs what is still queued. When the editor refuses at once, no modal run has taken the posted
  // task, and that task refers to a local string of this function, so it must be finished before
  // the return.
  NSRunLoop::runUntilIdle();
  // A different alert object means that the editor refused the content before any voter window
  // opened. Its first button is pressed so that it does not stay in the way of the next command.
  if (editor->hintAlert != alertBefore && editor->hintAlert) {
    PrintLine("vote hint %s", KeyOf(editor->hintAlert->messageText()).c_str());
    editor->hintAlert->buttons().at(0)->performClick();
    return;
  }
  if (!hint.empty()) return PrintLine("vote hint %s", hint.c_str());
  auto* votes = Votes(ctrl);
  // Success is judged by the result: the item under this id must now be a ballot. An editor still
  // found there means that the vote did not start.
  if (votes && std::dynamic_pointer_cast<KQReceiveVoteVC>(votes->findItemCtrl(id)))
    return PrintLine("vote started %llu", static_cast<unsigned long long>(id));
  PrintLine("FAIL vote start: vote %llu did not start", static_cast<unsigned long long>(id));
}

// Accepts a name that can serve as one path component: not empty, no slash and no NUL. The length
// 2 is needed for the NUL to be among the characters searched for.
bool SafeName(const std::string& name) { return !name.empty() && name.find_first_of(std::string("/\0", 2)) == std::string::npos; }

// Presses start only to bring up the voter window, and the posted task takes its picture and
// cancels it, so no vote begins.
void Voters(const std::shared_ptr<KQEditVoteContentVC>& editor, const std::string& path) {
  // Stays false when the window never opened or the picture failed, and both cases end in the FAIL
  // line. The posted task writes to it by reference, so the run loop is drained before this
  // function returns.
  bool written = false;
  std::weak_ptr<KQEditVoteContentVC> weak = editor;
  NSRunLoop::post([weak, path, &written] {
    auto open = weak.lock();
    if (!open || !open->userListVC) return;
    open->selectUserWnd->displayIfNeeded();
    written = Renderer::writePNG(*open->selectUserWnd, path);
    open->userListVC->cancelButton->performClick();
  });
  editor->startVoteButton->performClick();
  NSRunLoop::runUntilIdle();
  // An alert running as a sheet shows that the editor refused the content; it is told and closed
  // instead of a picture.
  if (editor->hintAlert && editor->hintAlert->isSheetRunning()) {
    PrintLine("vote hint %s", KeyOf(editor->hintAlert->messageText()).c_str());
    editor->hintAlert->buttons().at(0)->performClick();
    return;
  }
  PrintLine(written ? "png %s" : "FAIL png %s", path.c_str());
}


// The ballot of the data area's selected tab.
std::shared_ptr<KQReceiveVoteVC> SelectedBallot(KQWndMainFrameCtrl& ctrl) {
  auto area = std::dynamic_pointer_cast<KQViewMeetingDataAreaCtrl>(ctrl.viewCtrl_MeetingDataArea);
  if (!area || !area->tabBar()) return nullptr;
  auto item = area->tabBar()->buttonArrayBar()->selectedItem();
  return item ? std::dynamic_pointer_cast<KQReceiveVoteVC>(area->itemCtrl(item->itemID())) : nullptr;
}

std::string BallotLine(const KQReceiveVoteVC& ballot) {
  // A ballot may have no vote data yet; its counts then print as 0.
  const auto& info = ballot.voteInfo();
  // Large enough for the fixed words and four numbers of twenty characters each, about 110 in all.
  char line[160];
  std::snprintf(line, sizeof line, "ballot %llu state %lld voted %lld gaveup %lld",
                static_cast<unsigned long long>(ballot.int_UserData), static_cast<long long>(ballot.type()),
                static_cast<long long>(info ? info->votedUserCount : 0),
                static_cast<long long>(info ? info->giveUpUserCount : 0));
  return line;
}

// What the last look printed per ballot.
std::map<uint64_t, std::string>& Printed() {
  static std::map<uint64_t, std::string> printed;
  return printed;
}

// Option K of "Q:K,K": a number from 1 or a letter A to T; -1 when neither.
long OptionIndex(const std::string& word) {
  // "A" gives 0, "C" gives 2 and "3" also gives 2. A small letter, "0", "21" and "2x" all give -1.
  if (word.size() == 1 && word[0] >= 'A' && word[0] <= 'T') return word[0] - 'A';
  char* end = nullptr;
  const long n = std::strtol(word.c_str(), &end, 10);
  return end && *end == '\0' && n >= 1 && n <= 20 ? n - 1 : -1;
}

void Answer(KQWndMainFrameCtrl& ctrl, const std::string& rest) {
  auto ballot = SelectedBallot(ctrl);
  if (!ballot) return PrintLine("FAIL answer: the selected tab is no ballot");
  // The hidden vote button is the sign that this ballot cannot be answered by the local user, or
  // not any more.
  if (ballot->voteButton->isHidden()) return PrintLine("FAIL answer: ballot %llu takes no answer", static_cast<unsigned long long>(ballot->int_UserData));
  std::istringstream words(rest);
  // "1:A,C 2:3" marks the first and third options of question 1 and the third of question 2. An
  // error ends the command before anything is sent, but marks already set stay in the ballot.
  for (std::string word; words >> word;) {
    const size_t colon = word.find(':');
    // A word without a colon becomes question 0, which the check below refuses.
    const long question = colon == std::string::npos ? 0 : std::strtol(word.substr(0, colon).c_str(), nullptr, 10);
    auto row = std::dynamic_pointer_cast<VoteQuestionCell>(ballot->tableView->viewAtColumn(0, question - 1, true));
    if (question < 1 || !row) return PrintLine("FAIL answer: no question in %s", word.c_str());
    std::istringstream options(word.substr(colon + 1));
    for (std::string option; std::getline(options, option, ',');) {
      const long index = OptionIndex(option);
      if (index < 0 || static_cast<size_t>(index) >= row->itemList.size())
        return PrintLine("FAIL answer: question %ld has no option %s", question, option.c_str());
      // A mark already set stays: the press would take a multiple choice away.
      if (row->itemList[size_t(index)]->selectedButton->state() != NSControlStateValueOn)
        row->itemList[size_t(index)]->selectedButton->performClick();
      // A press may make the table rebuild its cells, so the row is fetched again before the next
      // option is looked up in it.
      row = std::dynamic_pointer_cast<VoteQuestionCell>(ballot->tableView->viewAtColumn(0, question - 1, true));
    }
  }
  // The button's enabled state tells whether the ballot holds enough to be sent, so the ballot's
  // own rule decides and not a count kept here.
  if (!ballot->voteButton->isEnabled()) return PrintLine("FAIL answer: nothing chosen");
  ballot->voteButton->performClick();
  PrintLine("answer sent %llu", static_cast<unsigned long long>(ballot->int_UserData));
}

// `picture`, when not empty, is where the export window's picture goes before it is cancelled.
void BallotCommand(KQWndMainFrameCtrl& ctrl, const std::string& what, const std::string& picture = {}) {
  auto ballot = SelectedBallot(ctrl);
  if (!ballot) return PrintLine("FAIL vote %s: the selected tab is no ballot", what.c_str());
  // Taken at the start because the line for a close is printed after the tab has gone.
  const auto id = static_cast<unsigned long long>(ballot->int_UserData);
  if (what == "close") {
    auto item = ballot->item();
    if (!item) return PrintLine("FAIL vote close: ballot %llu has no tab", id);
    item->closedAction();
    // Lets the work that the close has queued finish before the result is told.
    NSRunLoop::runUntilIdle();
    return PrintLine("vote close %llu", id);
  }
  if (ballot->resultButton->isHidden()) return PrintLine("FAIL vote %s: ballot %llu is not the local user's", what.c_str(), id);
  // The one result button stops a running vote and exports an ended one, so the state is checked
  // against the verb before the press. Otherwise "export" on a running ballot would end it.
  const bool ended = ballot->type() == KQReceiveVoteVC::kStateEnded;
  if (what == "stop") {
    if (ended) return PrintLine("FAIL vote stop: ballot %llu has ended", id);
    ballot->resultButton->performClick();
    return PrintLine("vote stop %llu", id);
  }
  if (!ended) return PrintLine("FAIL vote export: ballot %llu has not ended", id);
  // Compared after the press, so that only an alert raised by this export is reported.
  const auto alertBefore = ballot->alert;
  const std::string before = ballot->exportedFile();
  ballot->resultButton->performClick();
  if (ballot->alert != alertBefore && ballot->alert) {
    PrintLine("vote alert %s", ballot->alert->messageText().c_str());
    ballot->alert->buttons().at(0)->performClick();
    return;
  }
  // The export window is answered at once: nothing is opened from a tool.
  if (ballot->saveCompleteWindow->isVisible()) {
    // The picture has to be taken before the cancel button closes the window.
    if (!picture.empty()) {
      ballot->saveCompleteWindow->displayIfNeeded();
      PrintLine(Renderer::writePNG(*ballot->saveCompleteWindow, picture) ? "png %s" : "FAIL png %s", picture.c_str());
    }
    ballot->cancelButton->performClick();
  } else if (!picture.empty()) {
    PrintLine("FAIL png %s: the export window was open already", picture.c_str());
  }
  PrintLine("export %s", ballot->exportedFile().c_str());
}

}  // namespace

void WatchBallots() {
  if (!KQWndMainFrameCtrl::bExistInstance()) return;
  auto* votes = Votes(*KQWndMainFrameCtrl::instance());
  if (!votes) return;
  for (const auto& ctrl : votes->voteItems) {
    auto ballot = std::dynamic_pointer_cast<KQReceiveVoteVC>(ctrl);
    if (!ballot) continue;
    const std::string line = BallotLine(*ballot);
    // The reference goes into the map, and a ballot seen for the first time gets an empty string
    // there. That differs from any ballot line, so a new ballot always prints once.
    std::string& printed = Printed()[ballot->int_UserData];
    if (printed != line) PrintLine("%s", line.c_str());
    printed = line;
  }
}

bool VoteCommand(const std::string& verb, const std::string& rest, const std::string& pngDir) {
  if (verb != "vote" && verb != "answer" && verb != "abstain") return false;
  if (!KQWndMainFrameCtrl::bExistInstance() || !KQWndMainFrameCtrl::instance()->isWindowLoaded())
    return PrintLine("FAIL %s: no meeting window", verb.c_str()), true;
  auto ctrl = KQWndMainFrameCtrl::instance();
  // The comma chain answers, then prints the ballots that changed, then yields true; the order
  // puts the command's own line first.
  if (verb == "answer") return Answer(*ctrl, rest), WatchBallots(), true;
  if (verb == "abstain") {
    auto ballot = SelectedBallot(*ctrl);
    if (!ballot || ballot->discardButton->isHidden()) return PrintLine("FAIL abstain: no ballot that takes one"), true;
    ballot->discardButton->performClick();
    PrintLine("abstain sent %llu", static_cast<unsigned long long>(ballot->int_UserData));
    return WatchBallots(), true;
  }
  std::istringstream words(rest);
  std::string what;
  words >> what;
  std::string tail;
  // The rest of the line is taken whole after the leading blanks, so titles and other texts may
  // contain spaces.
  std::getline(words >> std::ws, tail);
  if (what.empty()) {
    // The alert is compared by identity, as in Start, so that an old one does not count as an
    // error of this call.
    auto before = ctrl->voteAlert;
    ctrl->createVote();
    if (ctrl->voteAlert != before && ctrl->voteAlert) return PrintLine("vote error %s", ctrl->voteAlert->messageText().c_str()), true;
    auto editor = NewestEditor(*ctrl);
    if (!editor) return PrintLine("FAIL vote: no editor opened"), true;
    return PrintLine("vote editor %llu", static_cast<unsigned long long>(editor->int_UserData)), true;
  }
  if (what == "users") {
    VoterChoice& choice = Choice();
    choice.users.clear();
    // Only the exact word "all" selects everyone. Otherwise the list is split at commas: "me,1002"
    // is stored as 0 and 1002.
    choice.all = tail == "all";
    std::istringstream ids(tail);
    for (std::string id; !choice.all && std::getline(ids, id, ',');) choice.users.push_back(id == "me" ? 0 : std::strtoull(id.c_str(), nullptr, 10));
    return PrintLine("vote users %s", tail.c_str()), true;
  }
  if (what == "dura") return Choice().dura = tail, PrintLine("vote dura %s", tail.c_str()), true;
  if (what == "named") return Choice().named = tail == "1", PrintLine("vote named %d", Choice().named ? 1 : 0), true;
  if (what == "png") {
    if (pngDir.empty() || !SafeName(tail)) return PrintLine("FAIL vote png takes a file name and needs --png-dir"), true;
    auto window = ctrl->window();
    window->displayIfNeeded();
    const std::string path = pngDir + "/" + tail + ".png";
    return PrintLine(Renderer::writePNG(*window, path) ? "png %s" : "FAIL png %s", path.c_str()), true;
  }
  // Only an export with a name takes this branch, because it needs the picture directory; a bare
  // "export" goes on to the next line and works without one.
  if (what == "export" && !tail.empty()) {
    if (pngDir.empty() || !SafeName(tail)) return PrintLine("FAIL vote export NAME needs a file name and --png-dir"), true;
    return BallotCommand(*ctrl, what, pngDir + "/" + tail + ".png"), WatchBallots(), true;
  }
  if (what == "stop" || what == "export" || what == "close") return BallotCommand(*ctrl, what), WatchBallots(), true;
  auto editor = NewestEditor(*ctrl);
  if (!editor) return PrintLine("FAIL vote %s: no editor is open", what.c_str()), true;
  // In AppKit a view controller makes its view on first request, so this call makes sure that the
  // fields exist before they are used below.
  editor->view();
  if (what == "title" || what == "desc") {
    auto field = what == "title" ? editor->themeTextField : editor->descriptionTextField;
    Type(*field, *editor, tail);
    return PrintLine("vote %s %s", what.c_str(), field->stringValue().c_str()), true;
  }
  if (what == "question" || what == "option" || what == "kind") {
    std::istringstream args(tail);
    long n = 0, k = 0;
    // For "option 2 3 Blue sky" n is 2, k is 3 and the text is "Blue sky". Text that does not
    // start with a number leaves n at 0, and no question is found.
    args >> n;
    if (what == "option") args >> k;
    std::string text;
    std::getline(args >> std::ws, text);
    auto row = Question(*editor, n);
    if (!row) return PrintLine("FAIL vote %s: no question %ld", what.c_str(), n), true;
    if (what == "question") {
      Type(*row->titleTextField, *row, text);
      return PrintLine("vote question %ld %s", n, row->titleTextField->stringValue().c_str()), true;
    }
    if (what == "kind") {
      if (text != "single" && text != "multiple") return PrintLine("FAIL vote kind takes single or multiple"), true;
      (text == "single" ? row->radioButton : row->mutilSelectionButton)->performClick();
      // Printed from the vote's data, not from the request, so the line shows what the press
      // really changed.
      return PrintLine("vote kind %ld %s", n, row->voteInfo()->isRadio ? "single" : "multiple"), true;
    }
    if (k < 1 || k > 20) return PrintLine("FAIL vote option: no option %ld", k), true;
    // Adds options one press at a time until number k exists or the add button is disabled, which
    // is how the editor signals its limit. The row is fetched again after each press, as its cell
    // may have been replaced.
    while (static_cast<long>(row->itemListView->itemList.size()) < k && row->addItemButton->isEnabled()) {
      row->addItemButton->performClick();
      row = Row(*editor, n - 1);
    }
    // The loop may have stopped at the limit, so the count is tested again before the list is
    // indexed.
    if (static_cast<long>(row->itemListView->itemList.size()) < k) return PrintLine("FAIL vote option: no option %ld", k), true;
    auto option = row->itemListView->itemList[size_t(k - 1)];
    Type(*option->itemTextField, *option, text);
    return PrintLine("vote option %ld %s %s", n, option->numberLabel->stringValue().c_str(), option->itemTextField->stringValue().c_str()), true;
  }
  if (what == "start") return Start(*ctrl, editor), WatchBallots(), true;
  if (what == "voters") {
    if (pngDir.empty() || !SafeName(tail)) return PrintLine("FAIL vote voters takes a file name and needs --png-dir"), true;
    return Voters(editor, pngDir + "/" + tail + ".png"), true;
  }
  PrintLine("FAIL vote takes title, desc, question, option, kind, users, dura, named, start, png, voters, stop, export or close");
  return true;
}

}  // namespace meetingui
