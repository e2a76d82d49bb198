/*
 * Runs the vote editor from an empty form to a started vote. voteInfo is the one model behind the
 * form: the text fields and the question cells write into it directly, while adding or removing
 * questions and options changes it here and reloads the table. Starting first checks the form,
 * then shows a user list in a modal voter window. Its confirmation turns the model into a
 * VoteInfoObj, posts that locally and sends it to the meeting room. Closing the voter window leads
 * through a relay to stopUserWnd, which ends the modal run.
 */
#include "ui/dataarea/votes/KQEditVoteContentVC.h"

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSScrollView.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/dataarea/votes/MultipleVoteManage.h"
#include "ui/dataarea/votes/VoteViewLook.h"
#include "ui/foundation/models/VoteObjects.h"
#include "ui/foundation/support/BLTools.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

constexpr NSSize kEditorSize{800, 568};
constexpr double kRowSpacing = 2;

bool IsBlank(const std::string& text) { return kq_isEmptyString(NSString::from(text).get()); }

// Answers nullptr when there is no main frame, so callers test the result before using it.
std::shared_ptr<KQWndMainFrameCtrl> Window() {
  return KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance() : nullptr;
}

}  // namespace

KQEditVoteContentVC::~KQEditVoteContentVC() {
  UiLogLine("KQEditVoteContentVC dealloc");
  // The window may have another owner and outlive this controller, so its delegate is taken off.
  // The pointer is null if the view was never loaded or closeUserListWindow has run.
  if (selectUserWnd) selectUserWnd->setDelegate(nullptr);
}

void KQEditVoteContentVC::loadView() {
  auto self = std::static_pointer_cast<KQEditVoteContentVC>(NSObject::shared_from_this());
  auto root = votewindows::MakeTopDownView(NSMakeRect(0, 0, kEditorSize.width, kEditorSize.height));
  root->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  themeLabel = votelook::Label("");
  themeLabel->setAlignment(NSTextAlignment::kRight);
  descriptionLabel = votelook::Label("");
  descriptionLabel->setAlignment(NSTextAlignment::kRight);
  themeView = NSView::make();
  descView = NSView::make();
  themeTextField = votelook::Input();
  themeTextField->setDelegate(self);
  descriptionTextField = votelook::Input();
  descriptionTextField->setDelegate(self);
  themeView->addSubview(themeTextField);
  descView->addSubview(descriptionTextField);
  auto scroll = NSScrollView::make();
  scroll->setHasVerticalScroller(true);
  scroll->setDrawsBackground(false);
  tableView = NSTableView::make(NSMakeRect(0, 0, kEditorSize.width - 40, 300));
  tableView->addTableColumn(NSTableColumn::make(kColumnIdentifier));
  tableView->setAutoresizingMask(NSViewWidthSizable);
  // An empty header frame leaves no room for column titles above the questions.
  tableView->headerView()->setFrame(NSMakeRect(0, 0, 0, 0));
  scroll->setDocumentView(tableView);
  startVoteButton = NSButton::make(NSMakeRect(0, 0, 120, 32));
  startVoteButton->setTarget(self);
  startVoteButton->setAction("onStartVoteButtonClicked:");
  startVoteButton->setBordered(false);
  startVoteButton->setWantsLayer(true);
  startVoteButton->layer().backgroundColor = NSColor::colorWithRGBA(0.13, 0.57, 0.9, 1);
  startVoteButton->layer().cornerRadius = 4;
  for (const auto& view : std::initializer_list<std::shared_ptr<NSView>>{themeLabel, themeView, descriptionLabel, descView,
                                                                         scroll, startVoteButton})
    root->addSubview(view);
  // Left open by the layout: a label column of 90 points, the boxes beside it.
  ConstraintMaker::make(themeView, [&](ConstraintMaker& make) {
    make.top().equalTo(root).offset(24);
    make.left().equalTo(root).offset(110);
    make.right().equalTo(root).offset(-52);
    make.height().equalToConstant(30);
  });
  // The label's right edge lies at 110 - 8 = 102, so with 90 points of width it starts at 12.
  ConstraintMaker::make(themeLabel, [&](ConstraintMaker& make) {
    make.right().equalTo(themeView, NSLayoutAttribute::kLeft).offset(-8);
    make.centerY().equalTo(themeView);
    make.width().equalToConstant(90);
    make.height().equalToConstant(16);
  });
  ConstraintMaker::make(descView, [&](ConstraintMaker& make) {
    make.top().equalTo(themeView, NSLayoutAttribute::kBottom).offset(12);
    make.left().equalTo(themeView);
    make.right().equalTo(themeView);
    make.height().equalToConstant(30);
  });
  ConstraintMaker::make(descriptionLabel, [&](ConstraintMaker& make) {
    make.right().equalTo(descView, NSLayoutAttribute::kLeft).offset(-8);
    make.centerY().equalTo(descView);
    make.width().equalToConstant(90);
    make.height().equalToConstant(16);
  });
  // The box is copied into the lambda by name because C++17 does not let a lambda capture a
  // structured binding directly.
  for (const auto& [field, box] : {std::pair{themeTextField, themeView}, std::pair{descriptionTextField, descView}})
    ConstraintMaker::make(field, [&, box = box](ConstraintMaker& make) {
      make.left().equalTo(box).offset(8);
      make.right().equalTo(box).offset(-8);
      make.centerY().equalTo(box);
      make.height().equalToConstant(16);
    });
  // The table gets the height between the description and the start button. At 568 points the
  // description ends at 96, so the scroll view starts at 104; the button starts at 568 - 60 - 32 =
  // 476, so it ends at 464 and is 360 high.
  ConstraintMaker::make(scroll, [&](ConstraintMaker& make) {
    make.top().equalTo(descView, NSLayoutAttribute::kBottom).offset(8);
    make.left().equalTo(root).offset(14);
    make.right().equalTo(root).offset(-14);
    make.bottom().equalTo(startVoteButton, NSLayoutAttribute::kTop).offset(-12);
  });
  ConstraintMaker::make(startVoteButton, [&](ConstraintMaker& make) {
    make.centerX().equalTo(root);
    make.bottom().equalTo(root).offset(-60);
    make.width().equalToConstant(120);
    make.height().equalToConstant(32);
  });
  setView(root);
}

void KQEditVoteContentVC::viewDidLoad() {
  KQViewMeetingDataItemCtrl::viewDidLoad();
  auto self = std::static_pointer_cast<KQEditVoteContentVC>(NSObject::shared_from_this());
  // Has to exist before the table gets its data source, which would otherwise report no rows.
  voteInfo = std::make_shared<VoteInfoModel>();
  votelook::FrameBox(*themeView);
  votelook::FrameBox(*descView);
  selectUserWnd = votewindows::MakeVoterWindow(kVoterWindowSize);
  // Only a start press may show the voter window. The relay is not attached yet, so this close
  // does not reach stopUserWnd.
  if (selectUserWnd->isVisible()) selectUserWnd->close();
  // The controller owns the relay, so a strong capture would form a cycle and neither would be
  // freed.
  std::weak_ptr<KQEditVoteContentVC> weak = self;
  m_voterWindowRelay = std::make_shared<VoteWindowCloseRelay>([weak] {
    if (auto owner = weak.lock()) owner->stopUserWnd();
  });
  selectUserWnd->setDelegate(m_voterWindowRelay);
  // Comes after the voter window is made, so that its title is set as well.
  languageChanged();
  tableView->setDataSource(self);
  tableView->setDelegate(self);
  auto root = view();
  toolbarHost = KQDataAreaToolBarHost::make(self, root, {KQDataAreaToolBar::kTypeVote, {410, 40}, 10});
  FitTable();
}

void KQEditVoteContentVC::ReloadTable() {
  // A field being edited ends first: its row is reused for another question.
  auto window = tableView->window();
  auto editing = window ? std::dynamic_pointer_cast<NSView>(window->firstResponder()) : nullptr;
  // The descendant test covers any responder inside the table, while an edit in the topic or
  // description field goes on undisturbed.
  if (editing && editing->isDescendantOf(tableView.get())) window->makeFirstResponder(nullptr);
  tableView->reloadData();
}

void KQEditVoteContentVC::FitTable() {
  // Layout runs first, so the clip view's width read below is the current one and not that of the
  // former size.
  view()->layoutSubtreeIfNeeded();
  // The rows take the width the scroll view shows.
  if (auto clip = tableView->superview()) {
    NSRect frame = tableView->frame();
    frame.size.width = clip->bounds().size.width;
    tableView->setFrame(frame);
  }
  tableView->reloadData();
}

void KQEditVoteContentVC::viewDidResize() {
  // Asking for view() would load it, so a resize before loading is ignored.
  if (!isViewLoaded()) return;
  FitTable();
  if (toolbarHost) toolbarHost->updateTrackingAreas();
}

void KQEditVoteContentVC::languageChanged() {
  if (!isViewLoaded()) return;
  themeLabel->setStringValue(votelook::Text("VoteTopic"));
  descriptionLabel->setStringValue(votelook::Text("VoteDescription"));
  themeTextField->setPlaceholderString(votelook::Text("VoteTopicPlaceholder"));
  descriptionTextField->setPlaceholderString(votelook::Text("VoteDescriptionPlaceholder"));
  // White on every language, not only at load.
  startVoteButton->setAttributedTitle(votelook::Text("StartVoting"), NSColor::whiteColor());
  if (selectUserWnd) selectUserWnd->setTitle(votelook::Text("SelectUsers"));
}

void KQEditVoteContentVC::changeUserDataState(bool enabled) {
  // Called for its effect: it loads the view if needed, and only then does startVoteButton exist.
  view();
  startVoteButton->setEnabled(enabled);
}

void KQEditVoteContentVC::controlTextDidChange(const NSNotification& note) {
  // Topic and description share this delegate, so the notification's object decides which one
  // changed; any field other than the topic is taken as the description.
  auto field = std::dynamic_pointer_cast<NSTextField>(note.object());
  if (!field || !voteInfo) return;
  const std::string text = votelook::CutToLimit(*field);
  if (field == themeTextField) voteInfo->topic = text;
  else voteInfo->desc = text;
}

long KQEditVoteContentVC::numberOfRowsInTableView(NSTableView&) {
  return voteInfo ? static_cast<long>(voteInfo->subVoteInfos.size()) : 0;
}

// Binds a reused or new cell to the question at the row. Each setter runs every time, because a
// reused cell still carries the state of the question it showed before.
std::shared_ptr<NSView> KQEditVoteContentVC::tableViewViewForTableColumn(NSTableView& table,
                                                                         const std::shared_ptr<NSTableColumn>& column, long row) {
  if (!voteInfo || row < 0 || static_cast<size_t>(row) >= voteInfo->subVoteInfos.size()) return nullptr;
  // A table view may ask without a column, so the editor's own identifier stands in.
  const std::string identifier = column ? column->identifier() : kColumnIdentifier;
  auto cell = std::dynamic_pointer_cast<EditVoteCellView>(table.makeViewWithIdentifier(identifier, this));
  if (!cell) {
    cell = EditVoteCellView::init();
    // The identifier is what lets the table find this cell again for reuse.
    cell->setIdentifier(identifier);
  }
  cell->delegate = std::static_pointer_cast<KQEditVoteContentVC>(NSObject::shared_from_this());
  // With one question the remove button is disabled; with two, either can go.
  cell->setIsCanReduce(voteInfo->subVoteInfos.size() > 1);
  cell->setIndex(row);
  cell->setVoteInfo(voteInfo->subVoteInfos[size_t(row)]);
  return cell;
}

double KQEditVoteContentVC::tableViewHeightOfRow(NSTableView&, long row) {
  if (!voteInfo || row < 0 || static_cast<size_t>(row) >= voteInfo->subVoteInfos.size()) return 0;
  const auto& items = voteInfo->subVoteInfos[size_t(row)]->items;
  // Must agree with the cell's own layout. Two options give 90 + 80 + 2 = 172, and a missing list
  // counts as none, giving 92.
  return EditVoteCellView::StackHeight(items ? items->size() : 0) + kRowSpacing;
}

// Asks the table for the cell's present row instead of relying on the index stored in the cell.
// The result is either a valid position in subVoteInfos or -1, so callers can index with it once
// they have ruled out a negative value.
long KQEditVoteContentVC::RowOf(EditVoteCellView& cell) const {
  const long row = tableView->rowForView(cell);
  if (!voteInfo || row < 0 || static_cast<size_t>(row) >= voteInfo->subVoteInfos.size()) return -1;
  return row;
}

void KQEditVoteContentVC::editVoteCellDidClickedReduceCellButton(EditVoteCellView& cell, const std::shared_ptr<NSButton>&) {
  const long row = RowOf(cell);
  // The last question stays.
  if (row < 0 || voteInfo->subVoteInfos.size() < 2) return;
  voteInfo->subVoteInfos.erase(voteInfo->subVoteInfos.begin() + row);
  ReloadTable();
}

void KQEditVoteContentVC::editVoteCellDidClickedAddCellButton(EditVoteCellView& cell, const std::shared_ptr<NSButton>&) {
  if (!voteInfo) return;
  // Uses the table's row directly and not RowOf, because an unknown row is acceptable here: the
  // question is then appended.
  const long row = tableView->rowForView(cell);
  auto question = std::make_shared<SubVoteInfoModel>();
  auto& questions = voteInfo->subVoteInfos;
  // The new question goes right below the pressed one. With three questions, a press in row 0
  // inserts at 1, while a press in row 2 fails the test (3 < 3) and appends.
  if (row >= 0 && static_cast<size_t>(row + 1) < questions.size()) questions.insert(questions.begin() + row + 1, question);
  else questions.push_back(question);
  ReloadTable();
}

void KQEditVoteContentVC::editVoteCellAddItem(EditVoteCellView& cell) {
  const long row = RowOf(cell);
  if (row < 0) return;
  auto& items = voteInfo->subVoteInfos[size_t(row)]->items;
  // Repeats the limit that disables the cell's add button, so the model stays within 20 options,
  // as many as there are letters.
  if (!items || items->size() >= EditVoteCellView::kMaxOptions) return;
  // The option starts as a new model and must be filled in before validationFailureKey lets the
  // vote start.
  items->push_back(std::make_shared<VoteItemModel>());
  ReloadTable();
}

void KQEditVoteContentVC::editVoteCellReduceItem(EditVoteCellView& cell, int64_t index) {
  const long row = RowOf(cell);
  if (row < 0) return;
  auto& items = voteInfo->subVoteInfos[size_t(row)]->items;
  // An index outside the list removes nothing, though the table is still reloaded. The floor of
  // two options is kept by EditVoteItemListView, which hides the remove buttons below three, and
  // not here.
  if (items && index >= 0 && static_cast<size_t>(index) < items->size()) items->erase(items->begin() + index);
  ReloadTable();
}

// Returns the text key of the first problem, in the order topic, description, then each question's
// text followed by its options. An empty result means the form can be sent. With two blank options
// and a blank description, the description is reported.
std::string KQEditVoteContentVC::validationFailureKey() const {
  if (!voteInfo) return "TopicEmptyHint";
  if (IsBlank(voteInfo->topic)) return "TopicEmptyHint";
  if (IsBlank(voteInfo->desc)) return "DescEmptyHint";
  for (const auto& question : voteInfo->subVoteInfos) {
    if (IsBlank(question->subTopic)) return "SubTopicEmptyHint";
    if (question->items)
      for (const auto& option : *question->items)
        if (IsBlank(option->content)) return "ItemEmptyHint";
  }
  return {};
}

void KQEditVoteContentVC::onStartVoteButtonClicked(const Id&) {
  const std::string failure = validationFailureKey();
  if (!failure.empty()) return showHintWindow(votelook::Text(failure.c_str()));
  // Each start gets a new user list, so an earlier choice of users does not carry over.
  DropUserList(true);
  userListVC = KQVoteUserListVC::make();
  userListVC->delegate = std::static_pointer_cast<KQEditVoteContentVC>(NSObject::shared_from_this());
  selectUserWnd->contentView()->addSubview(userListVC->view());
  // A visible window is already in its modal run; replacing its content is enough, and going on
  // would nest a second run.
  if (selectUserWnd->isVisible()) return;
  selectUserWnd->center();
  // Blocks until the run is stopped, which stopUserWnd does. Confirm, cancel and close are all
  // handled while this call is still on the stack.
  NSApplication::shared()->runModalForWindow(selectUserWnd);
  // Tested again because closeUserListWindow may have released the window during the run.
  if (selectUserWnd) selectUserWnd->center();
}

void KQEditVoteContentVC::showHintWindow(const std::string& text) {
  // Held in a member because the sheet is still open when this method returns.
  hintAlert = NSAlert::make();
  hintAlert->setMessageText(text);
  hintAlert->addButtonWithTitle(votelook::Text("mainframeWnd_btn_Ok"));
  auto window = Window();
  // The main frame's window is asked for only once it is loaded; otherwise the alert gets no
  // parent window.
  hintAlert->beginSheetModalForWindow(window && window->isWindowLoaded() ? window->window() : nullptr, nullptr);
}

// Copies the editor's model into the objects that are posted and sent, so later edits in the form
// do not change a vote already started. It needs voteInfo, which viewDidLoad creates.
std::shared_ptr<VoteInfoObj> KQEditVoteContentVC::BuildVoteInfo(const std::vector<uint64_t>& users, int64_t dura,
                                                                 bool isRemember) const {
  auto info = std::make_shared<VoteInfoObj>();
  auto* data = ConfDataContainerAdaptor::getInstance();
  // The creator is 0 when the conference data or its user manager is not there.
  info->creatorID = data && data->userMgr ? data->userMgr->getLocalUserID() : 0;
  info->voteID = int_UserData;
  info->name->setString(voteInfo->topic);
  info->desc->setString(voteInfo->desc);
  info->dura = dura;
  info->isRememberNameVote = isRemember ? 1 : 0;
  // The number of users chosen in the voter window, not of everyone in the meeting.
  info->allUserCount = static_cast<int64_t>(users.size());
  for (const auto& question : voteInfo->subVoteInfos) {
    auto item = std::make_shared<VoteItemObj>();
    item->content->setString(question->subTopic);
    // Single choice is sent as 1 and multiple choice as 2.
    item->type = question->isRadio ? 1 : 2;
    // A question without an option list is still sent, with its optionList left as constructed.
    if (question->items)
      for (const auto& model : *question->items) {
        auto option = std::make_shared<VoteOptionObj>();
        option->text->setString(model->content);
        item->optionList->addObject(option);
      }
    info->itemList->addObject(item);
  }
  return info;
}

void KQEditVoteContentVC::onConfirmStartVote(const std::vector<uint64_t>& users, int64_t dura, bool isRemember,
                                             bool isLocalUserCanVote) {
  // This editor leaves the manager's list during the post; keep it until the end.
  auto self = std::static_pointer_cast<KQEditVoteContentVC>(NSObject::shared_from_this());
  auto info = BuildVoteInfo(users, dura, isRemember);
  onCancelStartVote();
  auto ids = NSMutableArray::make();
  for (uint64_t id : users) ids->addObject(NSNumber::numberWithUnsignedLongLong(id));
  auto userInfo = NSMutableDictionary::make();
  userInfo->setObject(info, NSString::from(kLocalStartVoteInfoKey));
  userInfo->setObject(NSNumber::numberWithBool(isLocalUserCanVote), NSString::from(kLocalStartVoteCanVoteKey));
  userInfo->setObject(ids, NSString::from(kLocalStartVoteUsersKey));
  // The post comes before the room is looked up, so local observers learn of the vote even when
  // there is no room to send it to.
  NSNotificationCenter::defaultCenter().postNotification(kLocalStartVoteNotification, nullptr, userInfo);
  auto window = Window();
  auto adaptor = window ? window->meetingRoomActionAdaptor() : nullptr;
  if (!adaptor) {
    UiLogLine("KQEditVoteContentVC: vote %llu started without a room to send it to",
              static_cast<unsigned long long>(int_UserData));
    return;
  }
  // Sends the same info and ids objects that were posted, so a change made to them by an observer
  // would be sent too.
  adaptor->StartVote(info->creatorID, ids.get(), info.get());
}

void KQEditVoteContentVC::DropUserList(bool closeHint) {
  // Makes repeated calls harmless. onCancelStartVote drops the list and then closes the window,
  // and the close can lead to stopUserWnd, which calls this again.
  if (!userListVC) return;
  if (closeHint) userListVC->closeHintWindow();
  // Checked first because view() would load a view just to remove it.
  if (userListVC->isViewLoaded()) userListVC->view()->removeFromSuperview();
  userListVC.reset();
}

void KQEditVoteContentVC::onCancelStartVote() {
  // A hint window of the user list is left open here. The drop comes before the close, so the
  // later call from stopUserWnd finds no list and does not close the hint either.
  DropUserList(false);
  if (selectUserWnd) selectUserWnd->close();
}

void KQEditVoteContentVC::stopUserWnd() {
  // Reached through the relay when the voter window closes. Ending the modal run lets
  // onStartVoteButtonClicked return from runModalForWindow.
  DropUserList(true);
  // Only the voter window's own run ends.
  if (selectUserWnd) NSApplication::shared()->stopModalForWindow(*selectUserWnd, NSApplication::kModalResponseStop);
}

// Takes the voter window down for good: unlike onCancelStartVote it also releases the window,
// which nothing but viewDidLoad creates.
void KQEditVoteContentVC::closeUserListWindow() {
  DropUserList(true);
  // Closes while the relay is still attached, so that the close can end a modal run. The delegate
  // is taken off only afterwards.
  if (selectUserWnd && selectUserWnd->isVisible()) selectUserWnd->close();
  if (selectUserWnd) selectUserWnd->setDelegate(nullptr);
  selectUserWnd.reset();
}

bool KQEditVoteContentVC::performAction(const std::string& action, const Id& sender) {
  // The name must match the action set on startVoteButton in loadView; other actions go to the
  // base class.
  if (action != "onStartVoteButtonClicked:") return KQViewMeetingDataItemCtrl::performAction(action, sender);
  onStartVoteButtonClicked(sender);
  return true;
}
