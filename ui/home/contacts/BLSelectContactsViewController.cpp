/*
 * Builds the contact picker's title, bordered box, search field and table, and feeds the table its
 * rows. Each view is made by its accessor on first use, and an accessor that needs another view
 * calls that one's accessor. In type 0, a load at each appearance and each change of the search
 * text start a request whose answer replaces the rows through ShowRows; both draw from one request
 * number, so only the latest request may fill the list. In type 1, the rows sit in the table box's
 * data source, and deletions edit that array directly. The type steers set-up and cell making, so
 * it has to be fixed before either runs.
 */
#include "ui/home/contacts/BLSelectContactsViewController.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/home/contacts/ContactsText.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/widgets/BLTableRowView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/home/contacts/BLSelecteContactsCell.h"

const char kCancelSelectedUser[] = "kCancelSelectedUser";


void BLSelectContactsViewController::viewDidLoad() {
  BLTableBoxViewController::viewDidLoad();
  // The base's set-up ran it already; each part is made once, so this changes nothing.
  setupUI();
}

// The accessors are called for what they build. The search field has to exist before PlaceTable
// runs, because the table's top edge depends on whether it is there.
void BLSelectContactsViewController::setupUI() {
  BLTableBoxViewController::setupUI();
  titleLab();
  bkgdBoxView();
  if (m_selectContactsType == 0) searchFd();
  else setBl_backgroundColor(*bkgdBoxView(), kq_rgbByHexString("F9FBFF"));
}

void BLSelectContactsViewController::setupText() { updateTitle(); }

std::shared_ptr<BLLabel> BLSelectContactsViewController::titleLab() {
  if (m_titleLab) return m_titleLab;
  m_titleLab = BLLabel::make();
  // Type 1 gets no text here, since its title carries counts and comes from updateTitle.
  if (m_selectContactsType == 0) m_titleLab->setStringValue(ContactsText("contacts_groupSelectUser"));
  auto root = view();
  root->addSubview(m_titleLab);
  ConstraintMaker::make(m_titleLab, [&](ConstraintMaker& make) {
    make.top().equalTo(root);
    make.left().equalTo(root);
    make.width().greaterThanOrEqualToConstant(1);
    make.height().greaterThanOrEqualToConstant(1);
  });
  return m_titleLab;
}

std::shared_ptr<NSView> BLSelectContactsViewController::bkgdBoxView() {
  if (m_bkgdBoxView) return m_bkgdBoxView;
  m_bkgdBoxView = NSView::make();
  setBorderWithCornerRadius(*m_bkgdBoxView, 0, kq_rgbByHexString("DEE4E9"), 1);
  auto root = view();
  // titleLab() makes the title and adds it to the root view if that hasn't happened yet, so the
  // box has a placed view to hang its top and left edges on.
  auto title = titleLab();
  root->addSubview(m_bkgdBoxView);
  ConstraintMaker::make(m_bkgdBoxView, [&](ConstraintMaker& make) {
    make.top().equalTo(title, NSLayoutAttribute::kBottom).offset(10);
    make.left().equalTo(title);
    make.right().equalTo(root);
    make.bottom().equalTo(root);
  });
  return m_bkgdBoxView;
}

std::shared_ptr<BLSearchField> BLSelectContactsViewController::searchFd() {
  if (m_searchFd) return m_searchFd;
  m_searchFd = BLSearchField::make();
  m_searchFd->setPlaceholderKey("contacts_searchNickName");
  auto box = bkgdBoxView();
  box->addSubview(m_searchFd);
  ConstraintMaker::make(m_searchFd, [&](ConstraintMaker& make) {
    make.top().equalTo(box).offset(1);
    make.left().equalTo(box).offset(4);
    make.right().equalTo(box).offset(-4);
    make.height().equalToConstant(32);
  });
  // The controller owns the field, so a strong reference in the field's hook would keep both alive
  // for good.
  std::weak_ptr<BLSelectContactsViewController> weak =
      std::static_pointer_cast<BLSelectContactsViewController>(shared_from_this());
  bl_delegateForSelector(m_searchFd, "textDidChange:", [weak](const Id&, const Id&, const Id&, const std::shared_ptr<NSArray>&) {
    if (auto self = weak.lock()) self->searchTextDidChange();
  });
  return m_searchFd;
}

// Reads the cache once. The optional tells "not read yet" from "read and empty", so an empty
// result is kept as well. The reference points into the member and is no longer valid after
// dropAllUser().
ContactList& BLSelectContactsViewController::allUser() {
  if (!m_allUser) m_allUser = KQDBManager::shared().allContacts();
  return *m_allUser;
}

int64_t BLSelectContactsViewController::contactsCount() {
  // Kept only while non-zero: an empty cache is asked again next time.
  if (m_contactsCount == 0) m_contactsCount = int64_t(KQDBManager::shared().allContacts().size());
  return m_contactsCount;
}

// Moves the table from wherever the base class put it into the bordered box. This runs at each
// appearance, so the constraints are remade rather than added to the earlier ones.
void BLSelectContactsViewController::PlaceTable() {
  auto table = tableBoxView();
  auto box = bkgdBoxView();
  table->removeFromSuperview();
  box->addSubview(table);
  // Read from the member, not through searchFd(), which would create a search field in the type 1
  // list too.
  auto search = m_searchFd;
  ConstraintMaker::remake(table, [&](ConstraintMaker& make) {
    if (search) make.top().equalTo(search, NSLayoutAttribute::kBottom).offset(4);
    else make.top().equalTo(box).offset(4);
    make.left().equalTo(box).offset(2);
    make.right().equalTo(box).offset(-2);
    make.bottom().equalTo(box).offset(-2);
  });
  view()->layoutSubtreeIfNeeded();
}

// The table gets its place and layout first, so rows are loaded into a table that already has its
// final size.
void BLSelectContactsViewController::viewDidAppear() {
  BLTableBoxViewController::viewDidAppear();
  PlaceTable();
  if (m_selectContactsType == 0) loadAllUsers();
}

// Replaces all rows, in the order given; an empty list clears the table. The array holds the
// contact objects themselves, so a mark kept in isSelected shows again when a later search brings
// the same object back.
void BLSelectContactsViewController::ShowRows(const ContactList& rows) {
  auto models = NSMutableArray::make();
  for (const auto& contact : rows) models->addObject(contact);
  tableBoxView()->setDataSources(models);
  tableBoxView()->reloadData();
}

void BLSelectContactsViewController::loadAllUsers() {
  // Sorting works on a separate list with its own element type, so the order of allUser() stays as
  // it was read. The answer is cast back row by row, and an entry of another class is left out.
  KQContactList contacts(allUser().begin(), allUser().end());
  std::weak_ptr<BLSelectContactsViewController> weak =
      std::static_pointer_cast<BLSelectContactsViewController>(shared_from_this());
  // Takes a number from the same counter as the text search. If this load takes 5 and a keystroke
  // then takes 6, the sorted answer finds 6 in the member and is dropped, so it can't overwrite
  // the search result.
  const uint64_t search = ++m_searchNumber;
  KQTools::sortContacts(contacts, [weak, search](std::optional<KQContactList> sorted) {
    auto self = weak.lock();
    if (!self || search != self->m_searchNumber) return;
    ContactList rows;
    if (sorted)
      for (const auto& contact : *sorted)
        if (auto row = std::dynamic_pointer_cast<TagOnlineUserInfoObj>(contact)) rows.push_back(row);
    self->ShowRows(rows);
  });
}

// Searches the contacts held by allUser(), not a fresh read of the cache. An answer without a
// value shows an empty list.
void BLSelectContactsViewController::searchTextDidChange() {
  const std::string key = m_searchFd ? m_searchFd->stringValue() : std::string();
  std::weak_ptr<BLSelectContactsViewController> weak =
      std::static_pointer_cast<BLSelectContactsViewController>(shared_from_this());
  const uint64_t search = ++m_searchNumber;
  KQDBManager::selectUserWithLikeKey(key, allUser(), [weak, search](std::optional<ContactList> found) {
    auto self = weak.lock();
    // A later keystroke has its own answer.
    if (!self || search != self->m_searchNumber) return;
    self->ShowRows(found ? *found : ContactList{});
  });
}

// With 3 rows and 120 cached contacts, the text ends in "(3/120)". For type 0 this does nothing.
void BLSelectContactsViewController::updateTitle() {
  if (m_selectContactsType != 1) return;
  titleLab()->setStringValue(ContactsText("contacts_groupSelectedUser") + "(" +
                             std::to_string(tableBoxView()->dataSources()->count()) + "/" +
                             std::to_string(contactsCount()) + ")");
}

long BLSelectContactsViewController::numberOfRowsInTableView(NSTableView&) {
  return long(tableBoxView()->dataSources()->count());
}

std::shared_ptr<NSView> BLSelectContactsViewController::tableViewViewForTableColumn(NSTableView& table,
                                                                                   const std::shared_ptr<NSTableColumn>&,
                                                                                   long row) {
  auto cell = std::dynamic_pointer_cast<BLSelecteContactsCell>(table.makeViewWithIdentifier("SelecteContactsCell", this));
  if (!cell) {
    cell = BLTableCellView::create<BLSelecteContactsCell>();
    cell->setIdentifier("SelecteContactsCell");
    // Type and delete hook are set only on a new cell. A reused cell already has them, and setting
    // them again would add the button's action a second time.
    cell->setSelectContactsType(m_selectContactsType);
    if (m_selectContactsType == 1) {
      std::weak_ptr<BLSelectContactsViewController> weak =
          std::static_pointer_cast<BLSelectContactsViewController>(shared_from_this());
      bl_delegateForSelector(cell, "deleteWithModel:", [weak](const Id& model, const Id&, const Id&, const std::shared_ptr<NSArray>&) {
        auto self = weak.lock();
        if (!self || !model) return;
        // The contact leaves the data source before the reload, the title and the notification, so
        // an observer that reads the list finds it already gone. The notification itself carries
        // no contact.
        self->tableBoxView()->dataSourcesForKVC()->removeObject(model);
        self->tableBoxView()->reloadData();
        // Needed although each cell request updates the title: after the last row is deleted the
        // table asks for no cell, and the count would stay at 1.
        self->updateTitle();
        NSNotificationCenter::defaultCenter().postNotification(kCancelSelectedUser);
      });
    }
  }
  // A reused cell may still sit in a row with its hover look, which must not pass to the next
  // contact.
  if (auto rowView = cell->tableRowView()) rowView->bl_mouseExited();
  // Keeps the count right when the owner replaces the rows and merely reloads the table.
  updateTitle();
  cell->setUserInfoModel(ns_cast<TagOnlineUserInfoObj>(tableBoxView()->dataSoureWithIndex(uint64_t(row))));
  return cell;
}

std::shared_ptr<NSTableRowView> BLSelectContactsViewController::tableViewRowViewForRow(NSTableView& table, long) {
  auto row = std::dynamic_pointer_cast<BLTableRowView>(bl_listRowView(table));
  if (!row) return nullptr;
  row->setIsBkgdBorder(false);
  if (m_selectContactsType == 0) row->setMutableSelect(true);
  return row;
}
