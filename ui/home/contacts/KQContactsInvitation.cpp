/*
 * Joins three lists on one page: a department chosen in the tree loads its people, the search text
 * narrows them, and ticking a person changes the chosen list. selectedRowWithModel starts the load
 * that fills deptUserList, and serarchTextDidChange derives searchedDeptUserList from it for the
 * member table. selectedUserList and selectedUserMap hold the same people, one for the rows and
 * one for lookup by user ID, so they have to change together. The lists share their contact
 * objects, whose isSelected flag carries the choice. Both tables use this object as delegate and
 * are told apart by address.
 */
#include "ui/home/contacts/KQContactsInvitation.h"

#include <algorithm>

#include "platform/appkit/NSFont.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSValue.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/strings/TextFormat.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/BLTableBoxView.h"
#include "ui/foundation/widgets/BLTableRowView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/home/contacts/KQInvitationCellView.h"
#include "ui/home/invite/KQInvitationResultCellView.h"

namespace {

constexpr char kMemberColumn[] = "InvitationColumn";
constexpr char kResultColumn[] = "InvitationResultColumn";
// Sizes in points from which setupUI adds up the page. Downwards: strip at 20 + 17 + 10 = 47, list
// at 47 + 40 - 1 = 86, its end at 86 + 361 = 447, buttons at 447 + 18 = 465 to 495, which leaves
// 20 of the 515. Across: 20 + 500 + 10 + 230 = 760 of 780. Changing one of them means checking
// these sums against kPageSize.
constexpr double kTitleHeight = 17, kListHeight = 361, kStripWidth = 500, kStripHeight = 40;
constexpr double kLeft = 20, kTop = 20, kTreeWidth = 270, kChosenWidth = 230;
constexpr NSSize kButtonSize{100, 30};

std::string Folded(const std::string& text) { return NSString::from(text)->lowercaseString()->utf8(); }

// A frame given by its top edge in a parent of that height (the views are not flipped).
NSRect FromTop(double parentHeight, double x, double top, double w, double h) {
  // Vertical positions count from the bottom here. The title, 20 below the top and 17 high on a
  // page of 515, gets y = 515 - 20 - 17 = 478.
  return NSMakeRect(x, parentHeight - top - h, w, h);
}

std::shared_ptr<NSView> BorderedBox(NSRect frame, const char* background) {
  auto box = NSView::make(frame);
  setBl_backgroundColor(*box, kq_rgbByHexString(background));
  setBorderWithCornerRadius(*box, 0, kq_rgbByHexString("DEE4E9"), 1);
  return box;
}

std::string Text(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

}  // namespace

// Covers a page that is destroyed while its observation is still on, without viewWillDisappear
// having ended it.
KQContactsInvitation::~KQContactsInvitation() {
  if (m_contactsChangeToken) NSNotificationCenter::defaultCenter().removeObserver(m_contactsChangeToken.get());
}

void KQContactsInvitation::loadView() { setView(KQView::make(NSRect{{0, 0}, kPageSize})); }

void KQContactsInvitation::viewDidLoad() {
  BLViewController::viewDidLoad();
  // The tree is made in setupUI, which therefore has to have run by this point. The tree selects
  // its root once loaded, and that selection brings in the first people.
  contactsTreeView->loadDeptData();
}

// Builds a single-column table inside a scroll view and puts it in the box. This object becomes
// delegate and data source before the caller has stored the returned table, so a question asked
// that early is answered as for the member table.
std::shared_ptr<NSTableView> KQContactsInvitation::MakeTable(const std::string& column,
                                                             const std::shared_ptr<NSView>& box, NSRect frame) {
  auto self = std::dynamic_pointer_cast<KQContactsInvitation>(shared_from_this());
  auto table = NSTableView::make(NSMakeRect(0, 0, frame.size.width, 0));
  table->setRowHeight(40);
  // A header of no height leaves the rows without a title line above them.
  table->headerView()->setFrameSize({frame.size.width, 0});
  table->setBackgroundColor(NSColor::clearColor());
  auto only = NSTableColumn::make(column);
  only->setWidth(200);
  table->addTableColumn(only);
  table->setDelegate(self);
  table->setDataSource(self);
  auto scroll = NSScrollView::make(frame);
  scroll->setHasVerticalScroller(true);
  scroll->setAutohidesScrollers(true);
  scroll->setDrawsBackground(false);
  scroll->setDocumentView(table);
  box->addSubview(scroll);
  return table;
}

void KQContactsInvitation::setupUI() {
  BLViewController::setupUI();
  auto root = view();
  const double H = kPageSize.height;
  auto self = std::static_pointer_cast<NSResponder>(shared_from_this());

  auto title = KQLabel::make(FromTop(H, kLeft, kTop, 300, kTitleHeight));
  title->setTextColor(kq_rgbByHexString("42424A"));
  title->setFont(NSFont::boldSystemFontOfSize(12));
  title->setText(NSString::from("contacts_groupSelectUser"));
  root->addSubview(title);

  const double stripTop = kTop + kTitleHeight + 10;
  auto strip = BorderedBox(FromTop(H, kLeft, stripTop, kStripWidth, kStripHeight), "FFFFFF");
  root->addSubview(strip);
  auto header = KQLabel::make(NSMakeRect(0, (kStripHeight - kTitleHeight) / 2, kStripWidth, kTitleHeight));
  header->setTextColor(kq_rgbByHexString("42424A"));
  header->setFont(NSFont::systemFontOfSize(12));
  header->setAlignment(NSTextAlignment::kCenter);
  header->setText(NSString::from("contacts_dept"));
  strip->addSubview(header);

  refreshBtn = KQXImageButton::make("", std::string("home_refresh"));
  refreshBtn->setImageNameWithPress(std::string("home_refresh_press"), std::string("home_refresh_hot"));
  // Centred on the title line: top = 20 + 17 / 2 - 15 = 13.5 for a button 30 high, with its right
  // edge in line with the strip's.
  refreshBtn->setFrame(FromTop(H, kLeft + kStripWidth - 30, kTop + kTitleHeight / 2 - 15, 30, 30));
  refreshBtn->setTarget(self);
  refreshBtn->setAction("refreshBtnAction");
  root->addSubview(refreshBtn);

  // One point less than the strip's end, so the two borders lie on each other and show as one
  // line.
  const double listTop = stripTop + kStripHeight - 1;
  auto list = BorderedBox(FromTop(H, kLeft, listTop, kStripWidth, kListHeight), "F9FBFF");
  root->addSubview(list);
  // The box is 361 high and the tree 360; starting at y = 1 it reaches the top edge and leaves the
  // bottom border line free.
  contactsTreeView = KQContactsTreeView::make(NSMakeRect(0, kListHeight - 360, kTreeWidth, 360));
  contactsTreeView->setBackgroundColor(kq_rgbByHexString("F9FBFF"));
  contactsTreeView->setSelectedColor(kq_rgbByHexString("EBF0F5"));
  contactsTreeView->setRowHeight(40);
  contactsTreeView->setDelegate(std::dynamic_pointer_cast<ContactsTreeViewDelegate>(shared_from_this()));
  list->addSubview(contactsTreeView);
  searchField = BLSearchField::make(FromTop(kListHeight, kStripWidth - 5 - 218, 5, 218, 32));
  searchField->setPlaceholderKey("contacts_searchNickName");
  // The search field tells its text changes as an invocation, not to a delegate.
  std::weak_ptr<KQContactsInvitation> weak = std::dynamic_pointer_cast<KQContactsInvitation>(shared_from_this());
  bl_delegateForSelector(searchField, "textDidChange:", [weak](const Id&, const Id&, const Id&, const std::shared_ptr<NSArray>&) {
    if (auto page = weak.lock()) page->serarchTextDidChange();
  });
  list->addSubview(searchField);
  // The member list begins below the search field: 5 above it, 32 for it and 5 below give 42,
  // which leaves 361 - 42 = 319 for the rows.
  const double membersTop = 5 + 32 + 5;
  deptTableView = MakeTable(kMemberColumn, list,
                            FromTop(kListHeight, kTreeWidth, membersTop, kStripWidth - kTreeWidth, kListHeight - membersTop));

  // The chosen box spans the strip and the list together: 86 + 361 - 47 = 400 high.
  const double chosenLeft = kLeft + kStripWidth + 10, chosenHeight = listTop + kListHeight - stripTop;
  auto chosen = BorderedBox(FromTop(H, chosenLeft, stripTop, kChosenWidth, chosenHeight), "F9FBFF");
  root->addSubview(chosen);
  resultTableView = MakeTable(kResultColumn, chosen, NSMakeRect(5, 5, kChosenWidth - 10, chosenHeight - 10));

  selectedUserLab = KQLabel::make(FromTop(H, chosenLeft, stripTop - 10 - kTitleHeight, kChosenWidth, kTitleHeight));
  selectedUserLab->setTextColor(kq_rgbByHexString("42424A"));
  selectedUserLab->setFont(NSFont::boldSystemFontOfSize(12));
  root->addSubview(selectedUserLab);

  const double buttonsTop = stripTop + chosenHeight + 18;
  const double right = chosenLeft + kChosenWidth;
  cancelButton = KQXImageButton::make("Common_String_Cancel", std::nullopt);
  cancelButton->setFrame(FromTop(H, right - kButtonSize.width, buttonsTop, kButtonSize.width, kButtonSize.height));
  if (cancelButton->titleLab()) cancelButton->titleLab()->setTextColor(kq_rgbByHexString("42424A"));
  setBl_backgroundColor(*cancelButton, NSColor::whiteColor());
  setBorderWithCornerRadius(*cancelButton, 4, kq_rgbByHexString("C6CCD8"), 1);
  cancelButton->setTarget(self);
  cancelButton->setAction("cancelBtnAction:");
  root->addSubview(cancelButton);
  confirmBtn = KQXImageButton::make("Common_String_Ok", std::nullopt);
  // OK stands left of Cancel with a gap of 10: its x is 760 - 200 - 10 = 550 and Cancel's is 660.
  confirmBtn->setFrame(FromTop(H, right - 2 * kButtonSize.width - 10, buttonsTop, kButtonSize.width, kButtonSize.height));
  setBl_backgroundColor(*confirmBtn, kq_rgbByHexString("5AA4F7"));
  setBorderWithCornerRadius(*confirmBtn, 4, kq_rgbByHexString("C6CCD8"), 1);
  confirmBtn->setTarget(self);
  confirmBtn->setAction("confirmBtnAction");
  // Nothing is chosen at first; changeUserSelecteWithUserInfo turns the button on with the first
  // person.
  confirmBtn->setDisable(true);
  root->addSubview(confirmBtn);
  RewriteCountLine();
}

void KQContactsInvitation::viewWillAppear() {
  BLViewController::viewWillAppear();
  // The page can appear more than once; a token still held means the observer is in place, and a
  // second one would load the department twice for one change.
  if (m_contactsChangeToken) return;
  std::weak_ptr<KQContactsInvitation> weak = std::dynamic_pointer_cast<KQContactsInvitation>(shared_from_this());
  m_contactsChangeToken = NSNotificationCenter::defaultCenter().addObserverForName(
      kBLNetContactsChangeNotifi, nullptr, nullptr, [weak](const NSNotification&) {
        // Before any department was chosen treeNodeModel is null, and the load then does nothing.
        if (auto self = weak.lock()) self->loadContactsDataWithModel(self->treeNodeModel);
      });
}

void KQContactsInvitation::viewWillDisappear() {
  BLViewController::viewWillDisappear();
  clearSelectedUser();
  // Only this observation ends: the count line still follows the language.
  if (m_contactsChangeToken) NSNotificationCenter::defaultCenter().removeObserver(m_contactsChangeToken.get());
  // Without this reset the next viewWillAppear would take the page for observed and add no
  // observer.
  m_contactsChangeToken = nullptr;
}

void KQContactsInvitation::languageChanged() {
  BLViewController::languageChanged();
  RewriteCountLine();
}

// Does nothing until setupUI has made the label. With three people chosen the line ends in
// "(3/100)".
void KQContactsInvitation::RewriteCountLine() {
  if (!selectedUserLab) return;
  selectedUserLab->setStringValue(Text("contacts_groupSelectedUser") + " (" + std::to_string(selectedUserList.size()) +
                                  "/" + std::to_string(kMaxInvitationCount) + ")");
}

void KQContactsInvitation::selectedRowWithModel(const std::shared_ptr<BLTreeNodeModel>& model) {
  // Kept so that a contacts change can load the same department again.
  treeNodeModel = model;
  loadContactsDataWithModel(model);
}

void KQContactsInvitation::loadContactsDataWithModel(const std::shared_ptr<BLTreeNodeModel>& model) {
  if (!model) return;
  std::weak_ptr<KQContactsInvitation> weak = std::dynamic_pointer_cast<KQContactsInvitation>(shared_from_this());
  // Numbers the loads so that only the latest one is shown. If department A gets 1 and B gets 2,
  // A's late delivery finds 1 != 2 and is dropped; a reload of the same department replaces its
  // earlier load in the same way.
  const uint64_t load = ++m_loadNumber;
  KQDBManager::selecteUsersWithDeptNode(model, [weak, load](std::optional<ContactList> contacts) {
    auto self = weak.lock();
    // A department chosen later has its own load; this one's people are not shown.
    if (!self || load != self->m_loadNumber) return;
    // A load that delivers no list is treated as an empty department, so the former people do not
    // stay on screen.
    ContactList delivered = contacts ? std::move(*contacts) : ContactList{};
    for (const auto& contact : delivered) {
      // A load may bring a new object for somebody already chosen. The flag is set on the new
      // object, and both the list and the map are switched to it; otherwise unticking the member
      // row would change an object that the chosen list does not hold.
      auto found = self->selectedUserMap.find(contact->userID);
      if (found == self->selectedUserMap.end()) continue;
      contact->isSelected = 1;
      RemoveByIdentity(self->selectedUserList, found->second);
      found->second = contact;
      self->selectedUserList.push_back(contact);
    }
    // The new people have to be in place before the filter runs, since it reads deptUserList and
    // reloads the member table. The chosen table is reloaded too, as its contacts may have been
    // exchanged above.
    self->deptUserList = std::move(delivered);
    self->serarchTextDidChange();
    self->resultTableView->reloadData();
  });
}

// Empty text keeps the whole list. Otherwise both sides are put in lower case and the text may
// stand anywhere in the nickname: "AN" finds both "Dan" and "Anna".
ContactList KQContactsInvitation::filterContacts(const ContactList& contacts, const std::string& text) {
  if (text.empty()) return contacts;
  const std::string wanted = Folded(text);
  ContactList found;
  for (const auto& contact : contacts)
    if (Folded(contact->nickname->utf8()).find(wanted) != std::string::npos) found.push_back(contact);
  return found;
}

void KQContactsInvitation::serarchTextDidChange() {
  // Always filters from the full deptUserList, so deleting a letter brings people back without
  // another load.
  searchedDeptUserList = filterContacts(deptUserList, searchField ? searchField->stringValue() : std::string());
  if (deptTableView) deptTableView->reloadData();
}

// Compares objects, not user IDs: another object for the same person would stay in the list.
// Callers therefore pass the object that selectedUserMap holds.
void KQContactsInvitation::RemoveByIdentity(ContactList& list, const ContactRef& contact) {
  std::erase_if(list, [&](const ContactRef& item) { return item.get() == contact.get(); });
}

// Brings the list and the map in line with contact->isSelected, which the caller has to set first.
// A non-zero flag adds the person, zero removes them.
void KQContactsInvitation::changeUserSelecteWithUserInfo(const ContactRef& contact) {
  if (!contact) return;
  auto found = selectedUserMap.find(contact->userID);
  // The old entry goes in either case, so a person reported as selected twice still stands in the
  // list once.
  if (found != selectedUserMap.end()) RemoveByIdentity(selectedUserList, found->second);
  if (contact->isSelected) {
    selectedUserMap[contact->userID] = contact;
    selectedUserList.push_back(contact);
  } else if (found != selectedUserMap.end()) {
    selectedUserMap.erase(found);
  }
  RewriteCountLine();
  // Posted after the list has changed, so the number sent is the new count.
  NSNotificationCenter::defaultCenter().postNotification(
      kNotificationInvitationResultCount, NSNumber::numberWithInteger(static_cast<long long>(selectedUserList.size())));
  confirmBtn->setDisable(selectedUserList.empty());
  searchField->setStringValue("");
  resultTableView->reloadData();
}

void KQContactsInvitation::clearSelectedUser() {
  // The flags are cleared while the list still holds the contacts: the member rows share these
  // objects and would otherwise go on showing them as chosen.
  for (const auto& contact : selectedUserList) contact->isSelected = 0;
  selectedUserList.clear();
  selectedUserMap.clear();
  RewriteCountLine();
  // The views are checked because this also runs from viewWillDisappear, which does not rely on
  // setupUI having made them.
  if (deptTableView) deptTableView->reloadData();
  if (resultTableView) resultTableView->reloadData();
  if (searchField) searchField->setStringValue("");
  if (confirmBtn) confirmBtn->setDisable(true);
}

void KQContactsInvitation::refreshBtnAction() {
  std::weak_ptr<BLViewController> owner = std::static_pointer_cast<BLViewController>(shared_from_this());
  BLNetDataRequest::loadAllContactsWithAttributeMaker(
      [owner](BLNetAttribute& attribute) {
        attribute.showLoadingString = NSString::from("");
        attribute.isShowErrTips = true;
        attribute.viewController = owner;
      },
      nullptr, nullptr);
  contactsTreeView->loadDeptData();
}

void KQContactsInvitation::confirmBtnAction() {
  // The button is off while nobody is chosen, but performAction can reach this method by name as
  // well.
  if (selectedUserList.empty()) return;
  auto users = NSMutableArray::make();
  // Only the user IDs are sent, as numbers in the order of the chosen list.
  for (const auto& contact : selectedUserList) users->addObject(NSNumber::numberWithInteger(contact->userID));
  std::weak_ptr<KQContactsInvitation> weak = std::dynamic_pointer_cast<KQContactsInvitation>(shared_from_this());
  // With the request's alerts: a refused invitation is shown and the window stays. A
  // second press while the first runs sends nothing, so nobody is invited twice.
  BLNetDataRequest::inviteUsers(
      users,
      [](BLNetAttribute& attribute) {
        attribute.isShowErrTips = true;
        attribute.isCancelAgainReq = true;
      },
      [weak](const Id&, bool, const RespondRef&) {
        // The answer may come after the page is gone, hence the weak pointer. Closing goes through
        // cancelBtnAction, which also clears the choice; it ignores its sender, so null will do.
        if (auto self = weak.lock()) self->cancelBtnAction(nullptr);
      },
      nullptr);
}

void KQContactsInvitation::cancelBtnAction(const Id&) {
  clearSelectedUser();
  if (auto window = view()->window()) window->close();
}

// The names have to match those given to setAction in setupUI. Any other name, "cancelBtnAction:"
// among them, goes to the base class.
bool KQContactsInvitation::performAction(const std::string& action, const Id& sender) {
  if (action == "refreshBtnAction") refreshBtnAction();
  else if (action == "confirmBtnAction") confirmBtnAction();
  else return BLViewController::performAction(action, sender);
  return true;
}

long KQContactsInvitation::numberOfRowsInTableView(NSTableView& table) {
  // Any table other than the chosen one is answered from the filtered people.
  return long(&table == resultTableView.get() ? selectedUserList.size() : searchedDeptUserList.size());
}

std::shared_ptr<NSView> KQContactsInvitation::tableViewViewForTableColumn(NSTableView& table,
                                                                         const std::shared_ptr<NSTableColumn>&, long row) {
  // A row outside the current list gets no cell. Each list is checked by its own size below, as a
  // list changes before its table reloads.
  if (row < 0) return nullptr;
  if (&table == resultTableView.get()) {
    if (size_t(row) >= selectedUserList.size()) return nullptr;
    auto cell = std::dynamic_pointer_cast<KQInvitationResultCellView>(
        table.makeViewWithIdentifier("KQInvitationResultCellView", this));
    if (!cell) {
      cell = BLTableCellView::create<KQInvitationResultCellView>();
      cell->setIdentifier("KQInvitationResultCellView");
    }
    cell->setUserInfoModel(selectedUserList[size_t(row)]);
    return cell;
  }
  if (size_t(row) >= searchedDeptUserList.size()) return nullptr;
  auto cell = std::dynamic_pointer_cast<KQInvitationCellView>(table.makeViewWithIdentifier("KQInvitationCellView", this));
  if (!cell) {
    cell = BLTableCellView::create<KQInvitationCellView>();
    cell->setIdentifier("KQInvitationCellView");
    // Set once, when the cell is made; reused cells keep the handler and only get a new contact.
    // It holds the page weakly, since the page owns the table that holds the cells.
    std::weak_ptr<KQContactsInvitation> weak = std::dynamic_pointer_cast<KQContactsInvitation>(shared_from_this());
    cell->setSelecteUserHandle([weak](const ContactRef& contact) {
      if (auto self = weak.lock()) self->changeUserSelecteWithUserInfo(contact);
    });
  }
  // Done for new and reused cells alike, so a reused one shows this row's person and the present
  // count.
  cell->setUserInfoModel(searchedDeptUserList[size_t(row)]);
  cell->updateSelecteBtnEnableWithInvitationCount(int64_t(selectedUserList.size()));
  return cell;
}

std::shared_ptr<NSTableRowView> KQContactsInvitation::tableViewRowViewForRow(NSTableView& table, long) {
  auto row = std::dynamic_pointer_cast<BLTableRowView>(bl_listRowView(table));
  // When the helper returns another kind of row view the cast gives null, and null is what the
  // table gets.
  if (row) row->setIsBkgdBorder(false);
  return row;
}

void KQContactsInvitation::tableViewSelectionDidChange(const NSNotification& note) {
  auto table = ns_cast<NSTableView>(note.object());
  if (!table) return;
  // Read before deselectAll, which resets it. Rows act as buttons here: dropping the selection
  // lets the same row be clicked again, and a change reported with no row selected ends at the
  // next check.
  const long row = table->selectedRow();
  if (row < 0) return;
  if (table == deptTableView) {
    if (auto cell = std::dynamic_pointer_cast<KQInvitationCellView>(table->viewAtColumn(0, row, true)))
      cell->selectionDidChange();
    table->deselectAll();
    return;
  }
  table->deselectAll();
  if (size_t(row) >= selectedUserList.size()) return;
  // A copy of the pointer, not a reference into the list: changeUserSelecteWithUserInfo removes
  // that entry while still using the contact.
  ContactRef contact = selectedUserList[size_t(row)];
  contact->isSelected = 0;
  // The member cells bring their boxes in line with their contacts on the count; the
  // call record list does not reload for it.
  NSNotificationCenter::defaultCenter().postNotification(
      kNotificationInvitationResultCount, NSNumber::numberWithInteger(static_cast<long long>(selectedUserList.size())));
  // With the flag already at zero this takes the removing path.
  changeUserSelecteWithUserInfo(contact);
}
