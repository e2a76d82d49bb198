#pragma once
// The instant meetings (type 2) under the home page's "kImmediateMeetingIdentifier"
// tab, in the server's order, each with a join button; loaded on view load, on refresh
// and on kNotificationRefreshInstantMeeting. A failed load shows one alert per kind, on
// the home step only. It has no search. Main thread only.
#include <memory>

#include "ui/app/models/InstantRoomObjects.h"
#include "ui/foundation/widgets/BLTableBoxViewController.h"

class KQImmediateMeetingListViewController : public BLTableBoxViewController {
 public:
  static constexpr uint64_t kMeetingType = 2;
  static constexpr double kRowHeight = 72;
  ~KQImmediateMeetingListViewController() override;

  void setupUI() override;
  void refreshData();
  void reloadData();
  bool performAction(const std::string& action, const Id& sender) override;

  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& table, const std::shared_ptr<NSTableColumn>& column,
                                                      long row) override;
  double tableViewHeightOfRow(NSTableView&, long) override { return kRowHeight; }
  std::shared_ptr<NSTableRowView> tableViewRowViewForRow(NSTableView& table, long row) override;
  void tableViewSelectionDidChange(const NSNotification&) override {}

  const std::shared_ptr<NSView>& emptyView() const { return m_emptyView; }
  const std::shared_ptr<TagInstantRoomListObj>& roomListObj() const { return m_roomListObj; }

 protected:
  void viewDidLoad() override;

 private:
  std::shared_ptr<NSView> m_emptyView;
  std::shared_ptr<TagInstantRoomListObj> m_roomListObj;
};
