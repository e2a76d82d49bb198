#pragma once
// The call records of the contacts page: the instant meetings of type 1 the front
// server lists for the user, in its order, loaded on view load, on refresh and on
// kNotificationRefreshCallRecord. The header ("RecentCall") shows only over rows; the
// refresh button stays. A row's details open the call's members page in the
// split view's detail pane, kept as callRecordDetailVC until it goes back.
// Main thread only.
#include <memory>

#include "ui/app/models/InstantRoomObjects.h"
#include "ui/foundation/widgets/BLTableBoxViewController.h"
#include "ui/foundation/widgets/KQXImageButton.h"

class KQCallRecordDetailViewController;

class KQCallRecordListViewController : public BLTableBoxViewController {
 public:
  static constexpr uint64_t kMeetingType = 1;
  static constexpr double kRowHeight = 72;
  ~KQCallRecordListViewController() override;

  void setupUI() override;
  void refreshBtnAction();
  void loadInstantMeetingList();
  void reloadData();
  void pushDetailVCWithRoomInfo(const std::shared_ptr<TagInstantRoomInfoObj>& room);
  std::shared_ptr<BLViewController> getTopViewController() override;
  void detailVCDismiss() override;
  bool performAction(const std::string& action, const Id& sender) override;

  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& table, const std::shared_ptr<NSTableColumn>& column,
                                                      long row) override;
  double tableViewHeightOfRow(NSTableView&, long) override { return kRowHeight; }
  std::shared_ptr<NSTableRowView> tableViewRowViewForRow(NSTableView& table, long row) override;
  void tableViewSelectionDidChange(const NSNotification&) override {}

  const std::shared_ptr<NSView>& emptyView() const { return m_emptyView; }
  const std::shared_ptr<KQXImageButton>& refreshBtn() const { return m_refreshBtn; }
  const std::shared_ptr<KQCallRecordDetailViewController>& callRecordDetailVC() const { return m_callRecordDetailVC; }
  const std::shared_ptr<TagInstantRoomListObj>& roomListObj() const { return m_roomListObj; }
  void setRoomListObj(std::shared_ptr<TagInstantRoomListObj> list) { m_roomListObj = std::move(list); }

 protected:
  void viewDidLoad() override;

 private:
  std::shared_ptr<NSView> m_emptyView;
  std::shared_ptr<KQXImageButton> m_refreshBtn;
  std::shared_ptr<KQCallRecordDetailViewController> m_callRecordDetailVC;
  std::shared_ptr<TagInstantRoomListObj> m_roomListObj;
};
