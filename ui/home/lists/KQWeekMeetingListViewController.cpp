/*
 * Fetches the schedule list, keeps the last one received and shows the meetings whose titles match
 * the search field. New answers and typing both end in filterWithText, which rebuilds the table's
 * rows from the kept list, and then in showRowsOrEmpty, which redraws. Typing works on the kept
 * list alone, while a refresh or cancel sends a new request. The request's answers and the rows'
 * callbacks hold the controller weakly, so they do not keep a closed page alive.
 */
#include "ui/home/lists/KQWeekMeetingListViewController.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/home/lists/KQWeekMeetingCellView.h"
#include "ui/home/web/KQScheduleMeetingDetailViewController.h"

namespace {

// Gives null for a null item or one of another type, so a caller can test the result.
std::shared_ptr<TagScheduleInfoObj> ScheduleOf(const Id& item) {
  return std::dynamic_pointer_cast<TagScheduleInfoObj>(item);
}

}  // namespace

KQWeekMeetingListViewController::~KQWeekMeetingListViewController() {
  // Pairs with the observation begun in viewDidLoad, which must not outlive the controller.
  NSNotificationCenter::defaultCenter().removeObserver(this);
}

void KQWeekMeetingListViewController::viewDidLoad() {
  BLTableBoxViewController::viewDidLoad();
  refreshData();
  KQRefreshOnNotification(*this, kNotificationRefreshScheduleMeeting, &KQWeekMeetingListViewController::refreshData);
}

void KQWeekMeetingListViewController::setupUI() {
  BLTableBoxViewController::setupUI();
  auto root = view();
  setBl_backgroundColor(*root, kq_rgbByHexString("F6F7F9"));
  // Being the field's delegate is what brings each edit to controlTextDidChange.
  m_searchBar.build(*this, std::dynamic_pointer_cast<NSTextFieldDelegate>(shared_from_this()));
  m_emptyView = KQListEmptyView(root, "home_list_empty", 120, 120, "NoAttendedMeeting", 8, 12);
}

void KQWeekMeetingListViewController::refreshData() { loadScheduleMeetingRoomList(); }

void KQWeekMeetingListViewController::loadScheduleMeetingRoomList() {
  std::weak_ptr<KQWeekMeetingListViewController> weak =
      std::static_pointer_cast<KQWeekMeetingListViewController>(shared_from_this());
  BLNetDataRequest::loadMeetingScheduleRoomsWithRecentDays(
      0,
      KQListRequestAttribute,
      [weak](const Id& result, bool, const RespondRef&) {
        auto self = weak.lock();
        auto list = std::dynamic_pointer_cast<TagScheduleListObj>(result);
        // An answer that comes after the page is gone, or that is no schedule list, is dropped;
        // the rows on show stay.
        if (!self || !list) return;
        self->m_scheduleListObj = list;
        self->reloadData();
      },
      [weak](const Id&, int64_t code, const RespondRef&) {
        // A failure leaves the kept list and its rows untouched.
        if (auto self = weak.lock())
          KQShowListFailure(*self, code, "MeetingScheduleRequestTimeOut", "FailedObtainMeetingSchedule");
      });
}

// A reload keeps the search the field still shows.
void KQWeekMeetingListViewController::reloadData() {
  filterWithText(textField() ? textField()->stringValue() : std::string());
}

void KQWeekMeetingListViewController::setSearchMenuDisplay() { m_searchBar.toggle(*this); }

void KQWeekMeetingListViewController::cancelBtnAction(const Id&) {
  // The bar is toggled before the request goes out; when the answer arrives, reloadData filters by
  // whatever the field holds by then.
  setSearchMenuDisplay();
  refreshData();
}

void KQWeekMeetingListViewController::controlTextDidChange(const NSNotification& note) {
  auto field = ns_cast<NSTextField>(note.object());
  filterWithText(field ? field->stringValue() : std::string());
}

// Collects matches into a new array in the kept list's order and never shortens the list itself,
// so a changed search can bring rows back without a request.
void KQWeekMeetingListViewController::filterWithText(const std::string& text) {
  auto rows = NSMutableArray::make();
  if (m_scheduleListObj)
    for (const auto& item : m_scheduleListObj->scheduleList->items()) {
      auto schedule = ScheduleOf(item);
      // A meeting without a title is compared as empty text.
      if (schedule && KQListNameMatches(schedule->roomName ? schedule->roomName->utf8() : std::string(), text))
        rows->addObject(item);
    }
  tableBoxView()->setDataSources(rows);
  showRowsOrEmpty();
}

void KQWeekMeetingListViewController::showRowsOrEmpty() {
  // The empty view appears for zero rows whatever the cause: no list yet, an empty list, or five
  // meetings of which none match the search.
  if (m_emptyView) m_emptyView->setHidden(tableBoxView()->dataSources()->count() > 0);
  tableBoxView()->reloadData();
}

std::shared_ptr<NSView> KQWeekMeetingListViewController::tableViewViewForTableColumn(
    NSTableView& table, const std::shared_ptr<NSTableColumn>&, long row) {
  auto rows = tableBoxView()->dataSources();
  if (row < 0 || static_cast<size_t>(row) >= rows->count()) return nullptr;
  auto cell =
      std::dynamic_pointer_cast<KQWeekMeetingCellView>(table.makeViewWithIdentifier("kKQWeekMeetingCellView", this));
  if (!cell) {
    cell = BLTableCellView::create<KQWeekMeetingCellView>();
    // Must be the same text that is looked up above, or the table could not find a used cell again
    // and each row would build a new one.
    cell->setIdentifier("kKQWeekMeetingCellView");
  }
  cell->setScheduleInfoObj(ScheduleOf(rows->objectAtIndex(size_t(row))));
  std::weak_ptr<KQWeekMeetingListViewController> weak =
      std::static_pointer_cast<KQWeekMeetingListViewController>(shared_from_this());
  // Set on reused cells too. The schedule arrives as the argument, not as a capture, so the page
  // opened belongs to the record the cell holds when the button is clicked.
  cell->setDetailBtnCallBack([weak](const Id& object) {
    auto self = weak.lock();
    auto schedule = ScheduleOf(object);
    if (!self || !schedule) return;
    auto detail = std::make_shared<KQScheduleMeetingDetailViewController>();
    detail->roomId = schedule->roomId;
    if (auto split = self->splitVC()) pushViewController(*split, detail);
  });
  return cell;
}

std::shared_ptr<NSTableRowView> KQWeekMeetingListViewController::tableViewRowViewForRow(NSTableView& table, long) {
  return KQListRowView(table, this);
}

// Runs a page command by its name; true means it was handled here, and other names go on to the
// base class.
bool KQWeekMeetingListViewController::performAction(const std::string& action, const Id& sender) {
  if (action == "refreshData") refreshData();
  else if (action == "setSearchMenuDisplay") setSearchMenuDisplay();
  else return BLTableBoxViewController::performAction(action, sender);
  return true;
}
