/*
 * Runs the member panel: three lists of user ids (everyone, active speakers, open requests), each
 * shown by its own table, beside a documents view. Room events come in with a participant's record
 * or id; the speaker and request lists are edited one id at a time, while the list of everyone is
 * rebuilt from the user manager at a limited rate. The lists hold ids only, and a row reads the
 * current record from the manager when its table asks for a view. Rows already on screen are
 * refreshed in place by finding the button tagged with the user's id. Two switches, told apart by
 * tag, choose the visible table and the visible side.
 */
#include "ui/meeting/members/KQViewMeetingUserCtrl.h"

#include <algorithm>
#include <optional>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSImage.h"
#include "ui/bridges/adaptors/KQLogAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/conversions/AudioDataSink.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/meeting/members/KQUserTableViewRowView.h"
#include "ui/meeting/members/KQViewReqUserItem.h"
#include "ui/meeting/members/KQViewUserItem.h"
#include "ui/meeting/members/MemberRecords.h"
#include "ui/meeting/services/MeetingServices.h"

namespace {

constexpr double kDocSwitchHeight = 36;
constexpr double kListSwitchHeight = 30;
constexpr long kListItemWidth = 71;
// Set on the column of all three tables and compared again when a cell is requested; a column with
// another identifier gets no view.
constexpr const char* kColumn = "UserItem";
constexpr const char* kRowIdentifier = "TableViewItem";
constexpr unsigned kFollowSize = NSViewWidthSizable | NSViewHeightSizable;

// Behind the rows and below the last one.
NSColorRef listBackground() { return NSColor::colorWithRGBA(237 / 255.0, 237 / 255.0, 242 / 255.0, 1); }

// When the all-users list was last asked to be rebuilt, on the main loop's clock; shared
// by every panel (there is one at a time) and kept after one goes.
std::optional<uint64_t> g_lastRebuildRequestMs;

// A key without a text is shown as the key itself, so a label is not left blank by a missing
// entry.
std::string memberText(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

bool listHas(const std::vector<uint64_t>& list, uint64_t id) { return std::find(list.begin(), list.end(), id) != list.end(); }

// Erases the first match, which is enough because the lists hold an id once. The result tells the
// caller whether anything changed, and so whether a reload and a new count are needed.
bool listRemove(std::vector<uint64_t>& list, uint64_t id) {
  auto at = std::find(list.begin(), list.end(), id);
  if (at == list.end()) return false;
  list.erase(at);
  return true;
}

// The tag does two jobs: it names the user the button belongs to, and it is what refreshRow
// searches for to find that user's row. A button left without it would make the row unreachable
// for in-place updates.
void wire(const std::shared_ptr<KQImageStateButton>& button, uint64_t userId,
          const std::shared_ptr<NSResponder>& target, const char* action) {
  button->setTag(long(userId));
  button->setTarget(target);
  button->setAction(action);
}

}  // namespace

std::shared_ptr<KQViewMeetingUserCtrl> KQViewMeetingUserCtrl::make() { return std::make_shared<KQViewMeetingUserCtrl>(); }

KQViewMeetingUserCtrl::~KQViewMeetingUserCtrl() {
  // The timer's callback holds the panel weakly and would do nothing by now; this keeps it from
  // firing at all.
  if (m_deferredRebuild) m_deferredRebuild->invalidate();
}

// Needs the object to be owned by a shared_ptr already, so it cannot be used in the constructor or
// the destructor.
std::shared_ptr<KQViewMeetingUserCtrl> KQViewMeetingUserCtrl::self() {
  return std::static_pointer_cast<KQViewMeetingUserCtrl>(shared_from_this());
}

void KQViewMeetingUserCtrl::loadView() {
  auto view = NSView::make(NSMakeRect(0, 0, kWidth, kHeight));
  view->setAutoresizingMask(kFollowSize);
  setView(view);

  auto background = KQWidgetView::make(view->bounds());
  background->setAutoresizingMask(kFollowSize);
  view->addSubview(background);
  backgroundView = background;

  // The users item carries the title on screen; the label keeps it for whoever reads it.
  lab_Title = NSTextField::make(NSMakeRect(12, kHeight - kDocSwitchHeight + 8, kWidth - 24, 20));
  lab_Title->setBordered(false);
  lab_Title->setEditable(false);
  lab_Title->setDrawsBackground(false);
  lab_Title->setHidden(true);
  view->addSubview(lab_Title);

  docOrUserSwitch = KQSwitchCtrl::make(NSMakeRect(0, kHeight - kDocSwitchHeight, kWidth, kDocSwitchHeight));
  docOrUserSwitch->setAutoresizingMask(NSViewWidthSizable | NSViewMinYMargin);
  view->addSubview(docOrUserSwitch);

  const double listHeight = kHeight - kDocSwitchHeight;
  auto container = KQWidgetView::make(NSMakeRect(0, 0, kWidth, listHeight));
  container->setAutoresizingMask(kFollowSize);
  view->addSubview(container);
  containerView = container;

  // Built here but attached to the container only in initSubviews, next to the documents view.
  usersListView = KQWidgetView::make(container->bounds());
  usersListView->setBackgroundColor(listBackground());
  switch_User = KQSwitchCtrl::make(NSMakeRect(0, listHeight - kListSwitchHeight, kWidth, kListSwitchHeight));
  switch_User->setAutoresizingMask(NSViewWidthSizable | NSViewMinYMargin);
  usersListView->addSubview(switch_User);
  const NSRect tableFrame = NSMakeRect(0, 0, kWidth, listHeight - kListSwitchHeight);
  // Makes one scroll view with a single-column table in it. All three get the same frame and lie
  // on top of each other, so which list is seen depends only on the hidden flags set in
  // initMeetingUserData and onActive.
  auto makeTable = [&](std::shared_ptr<NSScrollView>& scroll, std::shared_ptr<KQTableView>& table) {
    scroll = NSScrollView::make(tableFrame);
    scroll->setAutoresizingMask(kFollowSize);
    scroll->setHasVerticalScroller(true);
    scroll->setDrawsBackground(false);
    table = KQTableView::make(NSMakeRect(0, 0, kWidth, tableFrame.size.height));
    auto column = NSTableColumn::make(kColumn);
    column->setWidth(kWidth);
    table->addTableColumn(column);
    // A header of zero height leaves the rows the whole scroll area.
    table->headerView()->setFrame(NSMakeRect(0, 0, kWidth, 0));
    table->setRowHeight(KQUserTableViewItem::kRowHeight);
    table->setBackgroundColor(listBackground());
    scroll->setDocumentView(table);
    usersListView->addSubview(scroll);
  };
  makeTable(tableView_AllUser, table_AllUser);
  makeTable(tableView_ActiveUser, table_ActiveUser);
  makeTable(tableView_ReqUser, table_ReqUser);
}

// The order matters: the list items must exist before initMeetingUserData writes their "0" counts,
// and languageChanged comes after them because it sets their tooltips.
void KQViewMeetingUserCtrl::viewDidLoad() {
  KQViewController::viewDidLoad();
  initSubviews();
  initUserInfoWindow();
  m_canReloadData = true;
  // Until this object exists getMediaDataSink returns null.
  speakAudioDataSink = std::make_shared<SpeakerAudioDataCallBack>();
  speakAudioDataSink->setObj_Ui(std::static_pointer_cast<IMediaDataSinkAdaptor>(self()));

  switch_User->setTagId(kUserSwitchTag);
  switch_item_AllUser = switch_User->addItem(kListItemWidth);
  switch_item_ActiveUser = switch_User->addItem(kListItemWidth);
  switch_item_RequestUser = switch_User->addItem(kListItemWidth);
  styleListItem(switch_item_AllUser.lock(), "all");
  styleListItem(switch_item_ActiveUser.lock(), "speak");
  styleListItem(switch_item_RequestUser.lock(), "request");
  switch_User->setCtrlDelegate(self());
  switch_User->setActive(0);

  initMeetingUserData();
  languageChanged();
}

void KQViewMeetingUserCtrl::initSubviews() {
  m_documentsVC = MeetingServices::makeDocumentsViewCtrl();
  // Settled before the switch gets its delegate, because onActive uses m_documentsView without a
  // null check.
  m_documentsView = m_documentsVC ? m_documentsVC->view() : nullptr;
  // Without the documents service an empty view stands in, so the switch still has a side.
  if (!m_documentsView) m_documentsView = NSView::make();
  auto container = containerView.lock();
  usersListView->setFrame(container->bounds());
  usersListView->setAutoresizingMask(kFollowSize);
  container->addSubview(usersListView);
  m_documentsView->setFrame(container->bounds());
  container->addSubview(m_documentsView);
  m_documentsView->setAutoresizingMask(kFollowSize);
  m_documentsView->setHidden(true);

  docOrUserSwitch->setTagId(kDocSwitchTag);
  // The two items share the panel's width, users left and documents right, so a member
  // reaches the room's documents tree from the panel itself.
  auto users = docOrUserSwitch->addItem(long(kWidth) / 2);
  userSwitchItem = users;
  // Takes the remainder instead of a second half, so the two items fill the width exactly: a width
  // of 241 would give 120 and 121.
  docSwitchItem = docOrUserSwitch->addItem(long(kWidth) - long(kWidth) / 2);
  for (const auto& item : {users, docSwitchItem.lock()}) {
    if (!item) continue;
    item->setText(memberText(item == users ? "meetingUserView_lab_Title" : "meetingUserView_document"));
    item->setTextSize(14);
    item->setTextMarginLeftTop(NSPoint{35, 4});
    item->setTextColor(kq_rgbByHexString("42424A"), kq_rgbByHexString("3C98FE"));
    item->setImage(KQUserTableViewItem::rowImage("img-login-switch-left-normal"),
                   KQUserTableViewItem::rowImage("img-login-switch-left-hot"),
                   KQUserTableViewItem::rowImage("img-login-switch-left-active"));
  }
  docOrUserSwitch->setCtrlDelegate(self());
  docOrUserSwitch->setActive(0);

  if (auto background = backgroundView.lock()) {
    background->setWantsLayer(true);
    background->setBackgroundColor(NSColor::whiteColor());
  }
}

void KQViewMeetingUserCtrl::styleListItem(const std::shared_ptr<KQSwitchButtonItem>& item, const char* stem) {
  if (!item) return;
  item->setBTextAbsolutePostion(true);
  item->setTextMarginLeftTop(NSPoint{35, 4});
  item->setTextMarginRightBottom(NSPoint{0, 3});
  item->setTextSize(11);
  item->setTextColor(NSColor::colorWithRGBA(113 / 255.0, 113 / 255.0, 113 / 255.0, 1), NSColor::whiteColor());
  // The stem picks a family of three pictures: "all" gives img-meetinguser-switch-all-normal, then
  // -hot and -active.
  const std::string base = std::string("img-meetinguser-switch-") + stem + "-";
  item->setImage(KQUserTableViewItem::rowImage(base + "normal"), KQUserTableViewItem::rowImage(base + "hot"),
                 KQUserTableViewItem::rowImage(base + "active"));
}

void KQViewMeetingUserCtrl::initMeetingUserData() {
  m_allUsers.clear();
  m_activeUsers.clear();
  m_reqUsers.clear();
  auto me = self();
  // The panel acts as delegate and data source for all three tables; listOf later tells them apart
  // by address.
  for (const auto& table : {table_AllUser, table_ActiveUser, table_ReqUser}) {
    table->setKqTableViewDelegate(me);
    table->setDataSource(me);
    table->setDelegate(me);
  }
  // The table of all users stays visible, which matches item 0 made active in viewDidLoad.
  tableView_ActiveUser->setHidden(true);
  tableView_ReqUser->setHidden(true);
  for (const auto& item : {switch_item_AllUser, switch_item_ActiveUser, switch_item_RequestUser})
    if (auto shown = item.lock()) shown->setText("0");
}

// Lists.

bool KQViewMeetingUserCtrl::isVideoWaitingWithUserInfo(const RoomUserInfoObj& user) {
  return members::isVideoWaiting(user);
}

// Audio state 2 means speaking and 1 means asking to speak, so the audio state alone cannot put a
// user in both lists. An active speaker can still be a request user through bDataState 1 or a
// waiting video.
bool KQViewMeetingUserCtrl::isActiveUser(const RoomUserInfoObj& user) { return members::audioState(user) == 2; }

bool KQViewMeetingUserCtrl::isRequestUser(const RoomUserInfoObj& user) {
  return members::audioState(user) == 1 || user.bDataState == 1 || isVideoWaitingWithUserInfo(user);
}

void KQViewMeetingUserCtrl::resetCurrentUserList() {
  ++m_rebuilds;
  // Without a manager the list stays empty and m_allUsers is emptied too.
  UserMgrAdaptor* users = members::userManager();
  // Read as the core keeps them: the walk needs four fields, and converting every
  // participant of a large room was most of a rebuild's time.
  std::vector<RoomUserInfo> list;
  if (users) users->getUserRecords(&list);
  // Sorting pointers avoids moving whole records. They point into list, which must not grow or
  // shrink until the walk is over.
  std::vector<const RoomUserInfo*> records;
  records.reserve(list.size());
  for (const RoomUserInfo& user : list) records.push_back(&user);
  // The walk goes in ascending id, whatever order the manager keeps.
  std::stable_sort(records.begin(), records.end(),
                   [](const auto* a, const auto* b) { return a->dwUserID < b->dwUserID; });
  const uint64_t local = members::localUserId();
  std::vector<uint64_t> rebuilt;
  for (const auto& user : records) {
    // Left out of the panel and of the count: terminal types ending in 6 (6, 16, 26) and users
    // whose bUserState is 1.
    if (user->TerminalType % 10 == 6 || user->bUserState == 1) continue;
    // The local user goes to the front and the presenter to index 1. With ids 3, 5, 8, 9, local 5
    // and presenter 9 the list grows as 3; 5 3; 5 3 8; 5 9 3 8. The size test keeps begin() + 1
    // from running past the end of an empty list; with one entry, appending gives the same place
    // as inserting at 1.
    if (user->dwUserID == local) rebuilt.insert(rebuilt.begin(), user->dwUserID);
    else if (user->bDataState == 2 && rebuilt.size() >= 2) rebuilt.insert(rebuilt.begin() + 1, user->dwUserID);
    else rebuilt.push_back(user->dwUserID);
  }
  m_allUsers = std::move(rebuilt);
}

// Limits how often the whole list is rebuilt when events come in bursts. The first request after a
// quiet spell rebuilds at once; the next one within kThrottleMs starts a timer, and those that
// follow while it is pending add nothing, since its single rebuild reads the manager's state at
// that later time and covers them all.
void KQViewMeetingUserCtrl::addColumnInAllUser() {
  const uint64_t now = NSRunLoop::nowMs();
  if (g_lastRebuildRequestMs && now - *g_lastRebuildRequestMs < kThrottleMs) {
    if (m_canReloadData) {
      // Held weakly so that a pending timer does not keep the panel alive.
      std::weak_ptr<KQViewMeetingUserCtrl> weak = self();
      m_deferredRebuild = NSTimer::scheduledTimer(kDeferredRebuildMs, false, [weak](NSTimer&) {
        if (auto panel = weak.lock()) panel->loadTableView();
      });
    }
    // Closes the gate so that further requests start no second timer; loadTableView opens it
    // again.
    m_canReloadData = false;
  } else {
    resetCurrentUserList();
    table_AllUser->reloadData();
    updateAllUserCount();
  }
  // Stores the time of the request, not of a rebuild, so deferred requests extend the window as
  // well. An immediate rebuild needs kThrottleMs without any request, but a timer already started
  // still fires on time.
  g_lastRebuildRequestMs = now;
}

// The deferred half of addColumnInAllUser. It leaves g_lastRebuildRequestMs alone, so a deferred
// rebuild does not count as a request.
void KQViewMeetingUserCtrl::loadTableView() {
  m_deferredRebuild.reset();
  resetCurrentUserList();
  table_AllUser->reloadData();
  updateAllUserCount();
  m_canReloadData = true;
}

void KQViewMeetingUserCtrl::updateAllUserCount() {
  const int32_t count = int32_t(m_allUsers.size());
  const bool changed = count != m_participantsCount;
  // Stored before the callback runs, so a listener that asks the panel for its count sees the new
  // one.
  m_participantsCount = count;
  setCountText(switch_item_AllUser, m_allUsers.size());
  // A deferred rebuild changes the count after the room's event has been told.
  if (changed && m_participantsCountChanged) m_participantsCountChanged(count);
}

void KQViewMeetingUserCtrl::setCountText(const std::weak_ptr<KQSwitchButtonItem>& item, size_t count) {
  if (auto shown = item.lock()) shown->setText(std::to_string(count));
}

// Takes the id out directly instead of asking for a rebuild, so the row and the count go at once
// even inside the throttle window.
void KQViewMeetingUserCtrl::removeColumnInAllUser(const RoomUserInfoObj& user) {
  if (!listRemove(m_allUsers, user.dwUserID)) return;
  table_AllUser->reloadData();
  updateAllUserCount();
}

void KQViewMeetingUserCtrl::addColumnInActiveUser(const RoomUserInfoObj& user) {
  // Does nothing for a user who is not speaking or is listed already, so callers may call it
  // without checking first. New speakers are appended, which keeps the list in order of arrival.
  if (!isActiveUser(user) || listHas(m_activeUsers, user.dwUserID)) return;
  m_activeUsers.push_back(user.dwUserID);
  table_ActiveUser->reloadData();
  setCountText(switch_item_ActiveUser, m_activeUsers.size());
}

void KQViewMeetingUserCtrl::addColumnInRequestUser(const RoomUserInfoObj& user) {
  if (!isRequestUser(user) || listHas(m_reqUsers, user.dwUserID)) return;
  m_reqUsers.push_back(user.dwUserID);
  table_ReqUser->reloadData();
  setCountText(switch_item_RequestUser, m_reqUsers.size());
}

void KQViewMeetingUserCtrl::removeColumnInActiveUser(const RoomUserInfoObj& user) {
  if (!listRemove(m_activeUsers, user.dwUserID)) return;
  table_ActiveUser->reloadData();
  setCountText(switch_item_ActiveUser, m_activeUsers.size());
}

void KQViewMeetingUserCtrl::removeColumnInRequestUser(const RoomUserInfoObj& user) {
  if (!listHas(m_reqUsers, user.dwUserID)) return;
  // A pending speaking or presenter request keeps the user; a video request alone does not.
  if (members::audioState(user) == 1 || user.bDataState == 1) {
    // This does not loop: updateColumnInRequestUser calls back here only when isRequestUser is
    // false, and that rules out both conditions tested above.
    updateColumnInRequestUser(user);
    return;
  }
  listRemove(m_reqUsers, user.dwUserID);
  table_ReqUser->reloadData();
  setCountText(switch_item_RequestUser, m_reqUsers.size());
}

// Finds a view tagged with the user's id and takes its parent as the row, so the tagged buttons
// must be direct children of the row view. A user with no row view at the moment is skipped, and
// the row reads the current record when the table next asks for it.
void KQViewMeetingUserCtrl::refreshRow(KQTableView& table, const RoomUserInfoObj& user) {
  auto tagged = table.viewWithTag(long(user.dwUserID));
  auto row = tagged ? std::dynamic_pointer_cast<KQUserTableViewItem>(tagged->superview()) : nullptr;
  if (row) row->updateViewByUserInfo(user);
}

bool KQViewMeetingUserCtrl::updateColumnInAllUser(const RoomUserInfoObj& user) {
  refreshRow(*table_AllUser, user);
  // A user whose request to speak was granted moves from the request list to the speakers here.
  // With bDataState 1 as well, the removal keeps the user in the request list and only refreshes
  // the row.
  if (isActiveUser(user)) {
    addColumnInActiveUser(user);
    removeColumnInRequestUser(user);
  }
  return true;
}

bool KQViewMeetingUserCtrl::updateColumnInActiveUser(const RoomUserInfoObj& user) {
  if (!isActiveUser(user)) {
    // A record that no longer qualifies turns the update into a removal, so callers can pass any
    // changed user.
    removeColumnInActiveUser(user);
    return true;
  }
  // Serves a user who is listed already; for a new one it finds no row, and the add below reloads
  // the table instead.
  refreshRow(*table_ActiveUser, user);
  addColumnInActiveUser(user);
  return true;
}

bool KQViewMeetingUserCtrl::updateColumnInRequestUser(const RoomUserInfoObj& user) {
  if (!isRequestUser(user)) {
    removeColumnInRequestUser(user);
    return true;
  }
  refreshRow(*table_ReqUser, user);
  addColumnInRequestUser(user);
  return true;
}

// Redraws the user's visible rows only. List membership, order and counts stay as they are.
void KQViewMeetingUserCtrl::updateAllTableViewByUser(const RoomUserInfoObj& user) {
  for (const auto& table : {table_AllUser, table_ActiveUser, table_ReqUser}) refreshRow(*table, user);
}

void KQViewMeetingUserCtrl::addUserInfo(const RoomUserInfoObj& user) {
  // Asks for a rebuild from the manager, so the newcomer appears in this list once the manager has
  // the record. The two calls below judge the record passed in.
  addColumnInAllUser();
  addColumnInActiveUser(user);
  addColumnInRequestUser(user);
}

void KQViewMeetingUserCtrl::removeUserInfo(const RoomUserInfoObj& user) {
  removeColumnInAllUser(user);
  removeColumnInActiveUser(user);
  removeColumnInRequestUser(user);
}

// Events.

void KQViewMeetingUserCtrl::OnUserEnter(const std::shared_ptr<RoomUserInfoObj>& user) {
  if (user) addUserInfo(*user);
}

void KQViewMeetingUserCtrl::OnUserLeave(uint64_t userId) {
  // Runs before the removal so that a menu opened for this user does not stay up without its row.
  hideMenu(userId);
  RoomUserInfoObj user, gone;
  // A record the manager dropped already still names the user who left: the lists
  // let go of that id, not of an empty record's.
  gone.dwUserID = userId;
  removeUserInfo(members::readUser(userId, &user) ? user : gone);
  m_speakerLog.forget(userId);
}

void KQViewMeetingUserCtrl::OnUserUpdateByUserID(uint64_t userId) {
  auto user = std::make_shared<RoomUserInfoObj>();
  // An id the manager does not know is ignored.
  if (members::readUser(userId, user.get())) UpdateUserInfo(user);
}

void KQViewMeetingUserCtrl::UpdateUserInfo(const std::shared_ptr<RoomUserInfoObj>& user) {
  if (!user) return;
  hideMenu(user->dwUserID);
  updateColumnInAllUser(*user);
  updateColumnInActiveUser(*user);
  updateColumnInRequestUser(*user);
  // A change of presenter or of bUserState can move a row or drop it, which refreshing in place
  // cannot do, so a rebuild is requested too.
  addColumnInAllUser();
}

// Sorts the user by audio state: 0 leaves both short lists, 1 joins the requests, 2 joins the
// speakers. With audio 0 and bDataState 1 the removal keeps a listed user, and the next step adds
// one not listed yet.
void KQViewMeetingUserCtrl::updateUserState(const std::shared_ptr<RoomUserInfoObj>& user) {
  if (!user) return;
  hideMenu(user->dwUserID);
  updateColumnInAllUser(*user);
  const uint8_t audio = members::audioState(*user);
  if (audio == 0) {
    removeColumnInActiveUser(*user);
    removeColumnInRequestUser(*user);
  }
  if (audio == 1 || user->bDataState == 1) {
    updateColumnInRequestUser(*user);
    addColumnInRequestUser(*user);
  }
  if (audio == 2) {
    updateColumnInActiveUser(*user);
    removeColumnInRequestUser(*user);
  }
  addColumnInAllUser();
}

void KQViewMeetingUserCtrl::hideMenu(uint64_t userId) {
  // Cancels the menus when the change concerns the user they were opened for or the local user.
  // Changes to other participants leave an open menu alone.
  if (userId != uint64_t(menuUserID) && userId != members::localUserId()) return;
  for (const auto& menu : {menu_More, menu_MultiVideo})
    if (menu) menu->cancelTracking();
}

void KQViewMeetingUserCtrl::setWndState(const std::shared_ptr<RoomWndStateObj>& state) {
  // A null state shows the panel.
  view()->setHidden(state && state->IsHaveFullArea());
}

void KQViewMeetingUserCtrl::destroy() {
  // Stopped before the lists are cleared, since a late rebuild would fill m_allUsers again from
  // the manager.
  if (m_deferredRebuild) m_deferredRebuild->invalidate();
  m_deferredRebuild.reset();
  m_allUsers.clear();
  m_activeUsers.clear();
  m_reqUsers.clear();
  m_speakerLog.clear();
  // An open menu would outlive the meeting it acts in.
  for (const auto& menu : {menu_More, menu_MultiVideo})
    if (menu) menu->cancelTracking();
  menuUserID = 0;
  if (wndCtrl_UserInfo && wndCtrl_UserInfo->window() && wndCtrl_UserInfo->window()->isVisible())
    wndCtrl_UserInfo->close();
}

// Switches and tables.

void KQViewMeetingUserCtrl::onActive(long index, long sender) {
  // Both switches report here, and sender is the tag given to each with setTagId.
  if (sender == kUserSwitchTag) {
    // The index goes straight into the arrays below, so anything outside 0 to 2 is dropped.
    if (index < 0 || index > 2) return;
    const std::shared_ptr<NSScrollView> scrolls[] = {tableView_AllUser, tableView_ActiveUser, tableView_ReqUser};
    const std::shared_ptr<KQTableView> tables[] = {table_AllUser, table_ActiveUser, table_ReqUser};
    for (long i = 0; i < 3; ++i) scrolls[i]->setHidden(i != index);
    // Reloading makes the table that comes into view read the current records again.
    tables[index]->reloadData();
  } else if (sender == kDocSwitchTag) {
    bool documents = index == 1;
    if (index == 0) {
      auto participant = RolePermissionManager::shared().participantHelper();
      // Choosing the users side still shows the documents when the participant helper is missing
      // or not enabled, so the member list stays hidden in that case.
      documents = !(participant && participant->enable());
    } else if (index != 1) {
      return;
    }
    m_documentsView->setHidden(!documents);
    usersListView->setHidden(documents);
    // Tests the index rather than the flag: the file list is fetched when the documents item was
    // chosen, not when the documents merely stand in for a disabled member list.
    if (index == 1 && m_documentsVC) m_documentsVC->reloadFileList();
  }
}

// Matches by address and returns a pointer to the panel's own vector, to be used at once and not
// kept. Any other table gives null, which callers treat as having no rows.
std::vector<uint64_t>* KQViewMeetingUserCtrl::listOf(const NSTableView& tableView) {
  if (&tableView == table_AllUser.get()) return &m_allUsers;
  if (&tableView == table_ActiveUser.get()) return &m_activeUsers;
  if (&tableView == table_ReqUser.get()) return &m_reqUsers;
  return nullptr;
}

long KQViewMeetingUserCtrl::numberOfRowsInTableView(NSTableView& tableView) {
  auto list = listOf(tableView);
  return list ? long(list->size()) : 0;
}

std::shared_ptr<NSTableRowView> KQViewMeetingUserCtrl::tableViewRowViewForRow(NSTableView&, long) {
  return KQUserTableViewRowView::make();
}

std::shared_ptr<NSView> KQViewMeetingUserCtrl::tableViewViewForTableColumn(NSTableView& tableView,
                                                                          const std::shared_ptr<NSTableColumn>& column,
                                                                          long row) {
  auto list = listOf(tableView);
  // The row is checked against the list as it is now, which may have become shorter since the
  // table last counted its rows.
  if (!list || !column || column->identifier() != kColumn || row < 0 || size_t(row) >= list->size()) return nullptr;
  const bool requestTable = &tableView == table_ReqUser.get();
  const NSRect frame = NSMakeRect(0, 0, KQUserTableViewItem::kRowWidth, KQUserTableViewItem::kRowHeight);
  // Null when there is no view to reuse or it is not a member line; a new one is then made for the
  // kind of table asking.
  auto item = std::dynamic_pointer_cast<KQUserTableViewItem>(tableView.makeViewWithIdentifier(kRowIdentifier, this));
  // A view handed out again shows no hover of the row it showed before.
  if (item) item->resetMouseState();
  if (!item) {
    if (requestTable) item = KQViewReqUserItem::initWithFrame(frame);
    else item = KQViewUserItem::initWithFrame(frame);
    item->setIdentifier(kRowIdentifier);
  }
  const uint64_t userId = (*list)[size_t(row)];
  RoomUserInfoObj user;
  // The user can leave the manager before the list is updated; such a row gets no view.
  if (!members::readUser(userId, &user)) return nullptr;
  if (!requestTable) item->setFrame(frame);
  item->setUserID(int64_t(userId));
  auto target = std::static_pointer_cast<NSResponder>(self());
  // The line's own type decides which buttons are wired: a request line has one, a full line four.
  // Wiring is repeated on reuse because the tags still hold the previous user's id.
  if (auto request = std::dynamic_pointer_cast<KQViewReqUserItem>(item)) {
    wire(request->imgBtn_ReqOpera, userId, target, "onUserRequestBtnAction:");
  } else if (auto full = std::dynamic_pointer_cast<KQViewUserItem>(item)) {
    wire(full->imgBtn_ReqOpera, userId, target, "onUserRequestBtnAction:");
    wire(full->imgBtn_AudioState, userId, target, "onUserAudioBtnAction:");
    wire(full->imgBtn_VideoState, userId, target, "onUserVideoBtnAction:");
    wire(full->imgBtn_More, userId, target, "onUserMoreBtnAction:");
  }
  item->updateViewByUserInfo(user);
  return item;
}

// Texts.

void KQViewMeetingUserCtrl::languageChanged() {
  // Sets the texts again from the current language. The label and the switch items are checked
  // first, so those that do not exist yet are skipped.
  const std::string title = memberText("meetingUserView_lab_Title");
  if (lab_Title) lab_Title->setStringValue(title);
  if (auto users = userSwitchItem.lock()) users->setText(title);
  const std::pair<const std::weak_ptr<KQSwitchButtonItem>*, const char*> tips[] = {
      {&switch_item_AllUser, "meetingUserView_tab_meetingUser"},
      {&switch_item_ActiveUser, "meetingUserView_tab_activeUser"},
      {&switch_item_RequestUser, "meetingUserView_tab_requestUser"}};
  for (const auto& [item, key] : tips)
    if (auto shown = item->lock()) shown->setToolTip(memberText(key));
  if (auto documents = docSwitchItem.lock()) documents->setText(memberText("meetingUserView_document"));
  initMenu();
  userInfoLanguageChanged();
  if (m_documentsVC) m_documentsVC->languageChanged();
}

// Speaker audio.

wmultiavmp::IMediaDataSink* KQViewMeetingUserCtrl::getMediaDataSink() {
  return speakAudioDataSink ? speakAudioDataSink->audioDataSink() : nullptr;
}

void KQViewMeetingUserCtrl::OnMediaData(uint8_t mediaType, uint8_t, const uint8_t*, uint32_t dataLen, uint32_t userID,
                                        uint64_t) {
  // Only media type 1 reaches the speaker log.
  if (mediaType != 1) return;
  RoomUserInfoObj user;
  const bool known = members::readUser(userID, &user);
  // Empty both for an unknown user and for a known one without a nickname; the separate flag lets
  // the log tell the two apart.
  const std::string nick = known && user.strNickName ? user.strNickName->utf8() : "";
  // Every block is passed to the log, but a line is written only when it hands one back.
  if (auto line = m_speakerLog.block(userID, known, nick, dataLen, NSRunLoop::nowMs())) KQLogAdaptor::Log(*line);
}
