/*
 * Builds and runs the voter picker: a table of members with check boxes, a duration field and a
 * named-vote box. The view hierarchy is laid out first; loading then fills userList and only
 * afterwards connects the table to it. The isSelected flags in userList are the shared state: row
 * clicks and the select-all box write them, the cells and the confirm step read them. Confirming
 * passes the chosen ids, the minutes and two flags to the delegate, while a failed check opens a
 * modal hint instead. The hint's run is ended through a close relay set as the window's delegate,
 * not by the button handler itself.
 */
#include "ui/dataarea/votes/KQVoteUserListVC.h"

#include <cctype>
#include <cinttypes>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSScrollView.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/dataarea/votes/VoteViewLook.h"
#include "ui/dataarea/votes/VoteWindows.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/UiLog.h"

namespace {

constexpr const char* kFrameHex = "E6E7E8";
constexpr NSSize kHintSize{320, 140};

// Gives a pointer the caller does not own, or null when there is no data container, so callers
// test it before use.
UserMgrAdaptor* Users() {
  auto* data = ConfDataContainerAdaptor::getInstance();
  return data ? data->userMgr.get() : nullptr;
}

// The layer is requested before layer() is touched, since the border is drawn by the layer and not
// by the view.
void Border(NSView& view) {
  view.setWantsLayer(true);
  view.layer().borderWidth = 1;
  view.layer().borderColor = kq_rgbByHexString(kFrameHex);
}

// The action text is matched literally in performAction, so a new button needs a branch there as
// well as its string here.
std::shared_ptr<NSButton> PushButton(const std::shared_ptr<NSResponder>& target, const std::string& action, NSRect frame) {
  auto button = NSButton::make(frame);
  button->setTarget(target);
  button->setAction(action);
  button->setFont(NSFont::systemFontOfSize(12));
  return button;
}

// Starts from PushButton so that target, action and font are set the same way, then switches the
// type. Captions are separate labels beside the box.
std::shared_ptr<NSButton> CheckBox(const std::shared_ptr<NSResponder>& target, const std::string& action, NSRect frame) {
  auto button = PushButton(target, action, frame);
  button->setButtonType(NSButtonType::kSwitch);
  return button;
}

}  // namespace

std::shared_ptr<KQVoteUserListVC> KQVoteUserListVC::make() { return std::make_shared<KQVoteUserListVC>(); }

// The window is shared and may outlive this object, while the relay is held here, so the window's
// delegate is cleared first.
KQVoteUserListVC::~KQVoteUserListVC() {
  if (hintWindow) hintWindow->setDelegate(nullptr);
  UiLogLine("KQVoteUserListVC dealloc");
}

void KQVoteUserListVC::loadView() {
  auto self = std::static_pointer_cast<KQVoteUserListVC>(NSObject::shared_from_this());
  auto root = votewindows::MakeTopDownView(NSMakeRect(0, 0, kViewSize.width, kViewSize.height));
  selectUserLabel = votelook::Label("");
  selectUserLabel->setFrame(NSMakeRect(20, 14, 380, 18));
  selectAllView = NSView::make(NSMakeRect(20, 40, 380, 32));
  selectAllButton = CheckBox(self, "onSelectAllUserButtonClicked:", NSMakeRect(12, 8, 16, 16));
  allUserLabel = votelook::Label("");
  allUserLabel->setFrame(NSMakeRect(36, 8, 300, 16));
  selectAllView->addSubview(selectAllButton);
  selectAllView->addSubview(allUserLabel);
  // The row above covers y 40 to 72 and this one starts at 71, so the two one-point borders fall
  // on the same line instead of doubling.
  selectAllHintView = NSView::make(NSMakeRect(20, 71, 380, 212));
  auto scroll = NSScrollView::make(NSMakeRect(0, 0, 380, 212));
  allUserTableView = NSTableView::make(NSMakeRect(0, 0, 380, 212));
  auto column = NSTableColumn::make("VoteUserColumn");
  allUserTableView->addTableColumn(column);
  // A header of zero height leaves the whole frame to the rows.
  allUserTableView->headerView()->setFrame(NSMakeRect(0, 0, 380, 0));
  scroll->setDocumentView(allUserTableView);
  scroll->setHasVerticalScroller(true);
  selectAllHintView->addSubview(scroll);
  // The action is empty because a click needs no reaction: the state is read once, when the choice
  // is confirmed.
  rememberUserNameButton = CheckBox(self, "", NSMakeRect(32, 302, 16, 16));
  remeberUserNameLabel = votelook::Label("");
  remeberUserNameLabel->setFrame(NSMakeRect(56, 302, 200, 16));
  duraTimeLabel = votelook::Label("");
  duraTimeLabel->setFrame(NSMakeRect(32, 342, 90, 16));
  reduceTimeButton = PushButton(self, "onReduceTimeButtonClicked:", NSMakeRect(126, 336, 28, 28));
  reduceTimeButton->setTitle("-");
  timeTextField = BRNumberField::make(NSMakeRect(158, 338, 48, 24));
  timeTextField->setAlignment(NSTextAlignment::kCenter);
  addTimeButton = PushButton(self, "onAddTimeButtonClicked:", NSMakeRect(210, 336, 28, 28));
  addTimeButton->setTitle("+");
  minuteLabel = votelook::Label("");
  minuteLabel->setFrame(NSMakeRect(246, 342, 100, 16));
  cancelButton = PushButton(self, "onCancelButtonClicked:", NSMakeRect(110, 392, 90, 30));
  okButton = PushButton(self, "onConfirmButtonClicked:", NSMakeRect(220, 392, 90, 30));
  // The Return key presses OK.
  okButton->setKeyEquivalent("\r");
  for (const auto& view : std::initializer_list<std::shared_ptr<NSView>>{
           selectUserLabel, selectAllView, selectAllHintView, rememberUserNameButton, remeberUserNameLabel, duraTimeLabel,
           reduceTimeButton, timeTextField, addTimeButton, minuteLabel, cancelButton, okButton})
    root->addSubview(view);
  setView(root);
}

// The order matters: the hint window is built before languageChanged so that its button gets a
// title, and userList is filled before the table receives its data source and reloads.
void KQVoteUserListVC::viewDidLoad() {
  KQViewController::viewDidLoad();
  Border(*selectAllView);
  Border(*selectAllHintView);
  Border(*allUserTableView);
  BuildHintWindow();
  languageChanged();
  userList.clear();
  if (UserMgrAdaptor* users = Users()) {
    auto list = NSMutableArray::make();
    users->getUserList(list.get());
    // Elements that are not user records are skipped. The order of this list becomes the row order
    // and later the order of the ids handed to the delegate.
    for (const Id& element : list->items())
      if (auto user = ns_cast<RoomUserInfoObj>(element)) {
        auto entry = std::make_shared<VoteUserModel>(*user);
        entry->isSelected = true;
        userList.push_back(entry);
      }
  }
  // Left open by the layout: everyone chosen, anonymous, OK on, 15 minutes.
  selectAllButton->setState(NSControlStateValueOn);
  rememberUserNameButton->setState(NSControlStateValueOff);
  okButton->setEnabled(true);
  timeTextField->setStringValue(std::to_string(kInitialMinutes));
  auto self = std::static_pointer_cast<KQVoteUserListVC>(NSObject::shared_from_this());
  allUserTableView->setRowHeight(kRowHeight);
  allUserTableView->setDataSource(self);
  allUserTableView->setDelegate(self);
  allUserTableView->reloadData();
  if (hintWindow->isVisible()) hintWindow->close();
}

void KQVoteUserListVC::BuildHintWindow() {
  auto self = std::static_pointer_cast<KQVoteUserListVC>(NSObject::shared_from_this());
  hintWindow = votewindows::MakeHintWindow(kHintSize);
  auto content = hintWindow->contentView();
  hintLabel = votelook::Label("");
  hintLabel->setFrame(NSMakeRect(20, 30, kHintSize.width - 40, 40));
  hintLabel->setAlignment(NSTextAlignment::kCenter);
  hintOkButton = PushButton(self, "onHintOkButtonClicked:", NSMakeRect((kHintSize.width - 90) / 2, 90, 90, 30));
  content->addSubview(hintLabel);
  content->addSubview(hintOkButton);
  // The relay is held by this object, so a strong capture would form a cycle and neither would
  // ever be freed. With the weak one, a close after destruction does nothing.
  std::weak_ptr<KQVoteUserListVC> weak = self;
  m_hintRelay = std::make_shared<VoteWindowCloseRelay>([weak] {
    if (auto owner = weak.lock()) owner->stopHintWnd();
  });
  hintWindow->setDelegate(m_hintRelay);
}

// Needs the labels made in loadView. Only the hint button is tested, as it is built in a separate
// step.
void KQVoteUserListVC::languageChanged() {
  selectUserLabel->setStringValue(votelook::Text("PleaseSelectUsers"));
  allUserLabel->setStringValue(votelook::Text("AllUsers"));
  remeberUserNameLabel->setStringValue(votelook::Text("RegisteredVote"));
  duraTimeLabel->setStringValue(votelook::Text("SetDuraTime"));
  // The value is in minutes.
  minuteLabel->setStringValue(votelook::Text("Minutes"));
  cancelButton->setTitle(votelook::Text("mainframeWnd_btn_Cancel"));
  okButton->setTitle(votelook::Text("mainframeWnd_btn_Ok"));
  if (hintOkButton) hintOkButton->setTitle(votelook::Text("mainframeWnd_btn_Ok"));
}

long KQVoteUserListVC::numberOfRowsInTableView(NSTableView&) { return static_cast<long>(userList.size()); }

std::shared_ptr<NSView> KQVoteUserListVC::tableViewViewForTableColumn(NSTableView& tableView,
                                                                      const std::shared_ptr<NSTableColumn>&, long row) {
  if (row < 0 || static_cast<size_t>(row) >= userList.size()) return nullptr;
  // A cell may come back from an earlier row, so name, check state, background and delegate are
  // all set again below, whether it is reused or new.
  auto cell = std::dynamic_pointer_cast<VoteUserListCell>(tableView.makeViewWithIdentifier(VoteUserListCell::kIdentifier, this));
  if (!cell) cell = VoteUserListCell::init();
  const auto& entry = userList[size_t(row)];
  cell->setName(entry->name);
  cell->setIsSelected(entry->isSelected);
  cell->setWantsLayer(true);
  cell->layer().backgroundColor = kq_rgbByHexString(row % 2 ? "F8F8F8" : "FFFFFF");
  cell->delegate = std::static_pointer_cast<KQVoteUserListVC>(NSObject::shared_from_this());
  return cell;
}

void KQVoteUserListVC::voteUserListCellDidSelectButtonClicked(VoteUserListCell& cell, const std::shared_ptr<NSButton>& button) {
  // The cell carries no index; its row is looked up from its place in the table. A negative result
  // means it is not in the table, and then no flag changes.
  const long row = allUserTableView->rowForView(cell);
  if (row >= 0 && static_cast<size_t>(row) < userList.size())
    userList[size_t(row)]->isSelected = button->state() == NSControlStateValueOn;
  UpdateSelectionState();
}

// Derives both controls from the flags: with three voters and one unchecked, the select-all box
// goes off but OK stays enabled; with none checked, both go off.
void KQVoteUserListVC::UpdateSelectionState() {
  bool all = true, any = false;
  for (const auto& entry : userList) {
    all = all && entry->isSelected;
    any = any || entry->isSelected;
  }
  selectAllButton->setState(all ? NSControlStateValueOn : NSControlStateValueOff);
  okButton->setEnabled(any);
}

// The box has already toggled when its action runs, so its state is the new value for the whole
// list. The reload is needed because the visible cells were given the old flags.
void KQVoteUserListVC::onSelectAllUserButtonClicked(const Id&) {
  const bool on = selectAllButton->state() == NSControlStateValueOn;
  for (const auto& entry : userList) entry->isSelected = on;
  okButton->setEnabled(on);
  allUserTableView->reloadData();
}

// Reads leading digits after optional spaces and stops at the first other character: " 12x" gives
// 12, "-5" and an empty field give 0.
int64_t KQVoteUserListVC::Minutes() const {
  const std::string text = timeTextField->stringValue();
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  int64_t value = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    value = value * 10 + (text[at] - '0');
    // For "12345678" the loop stops at 1234567, which is still above the maximum and so is refused
    // on confirming.
    if (value > 1000000) break;  // far beyond any limit; no overflow
  }
  return value;
}

// An empty field, 0 and 1 all become 1; 15 becomes 14.
void KQVoteUserListVC::onReduceTimeButtonClicked(const Id&) {
  const int64_t value = Minutes();
  timeTextField->setStringValue(std::to_string(value < 2 ? 1 : value - 1));
}

// An empty field counts as 0 and becomes 1; 98 becomes 99, and 99 or more becomes 99.
void KQVoteUserListVC::onAddTimeButtonClicked(const Id&) {
  const int64_t value = Minutes();
  timeTextField->setStringValue(std::to_string(value < kMaxMinutes ? value + 1 : kMaxMinutes));
}

void KQVoteUserListVC::onCancelButtonClicked(const Id&) {
  if (auto target = delegate.lock()) target->onCancelStartVote();
}

// The local user's state is read afresh on each click, as it can change while the list is open. A
// refusal returns before the delegate is called, so the choices stay as they are for another try.
void KQVoteUserListVC::onConfirmButtonClicked(const Id&) {
  RoomUserInfoObj local;
  UserMgrAdaptor* users = Users();
  if (!users || !users->getLocalUser(&local) || local.bDataState != 2)
    return showHintWindow(votelook::Text("OnlySpeakerCanVote"));
  // Holding the locked pointer keeps the delegate alive until its callback returns.
  auto target = delegate.lock();
  if (!target) return;
  const int64_t minutes = Minutes();
  if (minutes < kMinMinutes || minutes > kMaxMinutes) return showHintWindow(votelook::Text("TimeLimitHint"));
  std::vector<uint64_t> chosen;
  bool localChosen = false;
  for (const auto& entry : userList) {
    if (!entry->isSelected) continue;
    chosen.push_back(entry->userID);
    // Recorded during the same pass, so the flag always agrees with the ids: it is true only if
    // the local user's id was added.
    localChosen = localChosen || entry->userID == local.dwUserID;
  }
  target->onConfirmStartVote(chosen, minutes, rememberUserNameButton->state() == NSControlStateValueOn, localChosen);
}

// Blocks until stopHintWnd ends the modal run. A second text arriving while the hint shows is
// dropped, and the first stays.
void KQVoteUserListVC::showHintWindow(const std::string& text) {
  if (!hintWindow || hintWindow->isVisible()) return;
  hintLabel->setStringValue(text);
  hintWindow->center();
  NSApplication::shared()->runModalForWindow(hintWindow);
}

void KQVoteUserListVC::onHintOkButtonClicked(const Id&) { closeHintWindow(); }

// Closing is enough to end the modal run, since the relay then calls stopHintWnd. The visibility
// test makes a repeated call harmless.
void KQVoteUserListVC::closeHintWindow() {
  if (hintWindow && hintWindow->isVisible()) hintWindow->close();
}

void KQVoteUserListVC::stopHintWnd() {
  // Only the hint's own run ends: the editor's voter window stays modal.
  if (hintWindow) NSApplication::shared()->stopModalForWindow(*hintWindow, NSApplication::kModalResponseStop);
}

// Strings must match exactly, colon included. Those without a branch go to the base class, whose
// answer tells whether they were handled.
bool KQVoteUserListVC::performAction(const std::string& action, const Id& sender) {
  if (action == "onSelectAllUserButtonClicked:") onSelectAllUserButtonClicked(sender);
  else if (action == "onReduceTimeButtonClicked:") onReduceTimeButtonClicked(sender);
  else if (action == "onAddTimeButtonClicked:") onAddTimeButtonClicked(sender);
  else if (action == "onCancelButtonClicked:") onCancelButtonClicked(sender);
  else if (action == "onConfirmButtonClicked:") onConfirmButtonClicked(sender);
  else if (action == "onHintOkButtonClicked:") onHintOkButtonClicked(sender);
  else return KQViewController::performAction(action, sender);
  return true;
}
