#pragma once
// The user's scheduled meetings under the home page's "kWeekMeetingIdentifier" tab:
// every record of the schedule list, in the server's order, each row written with its
// own day and weekday. Loaded on view load, refresh, the clear button and
// kNotificationRefreshScheduleMeeting; the search filters the last list without asking
// the server. A row's details open the schedule's detail page. Main thread only.
#include <memory>

#include "ui/app/models/ScheduleObjects.h"
#include "ui/foundation/widgets/BLTableBoxViewController.h"
#include "ui/home/lists/KQListPageSupport.h"

class KQWeekMeetingListViewController : public BLTableBoxViewController, public NSTextFieldDelegate {
 public:
  static constexpr double kRowHeight = 92;
  ~KQWeekMeetingListViewController() override;

  void setupUI() override;
  void refreshData();
  void loadScheduleMeetingRoomList();
  void reloadData();
  void setSearchMenuDisplay();
  void cancelBtnAction(const Id& sender) override;
  void filterWithText(const std::string& text);
  void controlTextDidChange(const NSNotification& note) override;
  bool performAction(const std::string& action, const Id& sender) override;

  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& table, const std::shared_ptr<NSTableColumn>& column,
                                                      long row) override;
  double tableViewHeightOfRow(NSTableView&, long) override { return kRowHeight; }
  std::shared_ptr<NSTableRowView> tableViewRowViewForRow(NSTableView& table, long row) override;
  void tableViewSelectionDidChange(const NSNotification&) override {}

  const std::shared_ptr<TagScheduleListObj>& scheduleListObj() const { return m_scheduleListObj; }
  void setScheduleListObj(std::shared_ptr<TagScheduleListObj> list) { m_scheduleListObj = std::move(list); }
  const std::shared_ptr<NSTextField>& textField() const { return m_searchBar.textField; }
  const std::shared_ptr<NSView>& emptyView() const { return m_emptyView; }

 protected:
  void viewDidLoad() override;

 private:
  void showRowsOrEmpty();

  std::shared_ptr<TagScheduleListObj> m_scheduleListObj;
  KQListSearchBar m_searchBar;
  std::shared_ptr<NSView> m_emptyView;
};
