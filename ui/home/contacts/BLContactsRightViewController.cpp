/*
 * Shows one of three lists in the contacts table, chosen by m_rightViewType: a department (1), a
 * group (2) or the favourites (3). Each load leaves its result in m_originalData and passes it to
 * handleDataSources(), which fills the table and restores the checks; a search filters
 * m_originalData and takes the same last step. Answers come later and in no fixed order, so they
 * carry the load or search number they started with and are dropped when it is out of date. The
 * checked ids live in the table's selectedDatas, whose count drives the invite button and the
 * select-all box.
 */
#include "ui/home/contacts/BLContactsRightViewController.h"

#include <unordered_set>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLSelecteButton.h"
#include "ui/foundation/widgets/BLTableRowView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/BLNilDetailViewController.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/home/BLMainSplitViewController.h"
#include "ui/home/ViewControllerManager.h"
#include "ui/home/contacts/BLContactsRightViewCell.h"

namespace {
// Compared with the home window's selectedTab() in contactsTabShown(), so it has to follow the
// order of the tabs there.
constexpr int32_t kContactsTab = 2;

// One function shared by all controllers of this class. It is created at first use and stays empty
// until setContactsTabShown() fills it.
std::function<bool()>& TabShownSource() {
  static std::function<bool()> source;
  return source;
}

// A result that is no list gives an empty list, and items of another type are skipped, so callers
// need no check of their own.
ContactList ContactsIn(const Id& result) {
  ContactList out;
  if (auto list = ns_cast<NSArray>(result))
    for (const Id& item : list->items())
      if (auto contact = ns_cast<TagOnlineUserInfoObj>(item)) out.push_back(contact);
  return out;
}

// An item that is no number becomes 0 rather than stopping the loop that reads it.
int64_t IdOf(const Id& item) {
  auto number = ns_cast<NSNumber>(item);
  return number ? number->integerValue() : 0;
}

void InviteOptions(BLNetAttribute& attribute) {
  attribute.showLoadingString = NSString::from("");
  attribute.isShowErrTips = true;
}
}  // namespace

BLContactsRightViewController::~BLContactsRightViewController() {
  NSNotificationCenter::defaultCenter().removeObserver(this);
  if (m_inviteGate) BLGCDTimer::cancelTimer(m_inviteGate);
}

// Passing an empty function brings back the question to the home window.
void BLContactsRightViewController::setContactsTabShown(std::function<bool()> shown) {
  TabShownSource() = std::move(shown);
}

// A function that was set has the last word. Otherwise the selected tab decides, and without a
// live home window the answer is no.
bool BLContactsRightViewController::contactsTabShown() {
  if (TabShownSource()) return TabShownSource()();
  const auto& home = ViewControllerManager::sharedInstance().liveMainSplit();
  return home && home->selectedTab() == kContactsTab;
}

void BLContactsRightViewController::setupUI() {
  setHeaderViewHeight(kHeaderHeight);
  BLTableBoxViewController::setupUI();
  setBl_backgroundColor(*view(), hexStringToColor("#F9FBFF"));
  cellTitleView()->setTitles({"name", "status", "option"});
  // There is nothing to select yet; handleDataSources() enables the box once a list with rows
  // arrives.
  cellTitleView()->selectedBtn()->setBl_enable(false);
  invitationBtn();
  refreshBtn();
  searchFd();
}

// Creates the button at the first call and returns the same one afterwards, so other methods may
// ask for it in any order. It starts disabled, and CheckedCountChanged() enables it.
std::shared_ptr<BLButton> BLContactsRightViewController::invitationBtn() {
  if (m_invitationBtn) return m_invitationBtn;
  m_invitationBtn = BLButton::make();
  m_invitationBtn->setTitle(NSString::from("invite"), nullptr);
  m_invitationBtn->setTextColor(NSColor::whiteColor());
  m_invitationBtn->bkgdImageView()->setImage(NSImage::imageNamed("contacts_mutInvite"));
  m_invitationBtn->setLeftMargin(35);
  m_invitationBtn->setToolTip(NSString::from("invite"));
  m_invitationBtn->setBl_enable(false);
  std::weak_ptr<BLContactsRightViewController> weak =
      std::static_pointer_cast<BLContactsRightViewController>(shared_from_this());
  m_invitationBtn->addAction([weak](const std::shared_ptr<BLButton>&) {
    if (auto self = weak.lock()) self->invitationBtnAction();
  });
  auto header = headerView();
  header->addSubview(m_invitationBtn);
  ConstraintMaker::make(m_invitationBtn, [&](ConstraintMaker& make) {
    make.top().equalTo(header).offset(10);
    make.left().equalTo(header).offset(10);
    make.width().equalToConstant(80);
    make.height().equalToConstant(32);
  });
  return m_invitationBtn;
}

std::shared_ptr<BLButton> BLContactsRightViewController::refreshBtn() {
  if (m_refreshBtn) return m_refreshBtn;
  m_refreshBtn = BLButton::make();
  m_refreshBtn->setNormalImage(NSImage::imageNamed("btn_refresh"));
  m_refreshBtn->setToolTip(NSString::from("refresh"));
  std::weak_ptr<BLContactsRightViewController> weak =
      std::static_pointer_cast<BLContactsRightViewController>(shared_from_this());
  m_refreshBtn->addAction([weak](const std::shared_ptr<BLButton>&) {
    if (auto self = weak.lock()) self->refreshBtnAction();
  });
  auto header = headerView();
  header->addSubview(m_refreshBtn);
  // Calling the getter creates the invite button if needed, so the constraints below have
  // something to hold on to. Its height of 32 also becomes this button's width, which makes it a
  // square.
  auto invite = invitationBtn();
  ConstraintMaker::make(m_refreshBtn, [&](ConstraintMaker& make) {
    make.top().equalTo(invite);
    make.bottom().equalTo(invite);
    make.right().equalTo(header).offset(-10);
    make.width().equalTo(invite, NSLayoutAttribute::kHeight);
  });
  return m_refreshBtn;
}

std::shared_ptr<BLSearchField> BLContactsRightViewController::searchFd() {
  if (m_searchFd) return m_searchFd;
  m_searchFd = BLSearchField::make();
  m_searchFd->setPlaceholderKey("contacts_searchName");
  auto header = headerView();
  header->addSubview(m_searchFd);
  // The field hangs on the refresh button, which in turn hangs on the invite button, so this one
  // call makes sure that the whole header row exists.
  auto refresh = refreshBtn();
  ConstraintMaker::make(m_searchFd, [&](ConstraintMaker& make) {
    make.top().equalTo(refresh);
    make.bottom().equalTo(refresh);
    make.width().equalToConstant(180);
    make.right().equalTo(refresh, NSLayoutAttribute::kLeft).offset(-10);
  });
  std::weak_ptr<BLContactsRightViewController> weak =
      std::static_pointer_cast<BLContactsRightViewController>(shared_from_this());
  bl_delegateForSelector(m_searchFd, "textDidChange:", [weak](const Id&, const Id&, const Id&, const std::shared_ptr<NSArray>&) {
    if (auto self = weak.lock()) self->searchIng();
  });
  return m_searchFd;
}

void BLContactsRightViewController::setupAction() {
  BLTableBoxViewController::setupAction();
  std::weak_ptr<BLContactsRightViewController> weak =
      std::static_pointer_cast<BLContactsRightViewController>(shared_from_this());
  bl_delegateForSelector(cellTitleView()->selectedBtn(), "selecteBtnAction:",
                         [weak](const Id&, const Id&, const Id&, const std::shared_ptr<NSArray>&) {
                           if (auto self = weak.lock()) self->allSelectAction();
                         });
}

void BLContactsRightViewController::setupNotifi() {
  std::weak_ptr<BLContactsRightViewController> weak =
      std::static_pointer_cast<BLContactsRightViewController>(shared_from_this());
  // A change of groups or contacts can alter whichever list is shown, so both notifications lead
  // to the same reload.
  for (const char* name : {kBLNetGroupChangeNotifi, kBLNetContactsChangeNotifi})
    bl_addNotificationWithName(shared_from_this(), name, nullptr, [weak](const NSNotification&) {
      if (auto self = weak.lock()) self->reloadNetData();
    });
}

void BLContactsRightViewController::setupKVO() {
  std::weak_ptr<BLContactsRightViewController> weak =
      std::static_pointer_cast<BLContactsRightViewController>(shared_from_this());
  // The observer is tied to this one list object. The code here empties and refills the list
  // instead of replacing it, and a replacement would leave the buttons without updates.
  bl_addObserveWithKeyPath(tableBoxView()->selectedDatas(), "count", [weak](const Id&, const Id&, NSDictionary&) {
    if (auto self = weak.lock(); self && !isDisposable(*self)) self->CheckedCountChanged();
  });
}

// Runs for each reported change of the count. Invite needs at least one check and the online-call
// right; with checks but no right, the tooltip gives the reason.
void BLContactsRightViewController::CheckedCountChanged() {
  const size_t checked = tableBoxView()->selectedDatas()->count();
  auto invite = invitationBtn();
  if (checked > 0) {
    const auto& functions = KQDataManager::shared().myUserFunctionObj();
    const bool allowed = functions && functions->isOnlineCall();
    invite->setBl_enable(allowed);
    invite->setToolTip(NSString::from(allowed ? "invite" : "NotAuthorizedInviteContacts"));
  } else {
    invite->setBl_enable(false);
    invite->setToolTip(NSString::from("invite"));
  }
  // With five rows, one of them the own user, the box is set at four checks. The test for more
  // than zero keeps it clear when the table is empty or holds only the own row, where 0 would
  // equal 0.
  cellTitleView()->selectedBtn()->setBl_selected(checked > 0 && checked == CheckableRows());
}

size_t BLContactsRightViewController::CheckableRows() {
  const int64_t own = KQTools::myUserID();
  size_t rows = 0;
  for (const Id& item : tableBoxView()->dataSources()->items())
    if (auto contact = ns_cast<TagOnlineUserInfoObj>(item); contact && contact->userID != own) ++rows;
  return rows;
}

void BLContactsRightViewController::viewWillAppear() {
  BLTableBoxViewController::viewWillAppear();
  tableBoxView()->reloadData();
  // Opens the gate at each appearance, so a press is accepted even if the timer from an earlier
  // invitation has not fired.
  m_isCanInvite = true;
}

// Call this before handing over the node or group: setTreeNodeModel() loads only while the type is
// 1, and a group's answer is dropped unless the type is 2. Setting the type, even to the same
// value, also makes the next list start without checks.
void BLContactsRightViewController::setRightViewType(int32_t type) {
  if (type != m_rightViewType) m_rowsGroupID.reset();
  m_rightViewType = type;
  m_needsRefresh = true;
  view();
  searchFd()->setStringValue("");
}

// The last step for loads and searches alike. With m_needsRefresh set, the old checks and rows go
// first; otherwise the checks are carried over by id. If 7 and 9 are checked and the new rows are
// 9 and 12, then 9 is marked and 7 stays checked though it is not shown.
void BLContactsRightViewController::handleDataSources(const ContactList& rows) {
  auto box = tableBoxView();
  auto checked = box->selectedDatas();
  if (m_needsRefresh) {
    checked->removeAllObjects();
    checked->mutableArray()->removeAllObjects();
    box->setDataSources(NSMutableArray::make());
    box->reloadData();
  }
  // One pass over the list against a set: after select-all on a large company a search
  // stays linear in the rows.
  std::unordered_set<int64_t> ids;
  for (const Id& item : checked->mutableArray()->items()) ids.insert(IdOf(item));
  auto models = NSMutableArray::make();
  // The own id is taken out before the marking, so the own row cannot come up checked even if its
  // id got into the list.
  ids.erase(KQTools::myUserID());
  for (const auto& contact : rows) {
    if (ids.count(contact->userID)) contact->isSelected = 1;
    models->addObject(contact);
  }
  box->setDataSources(models);
  box->reloadData();
  // An empty result leaves nothing to select, so the box is disabled until rows come again.
  cellTitleView()->selectedBtn()->setBl_enable(!rows.empty());
  m_needsRefresh = false;
  // The select-all box follows the rows shown as well as the checks.
  checked->sendCountChanged();
}

void BLContactsRightViewController::setTreeNodeModel(const std::shared_ptr<BLTreeNodeModel>& node) {
  // The node is kept even when another type is shown; only the load is skipped.
  m_treeNodeModel = node;
  if (m_rightViewType != 1 || !node) return;
  std::weak_ptr<BLContactsRightViewController> weak =
      std::static_pointer_cast<BLContactsRightViewController>(shared_from_this());
  // Choosing one department as load 4 and another as load 5 makes the first answer fail the test 4
  // != 5, so a slow answer cannot replace the newer list.
  const uint64_t load = ++m_loadNumber;
  KQDBManager::selecteUsersWithDeptNode(node, [weak, load](std::optional<ContactList> people) {
    auto self = weak.lock();
    if (!self || load != self->m_loadNumber || self->m_rightViewType != 1) return;
    // No result is treated like a department without people: the list becomes empty, and
    // ShowDepartment() picks the empty page.
    self->m_originalData = people ? *people : ContactList{};
    self->ShowDepartment();
    self->handleDataSources(self->m_originalData);
  });
}

void BLContactsRightViewController::ShowDepartment() {
  // Departments are also reloaded by notification, while the user may be on another tab. The
  // detail pane is then left as it is.
  if (!contactsTabShown()) return;
  auto split = splitVC();
  if (!split) return;
  if (!m_originalData.empty()) {
    split->showDetailVC(std::static_pointer_cast<BLViewController>(shared_from_this()));
    return;
  }
  auto empty = nilDetailVC();
  empty->setTitle("contacts_null", NSImage::imageNamed("contacts_null"));
  split->showDetailVC(empty);
}

void BLContactsRightViewController::setGroupInfoModel(const std::shared_ptr<TagGroupInfoObj>& group) {
  m_groupInfoModel = group;
  if (!group) {
    m_rowsGroupID.reset();
    // With no group to load, raising the number still matters: it makes the answer of a load under
    // way out of date.
    ++m_loadNumber;
    return;
  }
  m_rowsGroupID = group->groupID;
  std::weak_ptr<BLContactsRightViewController> weak =
      std::static_pointer_cast<BLContactsRightViewController>(shared_from_this());
  const uint64_t load = ++m_loadNumber;
  const int64_t groupId = group->groupID;
  BLNetDataRequest::loadGroupUserWithGroupID(
      groupId, nullptr,
      [weak, load, groupId](const Id& result, bool, const RespondRef&) {
        auto self = weak.lock();
        // The answer must belong to the newest load, and a group must still be the kind of list
        // shown, because changing the type alone does not raise the number.
        if (!self || load != self->m_loadNumber || self->m_rightViewType != 2) return;
        if (!self->m_groupInfoModel || self->m_groupInfoModel->groupID != groupId) return;
        // Only success reaches this point. The failure callback is null, so after a failed load
        // the previous rows stay.
        self->m_originalData = ContactsIn(result);
        self->handleDataSources(self->m_originalData);
      },
      nullptr);
}

void BLContactsRightViewController::loadCollectionListData() { loadCollectionListWithSuccessBlock(nullptr, nullptr); }

// Serves two needs: it refreshes the rows when favourites are shown, and it hands the favourites
// to a caller that passes callbacks. Either callback may be null, and neither runs once the
// controller is gone.
void BLContactsRightViewController::loadCollectionListWithSuccessBlock(CollectionSuccess success,
                                                                      CollectionFailed failed) {
  std::weak_ptr<BLContactsRightViewController> weak =
      std::static_pointer_cast<BLContactsRightViewController>(shared_from_this());
  // Only a load of the favourites shown supersedes the load running: the favourites
  // reloaded at each appearance leave a group's or a department's members coming.
  const uint64_t load = m_rightViewType == 3 ? ++m_loadNumber : m_loadNumber;
  BLNetDataRequest::loadCollectionListWithAttributeMaker(
      nullptr,
      [weak, load, success](const Id& result, bool, const RespondRef&) {
        auto self = weak.lock();
        if (!self) return;
        const ContactList favourites = ContactsIn(result);
        if (self->m_rightViewType == 3 && load == self->m_loadNumber) self->ShowFavourites(favourites, load);
        // The caller gets the favourites in the order they came, not sorted, and gets them even
        // when the table shows another list.
        if (success) success(favourites);
      },
      [weak, failed](const Id&, int64_t, const RespondRef&) {
        if (weak.lock() && failed) failed();
      });
}

void BLContactsRightViewController::ShowFavourites(const ContactList& favourites, uint64_t load) {
  std::weak_ptr<BLContactsRightViewController> weak =
      std::static_pointer_cast<BLContactsRightViewController>(shared_from_this());
  // Sorting works on the general contact type, so the records are copied into such a list and cast
  // back one by one afterwards.
  KQTools::sortContacts(KQContactList(favourites.begin(), favourites.end()),
                        [weak, load](std::optional<KQContactList> sorted) {
                          auto self = weak.lock();
                          // Checked a second time because the user may have moved to another list,
                          // or a newer load may have begun, while the sort was running.
                          if (!self || self->m_rightViewType != 3 || load != self->m_loadNumber) return;
                          ContactList rows;
                          if (sorted)
                            for (const auto& contact : *sorted)
                              if (auto row = std::dynamic_pointer_cast<TagOnlineUserInfoObj>(contact)) rows.push_back(row);
                          self->m_originalData = rows;
                          self->handleDataSources(self->m_originalData);
                        });
}

// Repeats the current list's load through its usual entry, so it gets a new load number where one
// is due. It does not ask for a refresh itself, so checks are carried over. A type whose node or
// group is missing loads nothing.
void BLContactsRightViewController::reloadNetData() {
  if (isDisposable(*this)) return;
  if (m_rightViewType == 3) loadCollectionListData();
  else if (m_rightViewType == 2 && m_groupInfoModel) setGroupInfoModel(m_groupInfoModel);
  else if (m_rightViewType == 1 && m_treeNodeModel) setTreeNodeModel(m_treeNodeModel);
}

// Filters the whole loaded list, not the rows shown, so shortening the key from "ann" to "an"
// brings back rows that the longer key had hidden. m_originalData itself is not changed by a
// search.
void BLContactsRightViewController::searchIng() {
  const std::string key = m_searchFd ? m_searchFd->stringValue() : std::string();
  std::weak_ptr<BLContactsRightViewController> weak =
      std::static_pointer_cast<BLContactsRightViewController>(shared_from_this());
  const uint64_t search = ++m_searchNumber;
  // Read without raising it: a search belongs to the list it started from and must not make a
  // running load out of date.
  const uint64_t load = m_loadNumber;
  KQDBManager::selectUserWithLikeKey(key, m_originalData, [weak, search, load](std::optional<ContactList> found) {
    auto self = weak.lock();
    // A later keystroke, or a list loaded since, has its own answer.
    if (!self || search != self->m_searchNumber || load != self->m_loadNumber) return;
    self->handleDataSources(found ? *found : ContactList{});
  });
}

void BLContactsRightViewController::allSelectAction() {
  auto box = tableBoxView();
  auto all = cellTitleView()->selectedBtn();
  // Read before the list is emptied, because a reported count change runs CheckedCountChanged(),
  // which sets this same box.
  const bool check = all->isSelected();
  auto checked = box->selectedDatas();
  checked->removeAllObjects();
  // On the main thread: nothing else reads or changes the rows or the checks meanwhile.
  auto ids = checked->mutableArray();
  // The own row is never checked: nobody invites themselves.
  const int64_t own = KQTools::myUserID();
  // Goes through the rows in the table, so during a search only the matches are checked. Five rows
  // including the own one give four ids.
  for (const Id& item : box->dataSources()->items()) {
    auto contact = ns_cast<TagOnlineUserInfoObj>(item);
    if (!contact || contact->userID == own) continue;
    contact->isSelected = check ? 1 : 0;
    if (check) ids->addObject(NSNumber::numberWithInteger(contact->userID));
  }
  // The ids went straight into the underlying array, so the count is announced here, once, with
  // records and list already in agreement.
  checked->sendCountChanged();
  std::weak_ptr<BLTableBoxView> weakBox = box;
  // The reload waits for a later turn of the run loop, and the weak pointer lets the table go away
  // before then.
  NSRunLoop::post([weakBox] {
    if (auto table = weakBox.lock()) table->reloadData();
  });
}

void BLContactsRightViewController::invitationBtnAction() {
  if (!m_isCanInvite) return;
  // The gate covers the time after a press, as the row's own button does; it does not wait for the
  // server's answer.
  m_isCanInvite = false;
  std::weak_ptr<BLContactsRightViewController> weak =
      std::static_pointer_cast<BLContactsRightViewController>(shared_from_this());
  m_inviteGate = BLGCDTimer::timerWithAfter(kInviteGateSeconds, [weak](const BLTimer&) {
    if (auto self = weak.lock()) self->m_isCanInvite = true;
  });
  auto box = tableBoxView();
  auto checked = box->selectedDatas();
  // The request gets its own list of ids, because the checked list is emptied below while the
  // request may still be running.
  auto ids = NSMutableArray::make();
  std::unordered_set<int64_t> invited;
  for (const Id& item : checked->mutableArray()->items()) {
    ids->addObject(item);
    invited.insert(IdOf(item));
  }
  BLNetDataRequest::inviteUsers(
      ids, 1, 1,
      [](BLNetAttribute& attribute) {
        UiLogLine("inviteUsers: make");
        InviteOptions(attribute);
      },
      [](const Id&, bool, const RespondRef&) { UiLogLine("inviteUsers: successBlock"); },
      [](const Id&, int64_t, const RespondRef&) { UiLogLine("inviteUsers: failedBlock"); });
  // Every checked user is unchecked at once, shown or not.
  for (const auto& contact : m_originalData)
    if (invited.count(contact->userID)) contact->isSelected = 0;
  for (const Id& item : box->dataSources()->items())
    if (auto contact = ns_cast<TagOnlineUserInfoObj>(item); contact && invited.count(contact->userID))
      contact->isSelected = 0;
  // Emptying the list comes after the loops that clear the flags, so the reload that follows draws
  // the boxes unchecked.
  checked->removeAllObjects();
  box->reloadData();
  cellTitleView()->selectedBtn()->setBl_selected(false);
}

void BLContactsRightViewController::refreshBtnAction() {
  // The flag does two things: the contacts request gets the loading and error options, and the
  // next list to arrive drops the old checks.
  m_needsRefresh = true;
  refreshData();
}

// Asks for contacts, the own user's data and the favourites without waiting for one before the
// next, then tells other listeners to refresh. Called without the flag set, the contacts request
// runs without the extra options.
void BLContactsRightViewController::refreshData() {
  if (isDisposable(*this)) return;
  std::weak_ptr<BLContactsRightViewController> weak =
      std::static_pointer_cast<BLContactsRightViewController>(shared_from_this());
  BLNetDataRequest::loadAllContactsWithAttributeMaker(
      [weak](BLNetAttribute& attribute) {
        auto self = weak.lock();
        if (self && self->m_needsRefresh) InviteOptions(attribute);
      },
      nullptr, nullptr);
  BLNetDataRequest::getMyUserInfoSuccessBlock(nullptr, nullptr);
  loadCollectionListData();
  NSNotificationCenter::defaultCenter().postNotification(kNotificationRefreshContacts);
}

long BLContactsRightViewController::numberOfRowsInTableView(NSTableView&) {
  return long(tableBoxView()->dataSources()->count());
}

std::shared_ptr<NSView> BLContactsRightViewController::tableViewViewForTableColumn(NSTableView& table,
                                                                                  const std::shared_ptr<NSTableColumn>&,
                                                                                  long row) {
  auto contact = ns_cast<TagOnlineUserInfoObj>(tableBoxView()->dataSoureWithIndex(uint64_t(row)));
  // An item that is no contact gets no view, and the cell below can count on having a record.
  if (!contact) return nullptr;
  // A cell that scrolled out is taken again under its identifier; a new one is made only when none
  // is free. Both then go through setContactsModel(), which redraws the whole row.
  auto cell = std::dynamic_pointer_cast<BLContactsRightViewCell>(table.makeViewWithIdentifier("BLContactsRightViewCell", this));
  if (!cell) {
    cell = BLTableCellView::create<BLContactsRightViewCell>();
    cell->setIdentifier("BLContactsRightViewCell");
  }
  // The record learns its current position here, so the number is renewed whenever the table asks
  // for the row's view.
  contact->row = row;
  cell->setContactsModel(contact);
  return cell;
}

std::shared_ptr<NSTableRowView> BLContactsRightViewController::tableViewRowViewForRow(NSTableView& table, long) {
  auto rowView = std::dynamic_pointer_cast<BLTableRowView>(table.makeViewWithIdentifier("rowView", this));
  if (!rowView) {
    rowView = BLTableRowView::create();
    rowView->setIdentifier("rowView");
    // Set once at creation, since a reused row view comes back with the setting it had.
    rowView->setIsBkgdBorder(false);
  }
  return rowView;
}
