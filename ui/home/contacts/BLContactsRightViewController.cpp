#include "ui/home/contacts/BLContactsRightViewController.h"

#include "platform/appkit/NSImage.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLTableCellView.h"
#include "ui/foundation/windows/BLNilDetailViewController.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/home/BLMainSplitViewController.h"
#include "ui/home/ViewControllerManager.h"

namespace {
constexpr int32_t kContactsTab = 2;

std::function<bool()>& TabShownSource() {
  static std::function<bool()> source;
  return source;
}

ContactList ContactsIn(const Id& result) {
  ContactList out;
  if (auto list = ns_cast<NSArray>(result))
    for (const Id& item : list->items())
      if (auto contact = ns_cast<TagOnlineUserInfoObj>(item)) out.push_back(contact);
  return out;
}
}  // namespace

void BLContactsRightViewController::setContactsTabShown(std::function<bool()> shown) {
  TabShownSource() = std::move(shown);
}

bool BLContactsRightViewController::contactsTabShown() {
  if (TabShownSource()) return TabShownSource()();
  const auto& home = ViewControllerManager::sharedInstance().liveMainSplit();
  return home && home->selectedTab() == kContactsTab;
}

void BLContactsRightViewController::setRightViewType(int32_t type) {
  if (type != m_rightViewType) m_rowsGroupID.reset();
  m_rightViewType = type;
  m_needsRefresh = true;
}

void BLContactsRightViewController::ShowRows(const ContactList& rows) {
  auto models = NSMutableArray::make();
  for (const auto& contact : rows) models->addObject(contact);
  tableBoxView()->setDataSources(models);
  tableBoxView()->reloadData();
  m_needsRefresh = false;
}

void BLContactsRightViewController::setTreeNodeModel(const std::shared_ptr<BLTreeNodeModel>& node) {
  m_treeNodeModel = node;
  if (m_rightViewType != 1 || !node) return;
  std::weak_ptr<BLContactsRightViewController> weak =
      std::static_pointer_cast<BLContactsRightViewController>(shared_from_this());
  const uint64_t load = ++m_loadNumber;
  KQDBManager::selecteUsersWithDeptNode(node, [weak, load](std::optional<ContactList> people) {
    auto self = weak.lock();
    if (!self || load != self->m_loadNumber || self->m_rightViewType != 1) return;
    self->ShowRows(people ? *people : ContactList{});
    self->ShowDepartment();
  });
}

void BLContactsRightViewController::ShowDepartment() {
  if (!contactsTabShown()) return;
  auto split = splitVC();
  if (!split) return;
  if (tableBoxView()->dataSources()->count() > 0) {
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
        if (!self || load != self->m_loadNumber || self->m_rightViewType != 2) return;
        if (!self->m_groupInfoModel || self->m_groupInfoModel->groupID != groupId) return;
        self->ShowRows(ContactsIn(result));
      },
      nullptr);
}

void BLContactsRightViewController::loadCollectionListData() { loadCollectionListWithSuccessBlock(nullptr, nullptr); }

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
        if (self->m_rightViewType == 3 && load == self->m_loadNumber) self->ShowRows(favourites);
        if (success) success(favourites);
      },
      [weak, failed](const Id&, int64_t, const RespondRef&) {
        if (weak.lock() && failed) failed();
      });
}

void BLContactsRightViewController::refreshAction() {
  BLNetDataRequest::loadAllContactsWithAttributeMaker(nullptr, nullptr, nullptr);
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
  if (!contact) return nullptr;
  auto cell = std::dynamic_pointer_cast<BLTableCellView>(table.makeViewWithIdentifier("contactCell", this));
  if (!cell) {
    cell = BLTableCellView::create<BLTableCellView>();
    cell->setIdentifier("contactCell");
  }
  cell->setCellModel(contact);
  cell->textLabel()->setStringValue(contact->nickname ? contact->nickname->utf8() : std::string());
  cell->subTextLabel()->setStringValue(contact->name ? contact->name->utf8() : std::string());
  return cell;
}
