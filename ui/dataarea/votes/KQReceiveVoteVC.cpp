/*
 * Shows one vote as a ballot and, for its creator, counts the answers that arrive and exports the
 * result. The state is open, arriving, closed or ended, and the comparisons rely on that order:
 * closed still lets answers be counted, ended refuses them. A press in a row marks an option in
 * the shared VoteInfoObj, Answer collects the marks and SendAnswer passes them to the room.
 * updateVoteResult tallies into the same object and reloads the table. The countdown ends the vote
 * through the result button's own method. LayoutHeader must run again whenever the texts or the
 * width change.
 */
#include "ui/dataarea/votes/KQReceiveVoteVC.h"

#include <algorithm>
#include <cinttypes>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSScrollView.h"
#include "platform/open_folder.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/dataarea/base/KQTabBarItemButton.h"
#include "ui/dataarea/votes/VoteResultExport.h"
#include "ui/dataarea/votes/VoteViewLook.h"
#include "ui/foundation/models/VoteObjects.h"
#include "ui/foundation/strings/TextFormat.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

constexpr NSSize kBallotSize{800, 568};
constexpr NSSize kExportWindowSize{420, 150};
constexpr double kHeaderLabelWidth = 90, kContentLeft = 120, kLineHeight = 16;
// What the header needs besides the two text heights. For a voter 14 + 10 + 10 + 16 + 8 + 16 = 74
// reaches the end of the time line, and 6 more make 80. The creator's numbers add 8 + 16 and his
// button 16 + 32, which gives 146, and 20 more make 166. A change to the offsets in loadView has
// to be carried over here.
constexpr double kCreatorHeader = 166, kVoterHeader = 80;
constexpr double kResultButtonWidth = 100, kExportButtonWidth = 140;
// AppKit wants row heights above zero, so a row without a question gets a height too small to see.
constexpr double kMissingRowHeight = 0.000001;

// Null while no main window exists, so callers test the result before they reach for the room's
// adaptor.
std::shared_ptr<KQWndMainFrameCtrl> MainFrame() {
  return KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance() : nullptr;
}

// The loaded test comes first because in AppKit asking a window controller for its window loads
// it.
std::shared_ptr<NSWindow> MeetingWindow() {
  auto window = MainFrame();
  return window && window->isWindowLoaded() ? window->window() : nullptr;
}

// Null for a row outside the list, which includes the -1 that a view in no row yields, so callers
// can pass a row on untested.
std::shared_ptr<VoteItemObj> Question(const VoteInfoObj& vote, long row) {
  if (row < 0 || !vote.itemList || static_cast<size_t>(row) >= vote.itemList->count()) return nullptr;
  return ns_cast<VoteItemObj>(vote.itemList->objectAtIndex(static_cast<size_t>(row)));
}

// The vector is a copy but its elements are the vote's own objects: setting isSelected or a count
// through it changes the vote. Elements of another type are left out, and option numbers in this
// code are positions in what remains.
std::vector<std::shared_ptr<VoteOptionObj>> Options(const VoteItemObj& item) {
  std::vector<std::shared_ptr<VoteOptionObj>> out;
  if (!item.optionList) return out;
  for (const Id& element : item.optionList->items())
    if (auto option = ns_cast<VoteOptionObj>(element)) out.push_back(option);
  return out;
}

std::vector<std::shared_ptr<VoteItemObj>> Questions(const VoteInfoObj& vote) {
  std::vector<std::shared_ptr<VoteItemObj>> out;
  if (!vote.itemList) return out;
  for (const Id& element : vote.itemList->items())
    if (auto item = ns_cast<VoteItemObj>(element)) out.push_back(item);
  return out;
}

std::string Count(int64_t value) { return std::to_string(value); }

// The export button's picture beside its title: clicks go through to the button.
class ButtonIconView final : public NSImageView {
 public:
  using NSImageView::NSImageView;
  std::shared_ptr<NSView> hitTestImpl(NSPoint) override { return nullptr; }
};

// The action is a plain string that comes back through performAction, so each name given here
// needs its equal there. The title stays unset: languageChanged or ExportResults fills it in.
std::shared_ptr<NSButton> PushButton(const std::shared_ptr<NSResponder>& target, const std::string& action) {
  auto button = NSButton::make(NSMakeRect(0, 0, kResultButtonWidth, 32));
  button->setTarget(target);
  button->setAction(action);
  button->setFont(NSFont::systemFontOfSize(13));
  return button;
}

}  // namespace

// The export window may still be held elsewhere, for instance as a child of the meeting window, so
// its delegate is cleared before this object goes.
KQReceiveVoteVC::~KQReceiveVoteVC() {
  BLGCDTimer::cancelTimer(m_timer);
  if (saveCompleteWindow) saveCompleteWindow->setDelegate(nullptr);
}

// Gives 0 when the user manager isn't there yet. viewDidLoad compares the result with the vote's
// creator to decide which role this ballot plays.
uint64_t KQReceiveVoteVC::LocalUserId() const {
  auto* data = ConfDataContainerAdaptor::getInstance();
  return data && data->userMgr ? data->userMgr->getLocalUserID() : 0;
}

// Builds the views and constraints without any text, which viewDidLoad and languageChanged put in
// later. Constraints whose constant changes afterwards are kept in members: the two text heights,
// the result button's width, the line's top and the table's bottom.
void KQReceiveVoteVC::loadView() {
  auto self = std::static_pointer_cast<KQReceiveVoteVC>(NSObject::shared_from_this());
  auto root = votewindows::MakeTopDownView(NSMakeRect(0, 0, kBallotSize.width, kBallotSize.height));
  root->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  topicLabel = votelook::Label("");
  descLabel = votelook::Label("");
  voteMethodLabel = votelook::Label("");
  voteTimeLabel = votelook::Label("");
  voteNumberLabel = votelook::Label("");
  topicContentLabel = votelook::Label("");
  descContentLabel = votelook::Label("");
  // Topic and description may wrap over any number of lines, which is why LayoutHeader has to
  // measure them.
  for (const auto& wrapped : {topicContentLabel, descContentLabel}) {
    wrapped->setLineBreakMode(NSLineBreakMode::kByWordWrapping);
    wrapped->setMaximumNumberOfLines(0);
  }
  methodContentLabel = votelook::Label("");
  timeContentLabel = votelook::Label("");
  numberContentLabel = votelook::Label("");
  hLineView = NSView::make();
  hLineView->setWantsLayer(true);
  hLineView->layer().backgroundColor = NSColor::colorWithRGBA(0.85, 0.87, 0.9, 1);
  auto scroll = NSScrollView::make();
  scroll->setHasVerticalScroller(true);
  scroll->setDrawsBackground(false);
  tableView = NSTableView::make(NSMakeRect(0, 0, kBallotSize.width - 40, 300));
  tableView->addTableColumn(NSTableColumn::make(kColumnIdentifier));
  tableView->setAutoresizingMask(NSViewWidthSizable);
  tableView->headerView()->setFrame(NSMakeRect(0, 0, 0, 0));
  scroll->setDocumentView(tableView);
  voteButton = PushButton(self, "onVoteButtonClicked:");
  discardButton = PushButton(self, "onDiscardButtonClicked:");
  resultButton = PushButton(self, "onResultButtonClicked:");
  for (const auto& view : std::initializer_list<std::shared_ptr<NSView>>{
           topicLabel, topicContentLabel, descLabel, descContentLabel, voteMethodLabel, methodContentLabel, voteTimeLabel,
           timeContentLabel, voteNumberLabel, numberContentLabel, resultButton, hLineView, scroll, voteButton, discardButton})
    root->addSubview(view);

  // Picks the single constraint out of a block that makes one, so that its constant can be changed
  // later. A block kept this way should make no second constraint, since only the first would be
  // remembered.
  auto one = [](const std::vector<std::shared_ptr<NSLayoutConstraint>>& made) {
    return made.empty() ? nullptr : made.front();
  };
  // One line high is just a start: LayoutHeader replaces both heights with the measured ones.
  topicContentHeightConstraint = one(ConstraintMaker::make(topicContentLabel, [&](ConstraintMaker& make) {
    make.height().equalToConstant(kLineHeight);
  }));
  descContentHeightConstraint = one(ConstraintMaker::make(descContentLabel, [&](ConstraintMaker& make) {
    make.height().equalToConstant(kLineHeight);
  }));
  ConstraintMaker::make(topicContentLabel, [&](ConstraintMaker& make) {
    make.top().equalTo(root).offset(14);
    make.left().equalTo(root).offset(kContentLeft);
    make.right().equalTo(root).offset(-20);
  });
  ConstraintMaker::make(descContentLabel, [&](ConstraintMaker& make) {
    make.top().equalTo(topicContentLabel, NSLayoutAttribute::kBottom).offset(10);
    make.left().equalTo(topicContentLabel);
    make.right().equalTo(topicContentLabel);
  });
  // Below the two texts: the method at 10, the time and the numbers 8 apart.
  std::shared_ptr<NSView> above = descContentLabel;
  double gap = 10;
  // Each line hangs from the one before it, so a taller topic or description pushes the whole
  // column down without further work.
  for (const auto& content : {methodContentLabel, timeContentLabel, numberContentLabel}) {
    ConstraintMaker::make(content, [&](ConstraintMaker& make) {
      make.top().equalTo(above, NSLayoutAttribute::kBottom).offset(gap);
      make.left().equalTo(topicContentLabel);
      make.right().equalTo(topicContentLabel);
      make.height().equalToConstant(kLineHeight);
    });
    above = content;
    gap = 8;
  }
  for (const auto& [label, content] : {std::pair{topicLabel, topicContentLabel}, std::pair{descLabel, descContentLabel},
                                       std::pair{voteMethodLabel, methodContentLabel},
                                       std::pair{voteTimeLabel, timeContentLabel},
                                       std::pair{voteNumberLabel, numberContentLabel}}) {
    label->setAlignment(NSTextAlignment::kRight);
    ConstraintMaker::make(label, [&, content = content](ConstraintMaker& make) {
      make.top().equalTo(content);
      make.right().equalTo(content, NSLayoutAttribute::kLeft).offset(-10);
      make.width().equalToConstant(kHeaderLabelWidth);
      make.height().equalToConstant(kLineHeight);
    });
  }
  // The creator's button sits in the 20 points above the line that his header has more.
  ConstraintMaker::make(resultButton, [&](ConstraintMaker& make) {
    make.top().equalTo(numberContentLabel, NSLayoutAttribute::kBottom).offset(16);
    make.left().equalTo(topicContentLabel);
    make.height().equalToConstant(32);
  });
  // Kept apart from the button's other constraints because the width grows from 100 to 140 when
  // the button turns into the export button and needs room for the picture.
  resultButtonWidthConstraint = one(ConstraintMaker::make(resultButton, [&](ConstraintMaker& make) {
    make.width().equalToConstant(kResultButtonWidth);
  }));
  resultButtonIcon = std::make_shared<ButtonIconView>(NSMakeRect(0, 0, 16, 16));
  resultButtonIcon->setImageScaling(NSImageScaling::kProportionallyDown);
  resultButtonIcon->setHidden(true);
  resultButton->addSubview(resultButtonIcon);
  ConstraintMaker::make(resultButtonIcon, [&](ConstraintMaker& make) {
    make.left().equalTo(resultButton).offset(8);
    make.centerY().equalTo(resultButton);
    make.width().equalToConstant(16);
    make.height().equalToConstant(16);
  });
  ConstraintMaker::make(hLineView, [&](ConstraintMaker& make) {
    make.left().equalTo(root).offset(20);
    make.right().equalTo(root).offset(-20);
    make.height().equalToConstant(1);
  });
  // The line hangs from the top of the view and not from the header's last label, because the
  // header ends lower for the creator than for a voter. LayoutHeader computes the real distance.
  hLineViewTopConstraint = one(ConstraintMaker::make(hLineView, [&](ConstraintMaker& make) {
    make.top().equalTo(root).offset(kVoterHeader);
  }));
  ConstraintMaker::make(scroll, [&](ConstraintMaker& make) {
    make.top().equalTo(hLineView, NSLayoutAttribute::kBottom).offset(10);
    make.left().equalTo(root).offset(20);
    make.right().equalTo(root).offset(-20);
  });
  // The table stops above the two voting buttons. SetTableBottom moves this edge when they are
  // hidden or come back.
  tableViewBottomConstraint = one(ConstraintMaker::make(scroll, [&](ConstraintMaker& make) {
    make.bottom().equalTo(root).offset(-kTableBottom);
  }));
  // The two buttons end and begin 10 points from the centre, which leaves a gap of 20 between them
  // whatever the width of the view.
  ConstraintMaker::make(voteButton, [&](ConstraintMaker& make) {
    make.right().equalTo(root, NSLayoutAttribute::kCenterX).offset(-10);
    make.bottom().equalTo(root).offset(-50);
    make.width().equalToConstant(kResultButtonWidth);
    make.height().equalToConstant(32);
  });
  ConstraintMaker::make(discardButton, [&](ConstraintMaker& make) {
    make.left().equalTo(root, NSLayoutAttribute::kCenterX).offset(10);
    make.bottom().equalTo(root).offset(-50);
    make.width().equalToConstant(kResultButtonWidth);
    make.height().equalToConstant(32);
  });
  setView(root);

  // The export-complete window of the same nib.
  saveCompleteWindow = votewindows::MakeHintWindow(kExportWindowSize);
  auto content = saveCompleteWindow->contentView();
  saveResultHintLabel = votelook::Label("");
  saveResultHintLabel->setLineBreakMode(NSLineBreakMode::kByWordWrapping);
  saveResultHintLabel->setMaximumNumberOfLines(0);
  okButton = PushButton(self, "onOkButtonClicked:");
  cancelButton = PushButton(self, "onCancelButtonClicked:");
  content->addSubview(saveResultHintLabel);
  content->addSubview(okButton);
  content->addSubview(cancelButton);
  ConstraintMaker::make(saveResultHintLabel, [&](ConstraintMaker& make) {
    make.top().equalTo(content).offset(20);
    make.left().equalTo(content).offset(20);
    make.right().equalTo(content).offset(-20);
    make.height().equalToConstant(60);
  });
  ConstraintMaker::make(cancelButton, [&](ConstraintMaker& make) {
    make.right().equalTo(content).offset(-20);
    make.bottom().equalTo(content).offset(-16);
    make.width().equalToConstant(90);
    make.height().equalToConstant(30);
  });
  ConstraintMaker::make(okButton, [&](ConstraintMaker& make) {
    make.right().equalTo(cancelButton, NSLayoutAttribute::kLeft).offset(-12);
    make.bottom().equalTo(cancelButton);
    make.width().equalToConstant(90);
    make.height().equalToConstant(30);
  });
}

// Fills the ballot from a vote that was set before the view loaded. The creator's role has to be
// known before the creator's controls are hidden and before LayoutHeader, which picks the header
// height by it. LayoutHeader comes last because it measures the rows and loads the table.
void KQReceiveVoteVC::viewDidLoad() {
  KQViewMeetingDataItemCtrl::viewDidLoad();
  auto self = std::static_pointer_cast<KQReceiveVoteVC>(NSObject::shared_from_this());
  if (m_voteInfo) {
    // The duration is in minutes and the countdown in seconds: a dura of 5 starts at 300.
    m_seconds = m_voteInfo->dura * 60;
    topicContentLabel->setStringValue(m_voteInfo->name->utf8());
    descContentLabel->setStringValue(m_voteInfo->desc->utf8());
    UpdateNumbers();
    StartTimer();
    m_isLocalUserCreate = LocalUserId() == m_voteInfo->creatorID;
  }
  languageChanged();
  // The identifiers must be the ones tableViewViewForTableColumn asks for, and both kinds are
  // registered because a creator's table changes from ballot rows to result rows while it is open.
  tableView->registerViewBuilder(VoteCellView::kIdentifier, [] { return VoteCellView::make(); });
  tableView->registerViewBuilder(VoteResultCellView::kIdentifier, [] { return VoteResultCellView::make(); });
  tableView->setDataSource(self);
  tableView->setDelegate(self);
  for (const auto& creatorOnly : std::initializer_list<std::shared_ptr<NSView>>{resultButton, voteNumberLabel,
                                                                                numberContentLabel})
    creatorOnly->setHidden(!m_isLocalUserCreate);
  // Someone who may not vote has no use for the buttons, so the table gets their place.
  if (!m_isCanVote) {
    voteButton->setHidden(true);
    discardButton->setHidden(true);
    SetTableBottom(kTableBottomWithoutButtons);
  }
  // Off until at least one option is marked.
  voteButton->setEnabled(IsCanUploadVotingResults());
  toolbarHost = KQDataAreaToolBarHost::make(self, view(), {KQDataAreaToolBar::kTypeVote, {410, 40}, 10});
  LayoutHeader();
}

// Takes the distance from the view's bottom as a positive number. The constraint wants it
// negative, since y grows downwards here and the table ends above the bottom edge.
void KQReceiveVoteVC::SetTableBottom(double bottom) {
  if (tableViewBottomConstraint) tableViewBottomConstraint->constant = -bottom;
  if (isViewLoaded()) view()->layoutSubtreeIfNeeded();
}

// Sets each text that depends on the language, and also the voting method, so remoteUpdateVoteInfo
// calls it for a new vote too. Topic and description are the creator's own words and stay as they
// are. Before the view is loaded it does nothing, as viewDidLoad calls it anyway.
void KQReceiveVoteVC::languageChanged() {
  if (!isViewLoaded()) return;
  topicLabel->setStringValue(votelook::Text("VoteTopic"));
  descLabel->setStringValue(votelook::Text("VoteDescription"));
  voteMethodLabel->setStringValue(votelook::Text("VoteMethod"));
  voteNumberLabel->setStringValue(votelook::Text("VoteUserCount"));
  voteTimeLabel->setStringValue(votelook::Text("VoteDuraTime"));
  methodContentLabel->setStringValue(
      votelook::Text(m_voteInfo && m_voteInfo->isRememberNameVote ? "RegisteredVote" : "NotRegisteredVote"));
  UpdateNumbers();
  voteButton->setTitle(votelook::Text("Voting"));
  discardButton->setTitle(votelook::Text("AbstainVoting"));
  // The button stops the vote until the state is ended and exports from then on, in step with the
  // test in onResultButtonClicked.
  resultButton->setTitle(votelook::Text(m_type < kStateEnded ? "StopVoting" : "ExportVoteResult"));
}

// May be called before the view exists, when an answer arrives early: the counts are then kept in
// the vote and shown by viewDidLoad.
void KQReceiveVoteVC::UpdateNumbers() {
  if (!m_voteInfo || !numberContentLabel) return;
  numberContentLabel->setStringValue(FormatLocalizedText(
      votelook::Text("UserCount"),
      {Count(m_voteInfo->allUserCount), Count(m_voteInfo->votedUserCount), Count(m_voteInfo->giveUpUserCount)}));
}

// Works in a fixed order: lay out to learn the label widths, measure the texts at those widths,
// set the heights and the line, lay out again, then size the rows to the new table width.
// Measuring before the first layout would use stale widths and break lines in the wrong places.
void KQReceiveVoteVC::LayoutHeader() {
  if (!m_voteInfo || !isViewLoaded()) return;
  view()->layoutSubtreeIfNeeded();
  const double ht = ReceiveVoteCellHeight::TextHeight(m_voteInfo->name->utf8(), false, 12,
                                                      topicContentLabel->frame().size.width);
  const double hd = ReceiveVoteCellHeight::TextHeight(m_voteInfo->desc->utf8(), false, 12,
                                                      descContentLabel->frame().size.width);
  topicContentHeightConstraint->constant = ht;
  descContentHeightConstraint->constant = hd;
  // With a topic of 16 points and a description of 32, the line stands at 16 + 32 + 80 = 128 for a
  // voter and at 214 for the creator.
  hLineViewTopConstraint->constant = ht + hd + (m_isLocalUserCreate ? kCreatorHeader : kVoterHeader);
  view()->layoutSubtreeIfNeeded();
  // The rows take the width the scroll view shows.
  if (auto clip = tableView->superview()) {
    NSRect frame = tableView->frame();
    frame.size.width = clip->bounds().size.width;
    tableView->setFrame(frame);
  }
  // Row heights depend on the vote and on the width, so both are handed over before the heights
  // are computed. The table asks for those heights during the reload, which therefore comes last.
  m_cellFrames.voteInfo = m_voteInfo;
  m_cellFrames.viewWidth = tableView->frame().size.width;
  m_cellFrames.updateCellHeight();
  tableView->reloadData();
}

// Another width breaks the texts and options differently, so the header and all rows are measured
// again.
void KQReceiveVoteVC::viewDidResize() {
  if (!isViewLoaded()) return;
  LayoutHeader();
  if (toolbarHost) toolbarHost->updateTrackingAreas();
}

void KQReceiveVoteVC::onItemClosed() {
  // A closed tab's countdown would still end the vote for everyone.
  StopTimer();
  if (saveCompleteWindow && saveCompleteWindow->isVisible()) saveCompleteWindow->close();
}

void KQReceiveVoteVC::ReloadRows() {
  if (isViewLoaded()) tableView->reloadData();
}

// Counts measured rows, not questions: the table stays empty until LayoutHeader has run for a
// vote.
long KQReceiveVoteVC::numberOfRowsInTableView(NSTableView&) {
  return m_cellFrames.voteInfo ? static_cast<long>(m_cellFrames.voteCellSize.size()) : 0;
}

// The creator sees result rows as soon as the state has left open; a voter keeps the ballot row
// throughout. An abstention alone leaves the state open when the creator can vote himself, so his
// ballot rows stay until a real answer comes or his own ballot closes.
std::shared_ptr<NSView> KQReceiveVoteVC::tableViewViewForTableColumn(NSTableView& table,
                                                                     const std::shared_ptr<NSTableColumn>&, long row) {
  auto question = m_voteInfo ? Question(*m_voteInfo, row) : nullptr;
  if (!question || static_cast<size_t>(row) >= m_cellFrames.voteCellSize.size()) return nullptr;
  const auto& heights = m_cellFrames.voteCellSize[size_t(row)]->itemHeights;
  auto self = std::static_pointer_cast<KQReceiveVoteVC>(NSObject::shared_from_this());
  if (m_type > kStateOpen && m_isLocalUserCreate) {
    auto cell = std::dynamic_pointer_cast<VoteResultCellView>(table.makeViewWithIdentifier(VoteResultCellView::kIdentifier, this));
    if (!cell) return nullptr;
    // Rows count from 0, the number shown to people from 1.
    cell->setIndex(row + 1);
    cell->setItemHeights(heights);
    cell->setVoteItem(question);
    cell->delegate = self;
    // Once locked a result row stays locked.
    if (!m_isCanVote || m_type > kStateArriving) cell->setIsNotSelected(true);
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<VoteCellView>(table.makeViewWithIdentifier(VoteCellView::kIdentifier, this));
  if (!cell) return nullptr;
  cell->setIndex(row + 1);
  cell->setItemHeights(heights);
  cell->setVoteItem(question);
  cell->delegate = self;
  // Set either way on each call, because a reused row may still carry the lock of the question it
  // showed before.
  cell->setIsNotSelected(!(m_isCanVote && m_type < kStateClosed));
  return cell;
}

// The measured height covers the ballot part. A result row adds one VoteResultItemView per option
// and a fixed extra, so three options add 3 * kHeight + kExtraHeight. As this is added on demand,
// a change of state needs a reload but no new measuring.
double KQReceiveVoteVC::tableViewHeightOfRow(NSTableView&, long row) {
  auto question = m_voteInfo ? Question(*m_voteInfo, row) : nullptr;
  if (!question || row < 0 || static_cast<size_t>(row) >= m_cellFrames.voteCellSize.size()) return kMissingRowHeight;
  double height = m_cellFrames.voteCellSize[size_t(row)]->cellHeight;
  // Must stay the same test as in tableViewViewForTableColumn, or a result row would get the
  // height of a ballot row.
  if (m_type > kStateOpen && m_isLocalUserCreate)
    height += VoteResultItemView::kHeight * double(question->optionList->count()) + VoteResultCellView::kExtraHeight;
  return height;
}

void KQReceiveVoteVC::voteCellView(VoteCellView& cell, int64_t itemIndex) { selectedCellView(cell, itemIndex); }

void KQReceiveVoteVC::voteResultCellView(VoteResultCellView& cell, int64_t itemIndex) {
  selectedCellView(cell, itemIndex);
}

// Both kinds of row report their presses here. The mark goes into the vote itself, and the reload
// then draws the rows from it.
void KQReceiveVoteVC::selectedCellView(NSView& cell, int64_t itemIndex) {
  const long row = tableView->rowForView(cell);
  auto question = m_voteInfo ? Question(*m_voteInfo, row) : nullptr;
  if (question) {
    auto options = Options(*question);
    // Type 1 is a single choice: the pressed option is set and the others are cleared. With three
    // options a press on index 1 gives 0, 1, 0, and a second press on it changes nothing. For
    // other types a press turns just that option on or off.
    if (question->type == 1) {
      for (size_t i = 0; i < options.size(); ++i) options[i]->isSelected = static_cast<int64_t>(i) == itemIndex ? 1 : 0;
    } else if (itemIndex >= 0 && static_cast<size_t>(itemIndex) < options.size()) {
      auto& option = options[size_t(itemIndex)];
      option->isSelected = option->isSelected ? 0 : 1;
    }
  }
  voteButton->setEnabled(IsCanUploadVotingResults());
  ReloadRows();
}

// One marked option in any question is enough: a voter may leave the other questions blank.
bool KQReceiveVoteVC::IsCanUploadVotingResults() const {
  if (!m_voteInfo) return false;
  for (const auto& question : Questions(*m_voteInfo))
    for (const auto& option : Options(*question))
      if (option->isSelected) return true;
  return false;
}

// Collects the marks as pairs of question index and option indexes. Blank questions are left out
// but still counted: if the first of two questions is blank and the second has options 0 and 2
// marked, the answer holds one entry with itemIndex 1 and the list 0, 2.
std::shared_ptr<NSMutableArray> KQReceiveVoteVC::Answer() const {
  auto answer = NSMutableArray::make();
  if (!m_voteInfo) return answer;
  int64_t index = 0;
  for (const auto& question : Questions(*m_voteInfo)) {
    auto result = std::make_shared<VoteResultItemObj>();
    result->itemIndex = index++;
    int64_t n = 0;
    for (const auto& option : Options(*question)) {
      if (option->isSelected) result->itemSelectList->addObject(NSNumber::numberWithInteger(n));
      ++n;
    }
    if (result->itemSelectList->count() > 0) answer->addObject(result);
  }
  return answer;
}

// Without a room the answer is only logged as undelivered, and the ballot closes all the same.
void KQReceiveVoteVC::SendAnswer(bool giveUp, const std::shared_ptr<NSMutableArray>& answer) {
  if (!m_voteInfo) return;
  const uint64_t local = LocalUserId();
  auto window = MainFrame();
  auto adaptor = window ? window->meetingRoomActionAdaptor() : nullptr;
  if (adaptor) adaptor->VoteResult(local, m_voteInfo->creatorID, m_voteInfo->voteID, giveUp ? 1 : 0, answer.get());
  else UiLogLine("KQReceiveVoteVC: the answer to vote %" PRIu64 " has no room to go to", m_voteInfo->voteID);
  // The room never hands the creator his own answer back.
  if (m_isLocalUserCreate) updateVoteResult(local, giveUp, answer);
  // Comes after the counting, because counting a real answer sets the state to arriving. The
  // countdown goes on, as the creator's ballot still has to end the vote when the time is up.
  stopVote(false);
}

void KQReceiveVoteVC::onVoteButtonClicked(const Id&) {
  // The state is tested again here, so a press that arrives after the ballot closed sends nothing.
  if (m_type >= kStateClosed || !m_isCanVote) return;
  SendAnswer(false, Answer());
}

void KQReceiveVoteVC::onDiscardButtonClicked(const Id&) {
  if (m_type >= kStateClosed || !m_isCanVote) return;
  // Abstaining sends an empty list, even if options are marked in the ballot.
  SendAnswer(true, NSMutableArray::make());
}

// Counts one person's answer on the creator's ballot. The tests run from the role to the state to
// the person, and only an answer that passes them all changes a number. Everything works without a
// loaded view, as the drawing calls test for it themselves.
void KQReceiveVoteVC::updateVoteResult(uint64_t userId, bool giveUp, const std::shared_ptr<NSMutableArray>& result) {
  if (!m_voteInfo) return;
  const uint64_t voteId = m_voteInfo->voteID;
  if (!m_isLocalUserCreate) {
    UiLogLine("KQReceiveVoteVC: an answer to vote %" PRIu64 " from %" PRIu64 " reached a voter's ballot, dropped", voteId,
              userId);
    return;
  }
  // Only the ended state refuses answers. A closed ballot just means that the creator has voted or
  // can't, while others may still answer.
  if (m_type == kStateEnded) {
    UiLogLine("KQReceiveVoteVC: an answer to the ended vote %" PRIu64 " from %" PRIu64 ", dropped", voteId, userId);
    return;
  }
  if (std::find(m_dstUsers.begin(), m_dstUsers.end(), userId) == m_dstUsers.end()) {
    UiLogLine("KQReceiveVoteVC: an answer to vote %" PRIu64 " from %" PRIu64 ", who was not asked, dropped", voteId, userId);
    return;
  }
  // insert reports false for someone already in the set, so the test and the note are one step.
  // The first answer stands, whatever it contains.
  if (!m_counted.insert(userId).second) {
    UiLogLine("KQReceiveVoteVC: a second answer to vote %" PRIu64 " from %" PRIu64 ", dropped", voteId, userId);
    return;
  }
  // An abstention raises its own count and nothing else: it takes no part in the percentages.
  if (giveUp) {
    ++m_voteInfo->giveUpUserCount;
  } else {
    m_type = kStateArriving;
    ++m_voteInfo->votedUserCount;
    auto questions = Questions(*m_voteInfo);
    // Each question once per answer and each option once per question, however often
    // the answer names them; a single choice with more than one option counts for none.
    std::set<int64_t> answered;
    if (result)
      for (const Id& element : result->items()) {
        auto answer = ns_cast<VoteResultItemObj>(element);
        // Indexes come from another person's program, so anything outside the question list is
        // passed over before it is used to reach an element.
        if (!answer || answer->itemIndex < 0 || static_cast<size_t>(answer->itemIndex) >= questions.size()) continue;
        if (!answered.insert(answer->itemIndex).second) {
          UiLogLine("KQReceiveVoteVC: question %" PRId64 " of vote %" PRIu64 " answered twice by %" PRIu64 ", once counted",
                    answer->itemIndex, voteId, userId);
          continue;
        }
        const auto& question = questions[size_t(answer->itemIndex)];
        auto options = Options(*question);
        std::set<int64_t> chosen;
        // Numbers outside the options are dropped and repeats fall together in the set. For a
        // single choice with three options, the list 1, 1, 7 becomes just 1 and counts, while 0, 2
        // keeps two options and is refused below.
        for (const Id& number : answer->itemSelectList->items())
          if (auto n = ns_cast<NSNumber>(number); n && n->integerValue() >= 0 && static_cast<size_t>(n->integerValue()) < options.size())
            chosen.insert(n->integerValue());
        if (question->type == 1 && chosen.size() > 1) {
          UiLogLine("KQReceiveVoteVC: %zu options of the single choice %" PRId64 " of vote %" PRIu64 " from %" PRIu64
                    ", none counted",
                    chosen.size(), answer->itemIndex, voteId, userId);
          continue;
        }
        for (int64_t n : chosen) ++options[size_t(n)]->selectUserCount;
      }
    // At least this voter has been counted, so the divisor isn't zero. All options are worked out
    // again because the divisor grew: an option chosen by the first voter stands at 1, and at 0.5
    // once a second voter has chosen another. The value is a fraction, not a number out of 100.
    const double voted = double(m_voteInfo->votedUserCount);
    for (const auto& question : questions)
      for (const auto& option : Options(*question))
        option->percentage = option->selectUserCount > 0 ? double(option->selectUserCount) / voted : 0;
  }
  // Both kinds of answer count towards the end: with 5 people asked, 3 votes and 2 abstentions
  // close the vote and stop the countdown early.
  if (m_voteInfo->votedUserCount + m_voteInfo->giveUpUserCount >= m_voteInfo->allUserCount) {
    stopVote(true);
  } else {
    // A creator without a ballot has nothing left to fill in, so his rows are locked as results
    // while further answers are still taken.
    if (!m_isCanVote && m_type <= kStateArriving) m_type = kStateClosed;
    ReloadRows();
  }
  UpdateNumbers();
}

// Closes the local ballot: the voting buttons go and the rows are locked. With stopCountdown false
// the time runs on, which SendAnswer needs. The creator's button keeps its stop title, since
// closed isn't yet ended.
void KQReceiveVoteVC::stopVote(bool stopCountdown) {
  // An ended vote stays ended: its button exports.
  if (m_type == kStateEnded) return;
  m_type = kStateClosed;
  if (stopCountdown) StopTimer();
  if (m_isCanVote && isViewLoaded()) {
    voteButton->setHidden(true);
    discardButton->setHidden(true);
    SetTableBottom(kTableBottomWithoutButtons);
  }
  ReloadRows();
}

// Serves the button and the end of the countdown alike. The first call ends the vote and a later
// one exports. Only the creator's ballot tells the room to stop; a voter's countdown ends just his
// own ballot.
void KQReceiveVoteVC::onResultButtonClicked(const Id&) {
  if (m_type == kStateEnded) return ExportResults();
  if (m_isLocalUserCreate && m_voteInfo) {
    auto window = MainFrame();
    auto adaptor = window ? window->meetingRoomActionAdaptor() : nullptr;
    if (adaptor) adaptor->StopVote(m_voteInfo->creatorID, m_voteInfo->voteID);
    else UiLogLine("KQReceiveVoteVC: the stop of vote %" PRIu64 " has no room to go to", m_voteInfo->voteID);
    if (isViewLoaded()) {
      resultButtonWidthConstraint->constant = kExportButtonWidth;
      // The button draws a picture over its title's centre: the picture stands left of it.
      resultButtonIcon->setImage(NSImage::imageNamed("vote_export"));
      resultButtonIcon->setHidden(false);
      resultButton->setTitle(votelook::Text("ExportVoteResult"));
      view()->layoutSubtreeIfNeeded();
    }
  }
  // Either way the countdown is gone before the state becomes ended. A tick after that would come
  // back to this method and start an export.
  if (m_type > kStateArriving) StopTimer();
  else stopVote(true);
  // Set after stopVote, which would return at once for an ended vote and otherwise sets the state
  // to closed.
  m_type = kStateEnded;
  ReloadRows();
}

// Replaces the vote in an existing ballot and opens it again. Before the view is loaded only the
// data is taken over, and viewDidLoad does the rest, the countdown included.
void KQReceiveVoteVC::remoteUpdateVoteInfo(const std::shared_ptr<VoteInfoObj>& info) {
  if (!info) return;
  // Has to come before m_seconds is set, because stopping puts the remaining time at 0.
  StopTimer();
  m_voteInfo = info;
  m_type = kStateOpen;
  // The same people may answer the new vote, so the record of who has answered starts empty.
  m_counted.clear();
  m_seconds = info->dura * 60;
  if (!isViewLoaded()) return;
  topicContentLabel->setStringValue(info->name->utf8());
  descContentLabel->setStringValue(info->desc->utf8());
  voteButton->setHidden(false);
  voteButton->setEnabled(false);
  discardButton->setHidden(false);
  SetTableBottom(kTableBottom);
  StartTimer();
  languageChanged();
  LayoutHeader();
}

// The callback holds only a weak pointer: this object keeps the timer, and a strong pointer back
// would keep both alive for good. Needs an object already owned by a shared_ptr, so it can't be
// called from the constructor.
void KQReceiveVoteVC::StartTimer() {
  std::weak_ptr<KQReceiveVoteVC> weak = std::static_pointer_cast<KQReceiveVoteVC>(NSObject::shared_from_this());
  m_timer = BLGCDTimer::timerWithStartTime(0, 1, true, false, [weak](const BLTimer&) {
    if (auto self = weak.lock()) self->UpdateVoteRemainTime();
  });
}

// A second call finds no timer and leaves the shown time alone. Otherwise the label ends at 0,
// even when the vote was stopped early.
void KQReceiveVoteVC::StopTimer() {
  if (!m_timer) return;
  BLGCDTimer::cancelTimer(m_timer);
  m_timer.reset();
  m_seconds = 0;
  ShowRemainTime();
}

void KQReceiveVoteVC::ShowRemainTime() {
  if (!m_voteInfo || !timeContentLabel) return;
  timeContentLabel->setStringValue(
      FormatLocalizedText(votelook::Text("DuraTime"), {Count(m_voteInfo->dura), Count(m_seconds)}));
}

// Shows first and subtracts afterwards, so 0 is shown for a full tick. With a dura of 1 the ticks
// show 60 down to 0, which takes 61 of them, and the 62nd finds -1 and ends the vote.
void KQReceiveVoteVC::UpdateVoteRemainTime() {
  if (m_seconds < 0) return onResultButtonClicked(resultButton);
  ShowRemainTime();
  --m_seconds;
}

void KQReceiveVoteVC::ShowAlert(const char* key) {
  alert = NSAlert::make();
  alert->setMessageText(votelook::Text(key));
  alert->addButtonWithTitle(votelook::Text("mainframeWnd_btn_Ok"));
  alert->beginSheetModalForWindow(MeetingWindow(), nullptr);
}

// Writes the result file and then offers to open its folder. Write gives back an empty string when
// it succeeded and otherwise the key of the text to show.
void KQReceiveVoteVC::ExportResults() {
  if (!m_voteInfo) return;
  const std::string folder = voteexport::Folder();
  const std::string fileName = voteexport::FileName();
  m_directPath = folder;
  const std::string failure = voteexport::Write(folder, fileName, voteexport::Content(*m_voteInfo));
  if (!failure.empty()) return ShowAlert(failure.c_str());
  // The two parts are joined as they are, so the folder string has to end with its own separator.
  m_exportedFile = folder + fileName;
  // A repeated export writes the file again but leaves a window that is already up as it stands.
  if (saveCompleteWindow->isVisible()) return;
  // Texts are set at each showing, so a change of language since the last export is picked up
  // without any work in languageChanged.
  okButton->setTitle(votelook::Text("mainframeWnd_btn_Ok"));
  cancelButton->setTitle(votelook::Text("mainframeWnd_btn_Cancel"));
  saveResultHintLabel->setStringValue(FormatLocalizedText(votelook::Text("SaveVoteResultHint"), {folder}));
  if (auto meeting = MeetingWindow()) {
    // As a child the window stays above the meeting window and moves along with it.
    meeting->addChildWindow(saveCompleteWindow, NSWindowOrderingMode::kAbove);
    if (auto ctrl = MainFrame()) ctrl->showWindow(nullptr);
  }
  saveCompleteWindow->makeKeyAndOrderFront();
  saveCompleteWindow->center();
}

// A folder that can't be opened is only logged. The window closes in both cases, as the file
// itself is already written.
void KQReceiveVoteVC::onOkButtonClicked(const Id&) {
  std::string reason;
  if (!platform::OpenFolder(m_directPath, &reason))
    UiLogLine("KQReceiveVoteVC: the folder %s was not opened: %s", m_directPath.c_str(), reason.c_str());
  saveCompleteWindow->close();
}

void KQReceiveVoteVC::onCancelButtonClicked(const Id&) { saveCompleteWindow->close(); }

// Receives the action strings that loadView gave the buttons and returns true for those handled
// here. Others go on to the base class, so a new button needs a line here or its presses end
// there.
bool KQReceiveVoteVC::performAction(const std::string& action, const Id& sender) {
  if (action == "onVoteButtonClicked:") return onVoteButtonClicked(sender), true;
  if (action == "onDiscardButtonClicked:") return onDiscardButtonClicked(sender), true;
  if (action == "onResultButtonClicked:") return onResultButtonClicked(sender), true;
  if (action == "onOkButtonClicked:") return onOkButtonClicked(sender), true;
  if (action == "onCancelButtonClicked:") return onCancelButtonClicked(sender), true;
  return KQViewMeetingDataItemCtrl::performAction(action, sender);
}
