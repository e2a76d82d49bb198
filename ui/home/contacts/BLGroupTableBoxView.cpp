/*
 * Shows the user's groups as a list that sizes itself to its rows and lets each be chosen, edited
 * or deleted. Rows come from a load, which replaces them all and then applies the remembered fold
 * state and height limit again. A chosen row is passed on by a named invocation to whoever
 * registered for it. A deletion is confirmed, sent, and only after a successful reply taken out of
 * the rows and announced, which in turn makes this list load again.
 */
#include "ui/home/contacts/BLGroupTableBoxView.h"

#include <algorithm>

#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/home/contacts/ContactsText.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLTableCellView.h"
#include "ui/foundation/widgets/BLTableRowView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/NSAlertAdditions.h"
#include "ui/home/contacts/BLAddGroupViewController.h"

namespace {
constexpr int64_t kReplySuccess = 1;
// The value AppKit returns for an alert's first button.
constexpr long kAlertFirstButton = 1000;
}  // namespace

// The base goes first because the table is used right after it. The header gets no height, so no
// column titles show. Observing needs shared_from_this, which is why it happens here and not in a
// constructor.
void BLGroupTableBoxView::setUp() {
  BLTableBoxView::setUp();
  tableView()->headerView()->setFrameSize({frame().size.width, 0});
  setupNotifi();
}

BLGroupTableBoxView::~BLGroupTableBoxView() {
  for (auto& token : m_tokens) NSNotificationCenter::defaultCenter().removeObserver(token.get());
}

void BLGroupTableBoxView::setupNotifi() {
  std::weak_ptr<BLGroupTableBoxView> weak = std::static_pointer_cast<BLGroupTableBoxView>(shared_from_this());
  for (const char* name : {kNotificationRefreshContacts, static_cast<const char*>(kBLNetGroupChangeNotifi)})
    m_tokens.push_back(NSNotificationCenter::defaultCenter().addObserverForName(
        name, nullptr, nullptr, [weak](const NSNotification&) {
          if (auto self = weak.lock()) self->loadGroupListData();
        }));
}

void BLGroupTableBoxView::loadGroupListData() {
  std::weak_ptr<BLGroupTableBoxView> weak = std::static_pointer_cast<BLGroupTableBoxView>(shared_from_this());
  BLNetDataRequest::loadGroupListWithAttributeMaker(
      // A list that fails says so: the person would otherwise see it empty.
      [](BLNetAttribute& attribute) { attribute.isShowErrTips = true; },
      [weak](const Id& result, bool, const RespondRef&) {
        auto self = weak.lock();
        auto list = ns_cast<NSArray>(result);
        // A result that is no array leaves the present rows in place; an empty array does replace
        // them.
        if (!self || !list) return;
        auto rows = NSMutableArray::make();
        for (const Id& item : list->items())
          if (ns_cast<TagGroupInfoObj>(item)) rows->addObject(item);
        self->setDataSources(rows);
        // Measures again with the remembered state. Without it the list would keep the height of
        // its former number of rows.
        self->isShow(self->m_isShow, self->m_maxHeight);
      },
      nullptr);
}

// Height for a number of rows plus 10 points, cut at the limit, and 0 when folded or empty. If
// rows were 40 high, three groups would need 130, and a limit of 100 would give 100, leaving the
// rest to scrolling.
double BLGroupTableBoxView::heightFor(size_t groups, bool show, float maxHeight) {
  if (!show || groups == 0) return 0;
  return std::min<double>(maxHeight, kRowHeight * double(groups) + 10);
}

// Sets the fold state rather than asking for it, and keeps both values for later loads and
// removals. The table is reloaded only when shown; a folded list catches up when it is next
// opened.
void BLGroupTableBoxView::isShow(bool show, float maxHeight) {
  m_isShow = show;
  m_maxHeight = maxHeight;
  if (show) reloadData();
  ApplyHeight();
}

void BLGroupTableBoxView::ApplyHeight() {
  const double height = heightFor(dataSources()->count(), m_isShow, m_maxHeight);
  setSize(*this, {frame().size.width, height});
  // Placed by constraints in the contacts column, the constraint decides.
  if (superview())
    ConstraintMaker::update(std::static_pointer_cast<NSView>(shared_from_this()),
                            [&](ConstraintMaker& make) { make.height().equalToConstant(height); });
}

// Builds a new vector on each call, so changing it does not touch the rows, but the group objects
// in it are the shared ones.
std::vector<std::shared_ptr<TagGroupInfoObj>> BLGroupTableBoxView::groups() {
  std::vector<std::shared_ptr<TagGroupInfoObj>> out;
  for (const Id& item : dataSources()->items())
    if (auto group = ns_cast<TagGroupInfoObj>(item)) out.push_back(group);
  return out;
}

void BLGroupTableBoxView::selectedGroup(const std::shared_ptr<TagGroupInfoObj>& group) {
  sendInvocation("selectedGroup:", {group});
}

long BLGroupTableBoxView::numberOfRowsInTableView(NSTableView&) { return long(dataSources()->count()); }

std::shared_ptr<NSView> BLGroupTableBoxView::tableViewViewForTableColumn(NSTableView& table,
                                                                        const std::shared_ptr<NSTableColumn>&, long row) {
  auto group = ns_cast<TagGroupInfoObj>(dataSoureWithIndex(uint64_t(row)));
  if (!group) return nullptr;
  auto cell = std::dynamic_pointer_cast<BLTableCellView>(table.makeViewWithIdentifier("groupCell", this));
  if (!cell) {
    cell = BLTableCellView::create<BLTableCellView>();
    cell->setIdentifier("groupCell");
    auto text = cell->textLabel();
    auto self = std::static_pointer_cast<NSView>(cell);
    ConstraintMaker::make(text, [&](ConstraintMaker& make) {
      make.left().equalTo(self).offset(15);
      // A long name stops at 65 percent of the cell, 130 points in a cell 200 wide, which leaves
      // the rest for the count and the buttons.
      make.width().lessThanOrEqualTo(self).multipliedBy(0.65);
    });
    cell->detailTextLabel();
    cell->hoverBtn1()->setToolTip(NSString::from("DeleteDoc"));
    cell->hoverBtn2()->setToolTip(NSString::from("edit"));
  }
  group->row = row;
  cell->setCellModel(group);
  cell->textLabel()->setStringValue(group->name ? group->name->utf8() : std::string());
  cell->detailTextLabel()->setStringValue(std::to_string(group->count));
  std::weak_ptr<BLGroupTableBoxView> weak = std::static_pointer_cast<BLGroupTableBoxView>(shared_from_this());
  // The closures carry this row's group, so they are given on every pass, also to a reused cell.
  // The weak pointer does not keep a replaced group alive; once it is gone, both actions get null
  // and return.
  std::weak_ptr<TagGroupInfoObj> carried = group;
  cell->hoverBtn1()->addAction([weak, carried](const std::shared_ptr<BLButton>&) {
    if (auto self = weak.lock()) self->deleteGroupAction(carried.lock());
  });
  cell->hoverBtn2()->addAction([weak, carried](const std::shared_ptr<BLButton>&) {
    if (auto self = weak.lock()) self->editGroupAction(carried.lock());
  });
  return cell;
}

std::shared_ptr<NSTableRowView> BLGroupTableBoxView::tableViewRowViewForRow(NSTableView& table, long) {
  auto row = std::dynamic_pointer_cast<BLTableRowView>(bl_listRowView(table));
  if (row) {
    row->setIsBkgdBorder(false);
    row->setEnableSelect(true);
  }
  return row;
}

// The base handles the selection first, then the group is passed on; a model of another type goes
// no further.
void BLGroupTableBoxView::didSelectedCellWtithRow(long row, const std::shared_ptr<BLDBModel>& model) {
  BLTableBoxView::didSelectedCellWtithRow(row, model);
  if (auto group = ns_cast<TagGroupInfoObj>(model)) selectedGroup(group);
}

void BLGroupTableBoxView::deleteGroupAction(const Id& sender) {
  auto group = ns_cast<TagGroupInfoObj>(sender);
  if (!group) return;
  std::weak_ptr<BLGroupTableBoxView> weak = std::static_pointer_cast<BLGroupTableBoxView>(shared_from_this());
  // The closure holds the group strongly, because a reload may drop it from the rows while the
  // alert or the request is still open.
  NSAlertBLAdd::showAlertOKCancleWithMessage(ContactsText("contacts_deleteGroup"), [weak, group](long response) {
    if (response != kAlertFirstButton) return;
    MeetingFrontManager::instance()->removeUserGroup(
        static_cast<uint32_t>(group->groupID),
        [weak, group](NSInteger, const std::shared_ptr<TagRespondInfoObj>& reply) {
          // A refused deletion keeps the group and says why.
          if (!reply || reply->nCode != kReplySuccess) {
            UiLogLine("removeUserGroup %lld failed: %lld", static_cast<long long>(group->groupID),
                      static_cast<long long>(reply ? reply->nCode : -1));
            if (reply) BLNetDataRequest::showErrTipsWithRespondInfo(*reply);
            return;
          }
          // The row must go before the notification is posted: BLContactsViewController counts
          // these rows for its title as it handles it. The notification is posted even if this
          // list no longer exists.
          if (auto self = weak.lock()) self->RemoveGroup(group);
          auto info = NSMutableDictionary::make();
          info->setObject(group, NSString::from("model"));
          NSNotificationCenter::defaultCenter().postNotification(kBLNetGroupChangeNotifi,
                                                                 NSNumber::numberWithInteger(3), info);
        });
  });
}

// Removes by id, since a reload may have put another object for the same group in the rows. It
// walks from the end so that a removal does not shift rows still to be checked: with ids 5, 7, 7
// it removes index 2, then 1, then checks 0.
void BLGroupTableBoxView::RemoveGroup(const std::shared_ptr<TagGroupInfoObj>& group) {
  auto rows = dataSources();
  for (size_t i = rows->count(); i-- > 0;)
    if (auto row = ns_cast<TagGroupInfoObj>(rows->objectAtIndex(i)); row && row->groupID == group->groupID)
      rows->removeObjectAtIndex(i);
  isShow(m_isShow, m_maxHeight);
}

void BLGroupTableBoxView::editGroupAction(const Id& sender) {
  auto group = ns_cast<TagGroupInfoObj>(sender);
  if (!group) return;
  auto window = BLAddGroupViewController::initGroupWindow();
  // The group must be set before the modal run starts, as this is the same window that
  // addGroupAction opens without one.
  window->setEditGroupModel(group);
  bl_runModal(*window);
}
